// Today's appointments and the next one, read from a real Evolution Data
// Server on the test's own session bus; the pure rules without one.
#include "core/prefs.h"
#include "features/calendar/calendar_service.h"
#include "features/calendar/rules/calendar_rules.h"
#include "platform/calendar_store.h"

#include "../../support/eds_session.h"
#include "support/patience.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>

namespace {

const QTimeZone zurich("Europe/Zurich");

QDateTime at(int day, int hour, int minute = 0, int second = 0)
{
    return QDateTime(QDate(2030, 5, day), QTime(hour, minute, second), zurich);
}

// Monday 6 May 2030 in Zurich (summer time, UTC+2).
const QByteArray events = R"(BEGIN:VTIMEZONE
TZID:America/New_York
BEGIN:DAYLIGHT
TZOFFSETFROM:-0500
TZOFFSETTO:-0400
DTSTART:19700308T020000
RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU
END:DAYLIGHT
BEGIN:STANDARD
TZOFFSETFROM:-0400
TZOFFSETTO:-0500
DTSTART:19701101T020000
RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU
END:STANDARD
END:VTIMEZONE
BEGIN:VEVENT
UID:holiday
SUMMARY:Feiertag
DTSTART;VALUE=DATE:20300506
DTEND;VALUE=DATE:20300507
END:VEVENT
BEGIN:VEVENT
UID:daily
SUMMARY:Kaffee
DTSTART:20300504T060000Z
DTEND:20300504T061500Z
RRULE:FREQ=DAILY;COUNT=5
EXDATE:20300506T060000Z
END:VEVENT
BEGIN:VEVENT
UID:night
SUMMARY:Nachtschicht
DTSTART:20300505T200000Z
DTEND:20300506T070000Z
END:VEVENT
BEGIN:VEVENT
UID:planning
SUMMARY:Planung
DTSTART:20300506T080000Z
DTEND:20300506T090000Z
URL:http://zoom.us/j/111
LOCATION:Raum https://evilzoom.us/j/222 https://firma.zoom.us/j/333?pwd=x
DESCRIPTION:Notizen https://teams.microsoft.com/l/meetup-join/444
END:VEVENT
BEGIN:VEVENT
UID:newyork
SUMMARY:Standup New York
DTSTART;TZID=America/New_York:20300506T050000
DTEND;TZID=America/New_York:20300506T053000
END:VEVENT
BEGIN:VEVENT
UID:untitled
DTSTART:20300506T120000Z
DTEND:20300506T123000Z
END:VEVENT
BEGIN:VEVENT
UID:late
SUMMARY:Zu spät
DTSTART:20300507T210000Z
DTEND:20300507T220000Z
END:VEVENT
)";

const QByteArray tasks = R"(BEGIN:VTODO
UID:open-task
SUMMARY:Steuererklärung
STATUS:NEEDS-ACTION
DUE;VALUE=DATE:20300510
END:VTODO
BEGIN:VTODO
UID:done-task
SUMMARY:Erledigt
STATUS:COMPLETED
PERCENT-COMPLETE:100
END:VTODO
)";

QStringList titles(const QList<CalendarService::Event>& list)
{
    QStringList out;
    for (const auto& e : list)
        out.append(e.title);
    return out;
}

/// A store of one calendar whose event queries are counted; it answers
/// later, as the desktop's does, with every item it holds.
class CountingStore final : public CalendarStore {
public:
    QList<CalendarItem> items;
    int queries = 0;

    void calendars(Reply<QList<CalendarSource>> reply) override
    {
        QTimer::singleShot(0, this, [reply] { reply({{"c", "Kalender", {}}}, {}); });
    }
    void events(const std::optional<QStringList>&, const QDateTime&, const QDateTime&,
                Reply<QList<CalendarItem>> reply) override
    {
        ++queries;
        QTimer::singleShot(0, this, [this, reply] { reply(items, {}); });
    }
    void addEvent(const QString&, const QDateTime&, const QDateTime&, bool, Done) override {}
    void tasks(Reply<QList<CalendarTask>>) override {}
    void completeTask(const QString&, const QString&, Done) override {}
    void change() { Q_EMIT changed(); }
};

