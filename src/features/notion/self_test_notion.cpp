#include "core/self_test.h"

#include "features/notion/calendar_appointments.h"
#include "features/notion/notion_task_mirror.h"
#include "features/notion/service/appointments.h"
#include "features/notion/service/fake_notion.h"
#include "features/notion/service/notion_service.h"
#include "features/today/today_store.h"
#include "platform/freedesktop/secret_service_keychain.h"

#include <QTimeZone>

namespace SelfTest {

namespace {

const QString dummySecret = QStringLiteral("zkq_pelomirt");

const QByteArray twoPages =
    R"({"results":[{"id":"page-1","archived":false,"properties":{"Name":{"title":[{"plain_text":"Offerte umbenannt in Notion"}]},"Fällig":{"date":null},"Erledigt":{"checkbox":true}}},{"id":"page-9","archived":false,"properties":{"Name":{"title":[{"plain_text":"Neu aus Notion"}]},"Fällig":{"date":null},"Erledigt":{"checkbox":false}}}]})";

bool logHas(const FakeNotion& fake, const QStringList& parts)
{
    const QStringList log = fake.log();
    return std::any_of(log.begin(), log.end(), [&](const QString& line) {
        return std::all_of(parts.begin(), parts.end(), [&](const QString& p) { return line.contains(p); });
    });
}

std::optional<QString> readSecret(SecretServiceKeychain& keychain, const QString& account)
{
    bool answered = false;
    std::optional<QString> secret;
    keychain.read(account, [&](const std::optional<QString>& s) {
        secret = s;
        answered = true;
    });
    waitUntil([&] { return answered; }, 100, 50);
    return secret;
}

/// Runs an operation that reports its end through a callback and waits for it.
void await(const std::function<void(std::function<void()>)>& operation)
{
    bool finished = false;
    operation([&finished] { finished = true; });
    waitUntil([&] { return finished; }, 200, 50);
}

/// The database of that title among the ones the service found.
std::optional<NotionKit::Database> databaseNamed(const NotionService& service, const QString& title)
{
    for (const NotionKit::Database& db : service.databases()) {
        if (db.title == title)
            return db;
    }
    return std::nullopt;
}

void checkConnecting(NotionService& service, SecretServiceKeychain& keychain)
{
    await([&](auto done) { service.connect(dummySecret, done); });
    check(QStringLiteral("Notion: Verbinden prüft den Schlüssel und lädt Datenbanken"),
          service.connected() && service.databases().size() == 2, service.message().value_or(QString()));

    check(QStringLiteral("Notion: Schlüssel liegt im Schlüsselbund"), readSecret(keychain, service.account()) == dummySecret);
}

void checkChoosingDatabases(NotionService& service)
{
    await([&](auto done) {
        service.choose(databaseNamed(service, QStringLiteral("Aufgaben")), NotionService::Kind::tasks, done);
    });
    await([&](auto done) {
        service.choose(databaseNamed(service, QStringLiteral("Termine")), NotionService::Kind::events, done);
    });
    const auto& tasks = service.tasksTarget();
    const auto& events = service.eventsTarget();
    check(QStringLiteral("Notion: Eigenschaften erkannt"),
          tasks && tasks->mapping.done == NotionKit::Mapping::Done::checkbox(QStringLiteral("Erledigt")) && events &&
              events->mapping.date == QStringLiteral("Datum"));
}

/// Adds a task and checks that it goes out as a page; the task as kept
/// then, if there is one.
std::optional<TaskItem> checkNewTaskBecomesPage(const FakeNotion& fake, TodayStore& store)
{
    const QString title = QStringLiteral("Offerte an Notion senden");
    (void)store.addTask(title);
    waitUntil([&] { return !store.data().tasks.isEmpty() && store.data().tasks.constLast().notionPageID; }, 50, 50);
    const std::optional<TaskItem> kept =
        store.data().tasks.isEmpty() ? std::nullopt : std::optional<TaskItem>(store.data().tasks.constLast());
    check(QStringLiteral("Notion: neue Aufgabe wird als Seite angelegt"),
          kept && kept->notionPageID == QStringLiteral("page-1") &&
              logHas(fake, {QStringLiteral("POST pages"), title, QStringLiteral("tasks-db")}));
    return kept;
}

void checkHeaders(const FakeNotion& fake)
{
    const QStringList log = fake.log();
    check(QStringLiteral("Notion: Kopfzeilen (Bearer, Version)"), std::all_of(log.begin(), log.end(), [](const QString& line) {
              return line.contains(QStringLiteral("Bearer ") + dummySecret) &&
                     line.contains(QString::fromLatin1(NotionKit::apiVersion));
          }));
}

void checkDoneIsSent(const FakeNotion& fake, TodayStore& store, const std::optional<TaskItem>& kept)
{
    if (kept)
        store.toggle(*kept);
    const QStringList doneLine{QStringLiteral("PATCH pages/page-1"), QStringLiteral("\"checkbox\":true")};
    waitUntil([&] { return logHas(fake, doneLine); }, 40, 50);
    check(QStringLiteral("Notion: Erledigt wird übertragen"), logHas(fake, doneLine));
}

/// Tomorrow at 14:00 in the system's time zone.
QDateTime tomorrowAfternoon()
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    return TodayDays::startOfDay(QDateTime::currentDateTime(), zone).addDays(1).addSecs(14 * 3600);
}

void checkPullBringsChanges(FakeNotion& fake, NotionService& service, const TodayStore& store)
{
    fake.setQueryJSON(twoPages);
    std::optional<qint64> count;
    await([&](auto done) {
        service.pull([&count, done](std::optional<qint64> n) {
            count = n;
            done();
        });
    });
    bool added = false, renamed = false;
    for (const TaskItem& t : store.data().tasks) {
        added = added || (t.notionPageID == QStringLiteral("page-9") && t.title == QStringLiteral("Neu aus Notion"));
        renamed = renamed || (t.notionPageID == QStringLiteral("page-1") && t.isDone() &&
                              t.title == QStringLiteral("Offerte umbenannt in Notion"));
    }
    check(QStringLiteral("Notion: Änderungen aus Notion kommen zurück (umbenannt + neue Seite)"),
          count == 2 && added && renamed, count ? QString::number(*count) : QStringLiteral("Abgleich fehlgeschlagen"));
}

void checkAppointment(const FakeNotion& fake, NotionService& service, const QDateTime& start)
{
    Appointments::Result result;
    await([&](auto done) {
        Appointments::add(service, CalendarAppointments::saver(), QStringLiteral("Kundentermin"), start, 30, false, [&result, done](const Appointments::Result& r) {
            result = r;
            done();
        });
    });
    check(QStringLiteral("Notion: Termin landet in der Termin-Datenbank"),
          result.kind == Appointments::Result::Kind::notion &&
              logHas(fake, {QStringLiteral("events-db"), QStringLiteral("Kundentermin"), QStringLiteral("\"end\"")}),
          result.text);
}

/// Removes the task again and waits until its page is archived.
void removeTask(const FakeNotion& fake, TodayStore& store, const std::optional<TaskItem>& kept)
{
    if (!kept)
        return;
    for (const TaskItem& t : store.data().tasks) {
        if (t.id == kept->id) {
            store.remove(t);
            break;
        }
    }
    waitUntil([&] { return logHas(fake, {QStringLiteral("PATCH pages/page-1"), QStringLiteral("\"archived\":true")}); },
              40, 50);
}

void checkDisconnecting(NotionService& service, SecretServiceKeychain& keychain)
{
    await([&](auto done) { service.disconnect(done); });
    check(QStringLiteral("Notion: Trennen entfernt den Schlüssel"),
          !readSecret(keychain, service.account()) && !service.connected());
}

} // namespace

