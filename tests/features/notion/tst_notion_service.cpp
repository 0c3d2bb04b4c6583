// The Notion service and the Today store's mirror against the local fake
// Notion server and an in-memory keyring: connecting, listing and choosing
// databases, scripted failures (401, 429, time-out, dropped connection,
// non-JSON, no "id", a failing PATCH), changes made offline that a pull must
// not undo, and a pull that races a page creation.

#include "core/defaults.h"
#include "features/notion/notion_task_mirror.h"
#include "features/notion/service/appointments.h"
#include "features/notion/service/fake_notion.h"
#include "features/notion/service/notion_service.h"
#include "features/today/today_store.h"
#include "platform/fake/fake_keychain.h"
#include "support/declared_keys.h"
#include "support/patience.h"

#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(FakeNotion::Answer)

namespace {

const QString secret = QStringLiteral("ntn_geheim");
const QByteArray openPage = R"({"results":[{"id":"page-1","properties":{"Name":{"title":[{"plain_text":"Offerte"}]},"Fällig":{"date":null},"Erledigt":{"checkbox":false}}}]})";

bool hasLine(const FakeNotion& fake, const QStringList& parts)
{
    const QStringList log = fake.log();
    return std::any_of(log.begin(), log.end(), [&](const QString& l) {
        return std::all_of(parts.begin(), parts.end(), [&](const QString& p) { return l.contains(p); });
    });
}

qsizetype count(const FakeNotion& fake, const QString& part)
{
    const QStringList log = fake.log();
    return std::count_if(log.begin(), log.end(), [&](const QString& l) { return l.contains(part); });
}

} // namespace

class TestNotionService final : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeNotion> m_fake;
    std::unique_ptr<FakeKeychain> m_keychain;
    std::unique_ptr<Defaults> m_store;
    std::unique_ptr<NotionService> m_notion;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TodayStore> m_today;
    std::unique_ptr<NotionTaskMirror> m_mirror;

    NotionService& make()
    {
        m_mirror.reset();
        m_notion = std::make_unique<NotionService>(QStringLiteral("default"), *m_keychain, *m_store);
        m_notion->setOrigin(m_fake->origin());
        m_notion->setTimeoutMs(1500);
        m_notion->applyPulled = [this](const QList<RemoteTask>& pages, const NotionKit::Mapping& mapping,
                                       const NotionSync::Unsent& unsent) {
            return m_mirror->applyNotion(pages, mapping, unsent);
        };
        m_mirror = std::make_unique<NotionTaskMirror>(*m_today, [this]() -> NotionService& { return *m_notion; });
        [&] { QTRY_VERIFY_WITH_TIMEOUT(m_notion->ready(), patience); }();
        return *m_notion;
    }

    /// Waits for an operation that reports its end through a callback.
    template <class Op>
    void await(Op op)
    {
        bool finished = false;
        op([&finished] { finished = true; });
        QTRY_VERIFY_WITH_TIMEOUT(finished, patience);
    }

    std::optional<qint64> pull()
    {
        std::optional<qint64> result;
        bool finished = false;
        m_notion->pull([&](std::optional<qint64> n) {
            result = n;
            finished = true;
        });
        [&] { QTRY_VERIFY_WITH_TIMEOUT(finished, patience); }();
        return result;
    }

    /// Connected, with the tasks database chosen (its first pull done).
    void connectAndChoose()
    {
        await([&](auto done) { m_notion->connect(secret, done); });
        QVERIFY(m_notion->connected());
        await([&](auto done) { m_notion->choose(NotionKit::Database{"tasks-db", "Aufgaben"}, NotionService::Kind::tasks, done); });
        QVERIFY(m_notion->syncTasks());
        QTRY_VERIFY_WITH_TIMEOUT(hasLine(*m_fake, {"POST databases/tasks-db/query"}), patience);
    }

    const TaskItem& lastTask() const { return m_today->data().tasks.constLast(); }