CalendarItem item(const QString& uid, const QDateTime& start, const QDateTime& end)
{
    CalendarItem i;
    i.calendar = QStringLiteral("c");
    i.uid = uid;
    i.title = uid;
    i.start = start;
    i.end = end;
    return i;
}

} // namespace

class TestCalendarService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void startLoadsSoonAfterwards();
    void rules_data();
    void rules();
    void titlesSortByNumber();
    void todayAndNextFromTheStore();
    void showingOnlyChangesThatViewsSee();
    void tasksAreListedAndCompleted();
    void newEventGoesToTheDefaultCalendar();
    void minuteTickAsksTheStoreOnlyWhenTheLoadNoLongerHolds();
    void theTimerWaitsForTheNextChange();

private:
    bool reloadAt(const QDateTime& now);
    QString m_skip;
};

void TestCalendarService::initTestCase()
{
    m_skip = EdsSession::missing();
    if (m_skip.isEmpty()) {
        QVERIFY(EdsSession::addSource(QStringLiteral("quellix-work"), QStringLiteral("Arbeit"),
                                      QStringLiteral("#3465a4"), false, events));
        QVERIFY(EdsSession::addSource(QStringLiteral("quellix-todo"), QStringLiteral("Pendenzen"),
                                      QStringLiteral("#4e9a06"), true, tasks));
    }
}

// Started, the service loads by itself a little later (not only at the
// first minute's tick), so today's events and the next meeting are there
// for the island and the Today page without any view asking.
void TestCalendarService::startLoadsSoonAfterwards()
{
    CountingStore store;
    store.items = {item("soon", QDateTime::currentDateTime().addSecs(240), QDateTime::currentDateTime().addSecs(1800))};
    CalendarService& calendar = CalendarService::shared();
    calendar.setStore(&store);
    calendar.setFirstLoadDelay(50);
    calendar.start();
    QCOMPARE(store.queries, 0); // the start itself asks nothing
    QTRY_COMPARE_WITH_TIMEOUT(store.queries, 1, patience);
    QTRY_VERIFY_WITH_TIMEOUT(calendar.next().has_value(), patience);
    QCOMPARE(calendar.next()->title, QStringLiteral("soon"));
    calendar.stop();
    calendar.setFirstLoadDelay(CalendarService::firstLoadDelayMs);
    calendar.setStore(nullptr);
    calendar.setNext(std::nullopt);
    calendar.setToday({});
}

bool TestCalendarService::reloadAt(const QDateTime& now)
{
    CalendarService& calendar = CalendarService::shared();
    calendar.setClock([now] { return now; });
    QSignalSpy done(&calendar, &CalendarService::reloaded);
    calendar.reload();
    return done.wait(60'000);
}

void TestCalendarService::rules_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QStringList>("today");
    QTest::addColumn<QString>("next");
    // 0 all day today, 1 10:00–11:00, 2 yesterday 22:00 – today 09:00,
    // 3 tomorrow 08:00, 4 a second one at 10:00.
    QTest::newRow("before the meeting") << at(6, 9, 59) << QStringList{"0", "1", "4"} << "1";
    QTest::newRow("running meeting stays next") << at(6, 10, 30) << QStringList{"0", "1", "4"} << "1";
    QTest::newRow("ended meeting") << at(6, 11) << QStringList{"0", "1", "4"} << "3";
    QTest::newRow("overnight still running") << at(6, 8) << QStringList{"2", "0", "1", "4"} << "2";
}

void TestCalendarService::rules()
{
    QFETCH(QDateTime, now);
    QFETCH(QStringList, today);
    QFETCH(QString, next);
    const QList<CalendarRules::Span> spans{
        {at(6, 0), at(7, 0), true},  {at(6, 10), at(6, 11), false}, {at(5, 22), at(6, 9), false},
        {at(7, 8), at(7, 9), false}, {at(6, 10), at(6, 10, 30), false},
    };
    const QList<qsizetype> order = CalendarRules::byStart(spans);
    QStringList shown;
    for (qsizetype i : CalendarRules::today(spans, order, now))
        shown.append(QString::number(i));
    QCOMPARE(shown, today);
    const auto first = CalendarRules::next(spans, order, now);
    QCOMPARE(first ? QString::number(*first) : QString(), next);
    // At 22:00 the window reaches into tomorrow evening, not further.
    QCOMPARE(CalendarRules::window(at(6, 22)).until, at(7, 22));
}