void notion()
{
    // A keyring that is there but locked would ask for its password at the
    // first save: the run neither asks nor counts what it cannot check.
    if (const QString why = SecretServiceKeychain::unusableReason(); !why.isEmpty()) {
        skip(QStringLiteral("Notion: ") + why);
        return;
    }
    FakeNotion fake;
    if (!fake.listen()) {
        skip(QStringLiteral("Notion: kein lokaler Port für den Test-Server frei"));
        return;
    }
    NotionTaskMirror::shared();
    NotionService& service = NotionService::shared();
    const QUrl oldBase = service.baseURL();
    service.setOrigin(fake.origin());
    waitUntil([&] { return service.ready(); }, 100, 50);
    SecretServiceKeychain keychain(QString::fromLatin1(NotionService::keychainService));
    TodayStore& store = TodayStore::shared();

    checkConnecting(service, keychain);
    checkChoosingDatabases(service);
    const std::optional<TaskItem> kept = checkNewTaskBecomesPage(fake, store);
    checkHeaders(fake);
    checkDoneIsSent(fake, store, kept);
    const QDateTime start = tomorrowAfternoon();
    checkPullBringsChanges(fake, service, store);
    checkAppointment(fake, service, start);
    removeTask(fake, store, kept);
    checkDisconnecting(service, keychain);

    await([&](auto done) { service.testCleanup(done); });
    service.setOrigin(QUrl(oldBase.adjusted(QUrl::RemovePath)));
}

} // namespace SelfTest