private Q_SLOTS:
    void init()
    {
        m_fake = std::make_unique<FakeNotion>();
        QVERIFY(m_fake->listen());
        m_keychain = std::make_unique<FakeKeychain>();
        m_store = std::make_unique<Defaults>(QStringLiteral("notion-test-%1").arg(QTest::currentTestFunction()));
        m_store->removeAll();
        m_dir = std::make_unique<QTemporaryDir>();
        m_today = TodayStore::makeForTesting(m_dir->filePath("today.json"));
        make();
    }
    void cleanup()
    {
        m_mirror.reset();
        m_notion.reset();
        m_today.reset();
        m_fake.reset();
    }

    void connect_data()
    {
        QTest::addColumn<FakeNotion::Answer>("answer");
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<std::optional<Keychain::Failure>>("keyring");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("connected");
        const std::optional<Keychain::Failure> works;
        QTest::newRow("workspace name")
            << FakeNotion::Answer{200, R"({"bot":{"workspace_name":"Tarnwick Test"},"name":"Bot"})"} << false << works
            << "Verbunden mit «Tarnwick Test»." << true;
        QTest::newRow("top-level name") << FakeNotion::Answer{200, R"({"name":"Lea"})"} << false << works
                                        << "Verbunden mit «Lea»." << true;
        QTest::newRow("no name") << FakeNotion::Answer{200, R"([1])"} << false << works << "Verbunden." << true;
        QTest::newRow("401") << FakeNotion::Answer{401, R"({"code":"unauthorized"})"} << false << works
                             << "Der Notion-Schlüssel ist ungültig." << false;
        QTest::newRow("429") << FakeNotion::Answer{429, "{}"} << false << works
                             << "Notion bremst gerade. Versuch es gleich nochmals." << false;
        QTest::newRow("not JSON") << FakeNotion::Answer{200, "<html>"} << false << works << "Notion ist nicht erreichbar."
                                  << false;
        QTest::newRow("connection dropped") << FakeNotion::Answer{} << true << works << "Notion ist nicht erreichbar." << false;
        QTest::newRow("no keyring") << FakeNotion::Answer{200, "{}"} << false
                                    << std::optional(Keychain::Failure::noKeyring)
                                    << "Kein Schlüsselbund gefunden: Quellix speichert den Notion-Schlüssel nur dort." << false;
        QTest::newRow("keyring refuses") << FakeNotion::Answer{200, "{}"} << false
                                         << std::optional(Keychain::Failure::refused)
                                         << "Der Schlüsselbund hat den Notion-Schlüssel nicht angenommen." << false;
    }
    void connect()
    {
        QFETCH(FakeNotion::Answer, answer);
        QFETCH(bool, dropped);
        QFETCH(std::optional<Keychain::Failure>, keyring);
        QFETCH(QString, message);
        QFETCH(bool, connected);
        m_fake->setAnswer("GET users/me", answer);
        m_fake->setDropping(dropped);
        m_keychain->setFailure(keyring);
        bool busySeen = false;
        QObject::connect(m_notion.get(), &NotionService::busyChanged, this, [&] { busySeen = busySeen || m_notion->busy(); });
        await([&](auto done) { m_notion->connect("  " + secret + "\n", done); });
        QCOMPARE(m_notion->connected(), connected);
        QVERIFY(busySeen);
        QVERIFY(!m_notion->busy());
        // The secret is sent and stored trimmed, and only on success.
        QVERIFY(hasLine(*m_fake, {"GET users/me Bearer " + secret + " 2022-06-28"}));
        QCOMPARE(m_keychain->items.value("default"), connected ? secret : QString());
        if (connected) {
            QTRY_VERIFY_WITH_TIMEOUT(hasLine(*m_fake, {"POST search", R"("page_size":100)"}), patience);
            QCOMPARE(m_notion->databases().size(), 2);
        }
        QCOMPARE(m_notion->message().value_or(QString()), message);
        // Nothing outside the keyring holds the secret.
        QVERIFY(!m_store->allValues().values().contains(secret));
    }

    void blankSecretDoesNothing()
    {
        await([&](auto done) { m_notion->connect(" \n\t", done); });
        QVERIFY(m_fake->log().isEmpty());
        QVERIFY(!m_notion->message() && !m_notion->busy());
    }

    void failedReconnectKeepsTheWorkingSecret()
    {
        await([&](auto done) { m_notion->connect(secret, done); });
        m_fake->setAnswer("GET users/me", {401, "{}"});
        await([&](auto done) { m_notion->connect("ntn_falsch", done); });
        QCOMPARE(m_keychain->items.value("default"), secret);
        QVERIFY(m_notion->connected());
        m_fake->setAnswer("GET users/me", {200, "{}"});
        m_keychain->setFailure(Keychain::Failure::refused);
        await([&](auto done) { m_notion->connect("ntn_neu", done); });
        QCOMPARE(m_keychain->items.value("default"), secret);
        QVERIFY(m_notion->connected());
    }

    void requestsWithoutSecretAreNotSent()
    {
        await([&](auto done) { m_notion->loadDatabases(done); });
        QCOMPARE(m_notion->message(), std::optional<QString>("Nicht mit Notion verbunden."));
        QVERIFY(m_fake->log().isEmpty());
    }

    void databasesSortedAndEmpty()
    {
        m_fake->setAnswer("POST search", {200, R"({"results":[{"object":"database","id":"b","title":[{"plain_text":"beta"}]},
            {"object":"database","id":"g","title":[{"plain_text":"Gamma"}]},{"object":"page","id":"p"},
            {"object":"database","id":"a","title":[{"plain_text":"Alpha"}]}]})"});
        await([&](auto done) { m_notion->connect(secret, done); });
        QStringList titles;
        for (const auto& db : m_notion->databases())
            titles << db.title;
        QCOMPARE(titles, (QStringList{"Alpha", "beta", "Gamma"}));
        m_fake->setAnswer("POST search", {200, R"({"results":[]})"});
        await([&](auto done) { m_notion->loadDatabases(done); });
        QVERIFY(m_notion->databases().isEmpty());
        QVERIFY(m_notion->message()->startsWith("Keine Datenbank sichtbar."));
    }

    void chooseAndRestore()
    {
        await([&](auto done) { m_notion->connect(secret, done); });
        m_fake->setAnswer("GET databases/plain", {200, R"({"properties":{"Datum":{"type":"date"}}})"});
        await([&](auto done) { m_notion->choose(NotionKit::Database{"plain", "Ohne"}, NotionService::Kind::tasks, done); });
        QCOMPARE(m_notion->message(), std::optional<QString>("Diese Datenbank hat keine Titel-Eigenschaft."));
        QVERIFY(!m_notion->tasksTarget() && !m_notion->pulling());

        m_fake->setAnswer("GET databases/nodate", {200, R"({"properties":{"Titel":{"type":"title"}}})"});
        await([&](auto done) { m_notion->choose(NotionKit::Database{"nodate", "Kalender"}, NotionService::Kind::events, done); });
        QCOMPARE(m_notion->message(),
                 std::optional<QString>("«Kalender» hat keine Datums-Eigenschaft: Termine bekommen dort kein Datum."));
        QVERIFY(m_notion->eventsTarget());
        await([&](auto done) { m_notion->choose(NotionKit::Database{"tasks-db", "Aufgaben"}, NotionService::Kind::tasks, done); });
        QVERIFY(m_notion->pulling() && !m_notion->message());
        QVERIFY(m_store->contains("notion.tasks.default") && m_store->contains("notion.events.default"));
        QCOMPARE(DeclaredKeys::undeclared(*m_store), QStringList());

        // A new service restores both from the settings store.
        make();
        QTRY_VERIFY_WITH_TIMEOUT(m_notion->connected(), patience);
        QCOMPARE(m_notion->tasksTarget()->database.id, QString("tasks-db"));
        QCOMPARE(m_notion->eventsTarget()->database.id, QString("nodate"));

        await([&](auto done) { m_notion->choose(std::nullopt, NotionService::Kind::tasks, done); });
        QVERIFY(!m_store->contains("notion.tasks.default") && m_store->contains("notion.events.default"));

        m_fake->setAnswer("GET databases/gone", {404, "{}"});
        await([&](auto done) { m_notion->choose(NotionKit::Database{"gone", "Weg"}, NotionService::Kind::events, done); });
        QCOMPARE(m_notion->message(), std::optional<QString>("Datenbank nicht gefunden. Ist sie mit der Integration geteilt?"));
        QCOMPARE(m_notion->eventsTarget()->database.id, QString("nodate"));
    }

    void undecodableTargetIsDropped()
    {
        m_store->set("notion.tasks.default", QStringLiteral("{\"database\":{}}"));
        m_store->set("notion.events.default",
                     QStringLiteral(R"({"database":{"id":"e","title":"T"},"mapping":{"title":"N"}})"));
        make();
        QVERIFY(!m_notion->tasksTarget() && m_notion->eventsTarget());
        QVERIFY(!m_store->contains("notion.tasks.default"));
    }

    void disconnectChecksTheKeyring()
    {
        connectAndChoose();
        await([&](auto done) { m_notion->disconnect(done); });
        QVERIFY(!m_notion->connected() && !m_notion->pulling() && m_notion->databases().isEmpty());
        QVERIFY(!m_keychain->items.contains("default"));
        QVERIFY(!m_store->contains("notion.tasks.default"));
        QCOMPARE(m_notion->message(), std::optional<QString>("Getrennt. Der Schlüssel wurde aus dem Schlüsselbund entfernt."));
        QCOMPARE(pull(), std::optional<qint64>(0));

        make();
        await([&](auto done) { m_notion->connect(secret, done); });
        m_keychain->setFailure(Keychain::Failure::refused);
        await([&](auto done) { m_notion->disconnect(done); });
        QVERIFY(!m_notion->connected());
        QVERIFY(m_notion->message()->startsWith("Getrennt, aber der Schlüssel liess sich nicht"));
    }

    void taskLifecycleReachesNotion()
    {
        connectAndChoose();
        (void)m_today->addTask("Offerte  senden");
        QTRY_COMPARE_WITH_TIMEOUT(lastTask().notionPageID, std::optional<QString>("page-1"), patience);
        QVERIFY(hasLine(*m_fake, {"POST pages", "tasks-db", "Offerte senden", R"("checkbox":false)"}));
        m_today->toggle(lastTask());
        QTRY_VERIFY_WITH_TIMEOUT(hasLine(*m_fake, {"PATCH pages/page-1", R"("checkbox":true)"}), patience);
        m_today->toggle(lastTask());
        m_today->remindAt(lastTask(), QDateTime(QDate(2030, 1, 2), QTime(9, 0), QTimeZone::utc()));
        QTRY_VERIFY_WITH_TIMEOUT(hasLine(*m_fake, {"PATCH pages/page-1", R"("Fällig":{"date":{"start":)"}), patience);
        m_today->remind(lastTask(), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(hasLine(*m_fake, {"PATCH pages/page-1", R"("Fällig":{"date":null})"}), patience);
        // Deleting archives even without a tasks database, while connected.
        await([&](auto done) { m_notion->choose(std::nullopt, NotionService::Kind::tasks, done); });
        m_today->remove(lastTask());
        QTRY_VERIFY_WITH_TIMEOUT(hasLine(*m_fake, {"PATCH pages/page-1", R"({"archived":true})"}), patience);
        QVERIFY(!m_notion->lastError());
        // An id from outside that is not a Notion id never reaches a path.
        const qsizetype sent = m_fake->log().size();
        m_notion->archive("../users/me");
        QTRY_VERIFY_WITH_TIMEOUT(m_notion->lastError() == std::optional<QString>("Ungültige Notion-ID."), patience);
        QCOMPARE(m_fake->log().size(), sent);
    }

    void createWithoutIdStaysUnlinked()
    {
        connectAndChoose();
        // A failed write first leaves a notice that the create's answer
        // clears: once it is gone, that answer has been handled, and the
        // mirror's part of it in the same turn.
        m_fake->setAnswer("PATCH pages/page-0", {500, "{}"});
        m_notion->archive("page-0");
        QTRY_VERIFY_WITH_TIMEOUT(m_notion->lastError(), patience);
        m_fake->setAnswer("POST pages", {200, R"({"object":"page"})"});
        (void)m_today->addTask("Ohne Antwort");
        QTRY_VERIFY_WITH_TIMEOUT(hasLine(*m_fake, {"POST pages"}), patience);
        QTRY_VERIFY2_WITH_TIMEOUT(!m_notion->lastError(), "the create's answer was never handled", 30'000);
        QVERIFY(!lastTask().notionPageID);
        // The page Notion did create comes back as this task, not a second one.
        m_fake->setQueryJSON(R"({"results":[{"id":"page-7","properties":{"Name":{"title":[{"plain_text":"Ohne  Antwort"}]},"Erledigt":{"checkbox":false}}}]})");
        QCOMPARE(pull(), std::optional<qint64>(1));
        QCOMPARE(m_today->data().tasks.size(), 1);
        QCOMPARE(lastTask().notionPageID, std::optional<QString>("page-7"));
    }

    void pullRacingACreate()
    {
        connectAndChoose();
        m_fake->setSilent("POST pages");
        (void)m_today->addTask("Rennen");
        QTRY_VERIFY_WITH_TIMEOUT(hasLine(*m_fake, {"POST pages", "Rennen"}), patience);
        m_fake->setQueryJSON(R"({"results":[{"id":"page-3","properties":{"Name":{"title":[{"plain_text":"Rennen"}]},"Erledigt":{"checkbox":false}}}]})");
        QCOMPARE(pull(), std::optional<qint64>(1));
        QCOMPARE(m_today->data().tasks.size(), 1);
        QCOMPARE(lastTask().notionPageID, std::optional<QString>("page-3"));
        // A task of the same title that was never sent is not taken for it.
        m_today->replaceTasks({TaskItem("Rennen", QDateTime::currentDateTimeUtc())});
        QCOMPARE(pull(), std::optional<qint64>(1));
        QCOMPARE(m_today->data().tasks.size(), 2);
    }

    void offlineTickSurvivesPullsUntilSent()
    {
        connectAndChoose();
        m_fake->setQueryJSON(openPage);
        m_today->replaceTasks({});
        QCOMPARE(pull(), std::optional<qint64>(1));
        QVERIFY(!lastTask().isDone());

        m_fake->setAnswer("PATCH pages/page-1", {500, "{}"});
        m_today->toggle(lastTask());
        QTRY_COMPARE_WITH_TIMEOUT(m_notion->lastError(), std::optional<QString>("Notion antwortet mit Fehler 500."), patience);
        // Notion still shows the page open: the tick stays and is sent again.
        QCOMPARE(pull(), std::optional<qint64>(0));
        QVERIFY(lastTask().isDone());
        QTRY_COMPARE_WITH_TIMEOUT(count(*m_fake, "PATCH pages/page-1"), 2, patience);
        m_fake->setAnswer("PATCH pages/page-1", {200, "{}"});
        QCOMPARE(pull(), std::optional<qint64>(0));
        QTRY_VERIFY_WITH_TIMEOUT(m_notion->unsent().done.isEmpty(), patience);
        QVERIFY(lastTask().isDone());
        QVERIFY(!m_notion->lastError());
        // Once sent, Notion's state wins again.
        QCOMPARE(pull(), std::optional<qint64>(1));
        QVERIFY(!lastTask().isDone());
    }

    void offlineDeleteDoesNotComeBack()
    {
        connectAndChoose();
        m_fake->setQueryJSON(openPage);
        m_today->replaceTasks({});
        QCOMPARE(pull(), std::optional<qint64>(1));
        m_fake->setDropping(true);
        m_today->remove(lastTask());
        QTRY_COMPARE_WITH_TIMEOUT(m_notion->lastError(), std::optional<QString>("Notion ist nicht erreichbar; der Eintrag blieb nur in Quellix."), patience);
        m_fake->setDropping(false);
        QCOMPARE(pull(), std::optional<qint64>(0));
        QVERIFY(m_today->data().tasks.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(m_notion->unsent().archived.isEmpty(), patience);
    }

    void failedPullsKeepTasks_data()
    {
        QTest::addColumn<FakeNotion::Answer>("answer");
        QTest::addColumn<QString>("error");
        QTest::newRow("401") << FakeNotion::Answer{401, "{}"} << "Der Notion-Schlüssel ist ungültig.";
        QTest::newRow("429") << FakeNotion::Answer{429, "{}"} << "Notion bremst gerade. Versuch es gleich nochmals.";
        QTest::newRow("time-out") << FakeNotion::Answer{0, {}} << "Notion ist nicht erreichbar.";
        QTest::newRow("too large") << FakeNotion::Answer{200, QByteArray(NotionKit::maxAnswerBytes + 10, ' ')}
                                   << "Die Antwort von Notion ist zu gross.";
    }
    void failedPullsKeepTasks()
    {
        QFETCH(FakeNotion::Answer, answer);
        QFETCH(QString, error);
        connectAndChoose();
        (void)m_today->addTask("Bleibt");
        QTRY_VERIFY_WITH_TIMEOUT(lastTask().notionPageID, patience);
        const QList<TaskItem> before = m_today->data().tasks;
        QTRY_VERIFY_WITH_TIMEOUT(m_notion->lastPull(), patience);
        const auto lastPull = m_notion->lastPull();
        if (answer.status == 0)
            m_fake->setSilent("POST databases/tasks-db/query");
        else
            m_fake->setAnswer("POST databases/tasks-db/query", answer);
        QCOMPARE(pull(), std::nullopt);
        QCOMPARE(m_notion->lastError(), std::optional(error));
        QCOMPARE(m_notion->lastPull(), lastPull);
        QCOMPARE(m_today->data().tasks, before);
    }

    void appointments()
    {
        Appointments::Result result;
        // The desktop calendar as a recorder: only where Notion does not take
        // the appointment.
        QStringList calendar;
        const Appointments::SaveInCalendar saveInCalendar =
            [&calendar](const QString& title, const QDateTime& start, const QDateTime& end, bool allDay,
                        std::function<void(const Appointments::Result&)> done) {
                calendar.append(QStringLiteral("%1 %2 %3 %4")
                                    .arg(title, start.toUTC().toString(Qt::ISODate), end.toUTC().toString(Qt::ISODate))
                                    .arg(int(allDay)));
                done({Appointments::Result::Kind::calendar, {}});
            };
        const auto add = [&](qint64 minutes, bool allDay) {
            bool finished = false;
            Appointments::add(*m_notion, saveInCalendar, "Kundentermin", QDateTime(QDate(2030, 5, 6), QTime(12, 0), QTimeZone::utc()),
                              minutes, allDay, [&](const Appointments::Result& r) {
                                  result = r;
                                  finished = true;
                              });
            QTRY_VERIFY_WITH_TIMEOUT(finished, patience);
        };
        add(3, false);
        QCOMPARE(result.kind, Appointments::Result::Kind::calendar);
        add(30, true);
        QCOMPARE(calendar, (QStringList{"Kundentermin 2030-05-06T12:00:00Z 2030-05-06T12:05:00Z 0",
                                        "Kundentermin 2030-05-06T12:00:00Z 2030-05-07T12:00:00Z 1"}));
        calendar.clear();
        await([&](auto done) { m_notion->connect(secret, done); });
        await([&](auto done) { m_notion->choose(NotionKit::Database{"events-db", "Termine"}, NotionService::Kind::events, done); });
        add(3, false);
        QCOMPARE(result.kind, Appointments::Result::Kind::notion);
        QVERIFY(hasLine(*m_fake, {"POST pages", "events-db", "Kundentermin", "\"end\":\""}));
        QCOMPARE(Appointments::end(QDateTime(QDate(2030, 5, 6), QTime(12, 0)), -4, false),
                 std::optional(QDateTime(QDate(2030, 5, 6), QTime(12, 5))));
        QCOMPARE(Appointments::end(QDateTime(QDate(2030, 5, 6), QTime(12, 0)), 90, false),
                 std::optional(QDateTime(QDate(2030, 5, 6), QTime(13, 30))));
        QVERIFY(!Appointments::end(QDateTime(QDate(2030, 5, 6), QTime(12, 0)), 90, true));
        m_fake->setAnswer("POST pages", {401, "{}"});
        add(30, true);
        QCOMPARE(result.kind, Appointments::Result::Kind::failed);
        QCOMPARE(result.text, QString("Der Notion-Schlüssel ist ungültig."));
        m_fake->setAnswer("POST pages", {200, "{}"});
        add(30, false);
        QCOMPARE(result.text, QString("Notion hat den Termin nicht angenommen."));
        QVERIFY(calendar.isEmpty());
    }
};

QTEST_MAIN(TestNotionService)
#include "tst_notion_service.moc"