void TestCalendarService::titlesSortByNumber()
{
    const QStringList titles{"Team 10", "arbeit", "Team 9", "Privat", "Team 9"};
    const QList<qsizetype> expected{1, 3, 2, 4, 0};
    QCOMPARE(CalendarRules::titleOrder(titles), expected);
}

void TestCalendarService::todayAndNextFromTheStore()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    CalendarService& calendar = CalendarService::shared();
    QVERIFY(reloadAt(at(6, 9, 30)));
    QCOMPARE(calendar.access(), CalendarService::Access::fullAccess);
    bool listed = false;
    for (const auto& c : calendar.calendars())
        listed = listed || c.title == QLatin1String("Arbeit");
    QVERIFY(listed);

    // The repeating coffee skips its excluded day, the night shift ended at
    // 09:00, New York's 05:00 is 11:00 here, tomorrow evening is not loaded.
    QCOMPARE(titles(calendar.today()),
             (QStringList{"Feiertag", "Planung", "Standup New York", "Ohne Titel"}));
    const auto& today = calendar.today();
    QVERIFY(today.at(0).allDay);
    QCOMPARE(today.at(0).start, QDateTime(QDate(2030, 5, 6), QTime(0, 0)));
    QCOMPARE(today.at(0).color.value_or(QColor()), QColor("#3465a4"));
    QCOMPARE(today.at(2).start, at(6, 11));
    QCOMPARE(today.at(2).end, at(6, 11, 30));

    // Next: the first timed one still to end. The http link and the
    // look-alike host are passed over for the company's Zoom address.
    QVERIFY(calendar.next());
    QCOMPARE(calendar.next()->title, QStringLiteral("Planung"));
    QCOMPARE(calendar.next()->start, at(6, 10));
    QVERIFY(calendar.next()->meeting);
    QCOMPARE(calendar.next()->meeting->service, QStringLiteral("Zoom"));
    QCOMPARE(calendar.next()->meeting->url, QUrl("https://firma.zoom.us/j/333?pwd=x"));
    QVERIFY(calendar.meetingOf(calendar.next()->id) == calendar.next()->meeting);

    // At 08:30 the night shift still runs: today's and next.
    QVERIFY(reloadAt(at(6, 8, 30)));
    QCOMPARE(calendar.next()->title, QStringLiteral("Nachtschicht"));
    QVERIFY(titles(calendar.today()).contains(QStringLiteral("Nachtschicht")));

    // Late in the evening the coffee of tomorrow morning is next, but not
    // today's; each occurrence has an id of its own.
    QVERIFY(reloadAt(at(6, 22)));
    QCOMPARE(calendar.next()->title, QStringLiteral("Kaffee"));
    QCOMPARE(calendar.next()->start, at(7, 8));
    QVERIFY(!titles(calendar.today()).contains(QStringLiteral("Kaffee")));
    QVERIFY(calendar.next()->id.contains(QStringLiteral("20300507")));

    // A selection of calendars that no longer exist shows nothing, not all.
    Prefs::shared().setSelectedCalendarIDs({QStringLiteral("gone")});
    QVERIFY(reloadAt(at(6, 9, 30)));
    QVERIFY(calendar.today().isEmpty());
    QCOMPARE(calendar.access(), CalendarService::Access::fullAccess);
    Prefs::shared().setSelectedCalendarIDs({QStringLiteral("quellix-work")});
    QVERIFY(reloadAt(at(6, 9, 30)));
    QCOMPARE(calendar.today().size(), 4);
    Prefs::shared().setSelectedCalendarIDs({});
}

void TestCalendarService::showingOnlyChangesThatViewsSee()
{
    CalendarService& calendar = CalendarService::shared();
    CalendarService::Event meeting{"a", "Planung", at(6, 10), at(6, 11), false, std::nullopt,
                                   CalendarService::Meeting{"Zoom", QUrl("https://zoom.us/j/1")}};
    calendar.setNext(meeting);
    QSignalSpy spy(&calendar, &CalendarService::nextChanged);
    // Longer and re-linked: stored, but no redraw …
    meeting.end = at(6, 12);
    meeting.meeting->url = QUrl("https://zoom.us/j/2");
    calendar.setNext(meeting);
    QCOMPARE(spy.count(), 0);
    // … and joining opens the link as it is now.
    QCOMPARE(calendar.meetingOf("a")->url, QUrl("https://zoom.us/j/2"));
    meeting.start = at(6, 10, 30);
    calendar.setNext(meeting);
    QCOMPARE(spy.count(), 1);
    calendar.setNext(std::nullopt);
}

void TestCalendarService::tasksAreListedAndCompleted()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    CalendarStore& store = CalendarStore::system();
    auto openTasks = [&store] {
        QList<CalendarTask> out;
        bool answered = false;
        store.tasks([&](const QList<CalendarTask>& list, const QString& error) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            for (const CalendarTask& t : list) {
                if (t.list == QLatin1String("quellix-todo"))
                    out.append(t);
            }
            answered = true;
        });
        if (!QTest::qWaitFor([&] { return answered; }, 30'000))
            qWarning("no answer");
        return out;
    };
    const QList<CalendarTask> before = openTasks();
    QCOMPARE(before.size(), 1);
    QCOMPARE(before.first().title, QStringLiteral("Steuererklärung"));
    QCOMPARE(before.first().due->date(), QDate(2030, 5, 10));

    QString error = QStringLiteral("unanswered");
    store.completeTask(QStringLiteral("quellix-todo"), QStringLiteral("open-task"),
                       [&error](const QString& e) { error = e; });
    QTRY_VERIFY_WITH_TIMEOUT(error != QLatin1String("unanswered"), 30'000);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(openTasks().isEmpty());

    error = QStringLiteral("unanswered");
    store.completeTask(QStringLiteral("quellix-todo"), QStringLiteral("no-such-task"),
                       [&error](const QString& e) { error = e; });
    QTRY_VERIFY_WITH_TIMEOUT(error != QLatin1String("unanswered"), 30'000);
    QVERIFY(!error.isEmpty());
}

void TestCalendarService::newEventGoesToTheDefaultCalendar()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    QString error = QStringLiteral("unanswered");
    CalendarStore::system().addEvent(QStringLiteral("Ausflug"), at(6, 15), {}, true,
                                     [&error](const QString& e) { error = e; });
    QTRY_VERIFY_WITH_TIMEOUT(error != QLatin1String("unanswered"), 30'000);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(reloadAt(at(6, 9, 30)));
    const auto& today = CalendarService::shared().today();
    const auto trip = std::find_if(today.cbegin(), today.cend(), [](const auto& e) { return e.title == "Ausflug"; });
    QVERIFY(trip != today.cend());
    QVERIFY(trip->allDay);
    QCOMPARE(trip->start.date(), QDate(2030, 5, 6));
    QCOMPARE(trip->start.secsTo(trip->end), 24 * 3600);
}

void TestCalendarService::minuteTickAsksTheStoreOnlyWhenTheLoadNoLongerHolds()
{
    CountingStore store;
    store.items = {item("planning", at(6, 10), at(6, 11)), item("morgen", at(7, 12), at(7, 12, 30))};
    CalendarService& calendar = CalendarService::shared();
    calendar.setStore(&store);
    calendar.start();
    QDateTime now = at(6, 9, 30);
    calendar.setClock([&now] { return now; });
    QSignalSpy done(&calendar, &CalendarService::reloaded);
    calendar.reload();
    QVERIFY(done.wait());
    QCOMPARE(store.queries, 1);
    QCOMPARE(calendar.next()->title, QStringLiteral("planning"));

    // Within what was loaded and with no change reported, the tick answers
    // without asking the store.
    now = at(6, 10, 20);
    calendar.tick();
    QVERIFY(!done.wait(100));
    QCOMPARE(store.queries, 1);
    QCOMPARE(calendar.next()->title, QStringLiteral("planning"));
    // Past it, the store is asked; what lies more than 24 hours ahead stays out …
    now = at(6, 11, 1);
    calendar.tick();
    QVERIFY(done.wait());
    QCOMPARE(store.queries, 2);
    QVERIFY(!calendar.next());
    QCOMPARE(titles(calendar.today()), QStringList{"planning"});
    // … until the clock brings it in.
    now = at(6, 12, 0, 30);
    calendar.tick();
    QCOMPARE(store.queries, 2);
    QCOMPARE(calendar.next()->title, QStringLiteral("morgen"));

    // A change of the store, a new day and another selection each load afresh.
    store.change();
    QVERIFY(done.wait());
    QCOMPARE(store.queries, 3);
    now = at(7, 0, 1);
    calendar.tick();
    QVERIFY(done.wait());
    QCOMPARE(store.queries, 4);
    QCOMPARE(titles(calendar.today()), QStringList{"morgen"});
    Prefs::shared().setSelectedCalendarIDs({QStringLiteral("c")});
    calendar.tick();
    QVERIFY(done.wait());
    QCOMPARE(store.queries, 5);
    Prefs::shared().setSelectedCalendarIDs({});

    // Stopped and started again, the first tick does not trust the old load.
    calendar.stop();
    calendar.start();
    calendar.tick();
    QVERIFY(done.wait());
    QCOMPARE(store.queries, 6);
    calendar.stop();
    calendar.setStore(nullptr);
    calendar.setClock({});
}

// No minute's poll: one timer, set for the moment the lists change next.
void TestCalendarService::theTimerWaitsForTheNextChange()
{
    CountingStore store;
    store.items = {item("planning", at(6, 10), at(6, 11)), item("morgen", at(7, 12), at(7, 12, 30))};
    CalendarService& calendar = CalendarService::shared();
    calendar.setStore(&store);
    QDateTime now = at(6, 9, 30);
    calendar.setClock([&now] { return now; });
    QVERIFY(!calendar.dueAt().isValid());
    calendar.start();
    QSignalSpy done(&calendar, &CalendarService::reloaded);
    calendar.reload();
    QVERIFY(done.wait());
    // The meeting begins, ends; the load's span runs out (24 h + 1 h from
    // 9:30); tomorrow's comes within 24 hours; the day changes.
    QCOMPARE(calendar.dueAt(), at(6, 10));
    // At 10:30 the span ran out: loaded again, up to 11:30 the next day.
    const QList<QDateTime> moments = {at(6, 10), at(6, 10, 30), at(6, 11), at(6, 11, 30).addMSecs(1), at(6, 12)};
    for (qsizetype i = 0; i + 1 < moments.size(); ++i) {
        now = moments.at(i).addMSecs(1);
        calendar.tick();
        // Nothing waits while the store is asked.
        if (!calendar.dueAt().isValid())
            QVERIFY(done.wait());
        QCOMPARE(calendar.dueAt(), moments.at(i + 1));
    }
    QCOMPARE(store.queries, 3);
    // Stopped, nothing waits.
    calendar.stop();
    QVERIFY(!calendar.dueAt().isValid());

    // On the real clock the timer itself brings the next event in; a day
    // that changes first (a run just before midnight) comes before it.
    calendar.setClock({});
    const auto firstOf = [](const QDateTime& moment) {
        return std::min(moment, QDate::currentDate().addDays(1).startOfDay());
    };
    const QDateTime start = QDateTime::currentDateTime().addMSecs(2000);
    store.items = {item("gleich", start, start.addSecs(60)), item("bald", start.addSecs(120), start.addSecs(180))};
    calendar.start();
    calendar.reload();
    QVERIFY(done.wait());
    QCOMPARE(calendar.next()->title, QStringLiteral("gleich"));
    QCOMPARE(calendar.dueAt(), firstOf(start));
    const int queries = store.queries;
    // A view would show the next event's start; at its end the next one follows.
    store.items.first().end = start.addMSecs(500);
    store.change();
    QVERIFY(done.wait());
    QCOMPARE(calendar.dueAt(), firstOf(start));
    QTRY_COMPARE_WITH_TIMEOUT(calendar.next()->title, QStringLiteral("bald"), patience);
    QCOMPARE(store.queries, queries + 1);
    QCOMPARE(calendar.dueAt(), firstOf(start.addSecs(120)));
    calendar.stop();
    calendar.setStore(nullptr);
}

QTEST_GUILESS_MAIN(TestCalendarService)
#include "tst_calendar_service.moc"
