// The Today rules: titles, tasks, reminders, focus minutes, pruning, the
// stored form of "today.json", the seven-day insights and the reminder
// presets, in real time zones (Europe/Zurich across both 2025 changes,
// America/Santiago where midnight is skipped).

#include "features/today/rules/insights.h"
#include "features/today/rules/reminder_preset.h"
#include "features/today/rules/today_data.h"
#include "kit/json_codec.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

const QTimeZone zurich("Europe/Zurich");
const QTimeZone santiago("America/Santiago");

QDateTime local(const QTimeZone& zone, int y, int m, int d, int h, int min, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), zone);
}

QDateTime utc(const char* iso) { return QDateTime::fromString(QLatin1String(iso), Qt::ISODate); }

std::optional<TodayData> decode(const QByteArray& json) { return TodayData::fromJson(QJsonDocument::fromJson(json).object()); }

QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(QUELLIX_TEST_DATA "/today/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestTodayRules final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (!zurich.isValid() || !santiago.isValid())
            QSKIP("needs the time zone database (tzdata)");
    }

    void cleanTitle_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("runs and ends") << "  Zahnarzt   anrufen " << "Zahnarzt anrufen";
        QTest::newRow("tab and line break") << "Offerte\tschicken\r\nan Lea" << "Offerte schicken an Lea";
        QTest::newRow("no-break and thin spaces") << QString::fromUtf8("Bahn\u00a0\u202f12:30\u2003ab") << "Bahn 12:30 ab";
        QTest::newRow("line separator") << QString::fromUtf8("a\u2028b\u0085c") << "a b c";
        QTest::newRow("only white space") << QString::fromUtf8(" \t\n\u00a0 ") << "";
        QTest::newRow("nothing else changes") << "ÄRGER, über (alles)!" << "ÄRGER, über (alles)!";
    }
    void cleanTitle()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(TodayData::cleanTitle(input), expected);
        TodayData data;
        const auto added = data.addTask(input, utc("2025-03-12T09:00:00Z"));
        QCOMPARE(added.has_value(), !expected.isEmpty());
        QCOMPARE(data.tasks.size(), expected.isEmpty() ? 0 : 1);
        if (added)
            QCOMPARE(data.tasks.constLast(), *added);
    }

    void togglingAndReminding()
    {
        const QDateTime now = utc("2025-03-12T09:00:00Z");
        TodayData data;
        TaskItem first(QStringLiteral("a"), now);
        TaskItem twin = first;
        twin.title = QStringLiteral("b");
        data.tasks = {first, twin};
        // Two tasks with one id: only the first changes.
        data.remind(first.id, now.addSecs(60));
        QCOMPARE(data.tasks.at(0).remindAt, std::optional<QDateTime>(now.addSecs(60)));
        QVERIFY(!data.tasks.at(1).remindAt);
        data.toggle(first.id, now);
        QCOMPARE(data.tasks.at(0).done, std::optional<QDateTime>(now));
        QVERIFY(!data.tasks.at(0).remindAt);
        QVERIFY(!data.tasks.at(1).done);
        data.toggle(first.id, now);
        QVERIFY(!data.tasks.at(0).done && !data.tasks.at(0).remindAt);
        const TodayData before = data;
        data.toggle(QUuid::createUuid(), now);
        data.remind(QUuid::createUuid(), now);
        QCOMPARE(data, before);
    }

    void due()
    {
        const QDateTime now = utc("2025-03-12T09:00:00Z");
        TodayData data;
        for (const char* title : {"later reminder", "earlier reminder", "done", "exactly now", "none"})
            data.addTask(QLatin1String(title), now);
        data.remind(data.tasks[0].id, now.addSecs(-10));
        data.remind(data.tasks[1].id, now.addSecs(-3600));
        data.remind(data.tasks[2].id, now.addSecs(-60));
        data.tasks[2].done = now;
        data.remind(data.tasks[3].id, now);
        QStringList titles;
        for (const TaskItem& t : data.due(now))
            titles << t.title;
        // List order, not reminder order; a done task never; the instant itself counts.
        QCOMPARE(titles, (QStringList{"later reminder", "earlier reminder", "exactly now"}));
        QCOMPARE(data.due(now.addSecs(-1)).size(), 2);
    }

    void addFocus()
    {
        TodayData data;
        data.addFocus(0, local(zurich, 2025, 3, 12, 9, 0), zurich);
        data.addFocus(-5, local(zurich, 2025, 3, 12, 9, 0), zurich);
        QVERIFY(data.focus.isEmpty());
        data.addFocus(25, local(zurich, 2025, 3, 12, 9, 0), zurich);
        data.addFocus(10, local(zurich, 2025, 3, 12, 23, 59), zurich);
        data.addFocus(5, local(zurich, 2025, 3, 13, 0, 1), zurich);
        QCOMPARE(data.focus.size(), 2);
        QCOMPARE(data.focus.at(0), (FocusEntry{local(zurich, 2025, 3, 12, 0, 0), 35}));
        QCOMPARE(data.focus.at(1), (FocusEntry{local(zurich, 2025, 3, 13, 0, 0), 5}));
        // The day midnight is skipped starts at 01:00.
        data.addFocus(5, local(santiago, 2025, 9, 7, 12, 0), santiago);
        QCOMPARE(data.focus.at(2).day.toTimeZone(santiago).time(), QTime(1, 0));
    }

    void pruneOldDone_data()
    {
        QTest::addColumn<qint64>("doneSecondsAgo");
        QTest::addColumn<bool>("stays");
        QTest::newRow("exactly 604800 s") << qint64(604800) << true;
        QTest::newRow("one second more") << qint64(604801) << false;
        QTest::newRow("done in the future") << qint64(-3600) << true;
    }
    void pruneOldDone()
    {
        QFETCH(qint64, doneSecondsAgo);
        QFETCH(bool, stays);
        const QDateTime now = utc("2025-03-30T12:00:00Z");
        TodayData data;
        data.addTask(QStringLiteral("open and old"), now.addDays(-90));
        data.addTask(QStringLiteral("done"), now.addDays(-30));
        data.tasks[1].done = now.addSecs(-doneSecondsAgo);
        data.pruneOldDone(now);
        QCOMPARE(data.tasks.size(), stays ? 2 : 1);
        QCOMPARE(data.tasks.at(0).title, QStringLiteral("open and old"));
    }

    void storedForm()
    {
        // Written as the data file is: sorted keys, upper-case ids, whole
        // seconds with Z, optional keys only when set.
        TodayData data;
        TaskItem open(QStringLiteral("Zahnarzt anrufen"), utc("2025-03-12T08:00:00Z"));
        open.id = QUuid::fromString(QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301"));
        open.remindAt = QDateTime::fromMSecsSinceEpoch(utc("2025-03-12T17:00:00Z").toMSecsSinceEpoch() + 750, QTimeZone::utc());
        TaskItem done(QStringLiteral("Offerte"), utc("2025-03-11T08:00:00Z"));
        done.id = QUuid::fromString(QStringLiteral("6ba7b810-9dad-11d1-80b4-00c04fd430c8"));
        done.done = utc("2025-03-11T10:30:00Z");
        done.notionPageID = QStringLiteral("page-1");
        data.tasks = {open, done};
        data.note = QStringLiteral("  Notiz\nmit Zeilen ");
        data.focus = {FocusEntry{utc("2025-03-10T23:00:00Z"), 25}};
        data.cards = {TodayData::Card::events, TodayData::Card::tasks, TodayData::Card::focus, TodayData::Card::note};
        data.hiddenCards = {TodayData::Card::note, TodayData::Card::focus};
        data.focusMinutes = 30;
        const QByteArray bytes = jsonFileBytes(data.toJson());
        if (qEnvironmentVariableIntValue("QUELLIX_UPDATE_REFERENCE") == 1) {
            QFile out(QStringLiteral(QUELLIX_TEST_DATA "/today/stored.json"));
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        }
        QCOMPARE(QString::fromUtf8(bytes), QString::fromUtf8(fixture("stored.json")));

        // Read back: equal but for the fraction of a second.
        const auto back = decode(bytes);
        QVERIFY(back);
        QVERIFY(*back != data);
        TodayData truncated = data;
        truncated.tasks[0].remindAt = utc("2025-03-12T17:00:00Z");
        QCOMPARE(*back, truncated);
    }

    void decoder_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("reads");
        const QByteArray task = R"({"id":"3f2504e0-4f89-11d3-9a0c-0305e82c3301","title":"a","created":"2025-03-12T08:00:00Z"})";
        const auto doc = [](const QByteArray& tasks, const QByteArray& rest = R"("cards":["tasks","focus","note","events"],"hiddenCards":[],"focusMinutes":25)") -> QByteArray {
            return QByteArray(R"({"tasks":)") + tasks + R"(,"note":"","focus":[],)" + rest + "}";
        };
        QTest::newRow("lower-case id, optional keys absent") << doc("[" + task + "]") << true;
        QTest::newRow("optional keys null") << doc(R"([{"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","title":"a","created":"2025-03-12T08:00:00Z","done":null,"remindAt":null,"notionPageID":null}])") << true;
        QTest::newRow("unknown keys ignored") << doc("[]", R"("cards":[],"hiddenCards":["note","note"],"focusMinutes":25,"extra":1)") << true;
        QTest::newRow("no hiddenCards") << doc("[]", R"("cards":["tasks"],"focusMinutes":25)") << false;
        QTest::newRow("unknown card") << doc("[]", R"("cards":["tasks","weather"],"hiddenCards":[],"focusMinutes":25)") << false;
        QTest::newRow("unknown hidden card") << doc("[]", R"("cards":[],"hiddenCards":["Tasks"],"focusMinutes":25)") << false;
        QTest::newRow("minutes as text") << doc("[]", R"("cards":[],"hiddenCards":[],"focusMinutes":"25")") << false;
        QTest::newRow("minutes beyond any integer") << doc("[]", R"("cards":[],"hiddenCards":[],"focusMinutes":1e300)") << false;
        QTest::newRow("fractional minutes") << doc("[]", R"("cards":[],"hiddenCards":[],"focusMinutes":2.5)") << false;
        QTest::newRow("id in braces") << doc(R"([{"id":"{3f2504e0-4f89-11d3-9a0c-0305e82c3301}","title":"a","created":"2025-03-12T08:00:00Z"}])") << false;
        QTest::newRow("id without dashes") << doc(R"([{"id":"3f2504e04f8911d39a0c0305e82c33010000","title":"a","created":"2025-03-12T08:00:00Z"}])") << false;
        QTest::newRow("task without created") << doc(R"([{"id":"3f2504e0-4f89-11d3-9a0c-0305e82c3301","title":"a"}])") << false;
        QTest::newRow("date without zone") << doc(R"([{"id":"3f2504e0-4f89-11d3-9a0c-0305e82c3301","title":"a","created":"2025-03-12T08:00:00"}])") << false;
        QTest::newRow("done of the wrong type") << doc(R"([{"id":"3f2504e0-4f89-11d3-9a0c-0305e82c3301","title":"a","created":"2025-03-12T08:00:00Z","done":true}])") << false;
        QTest::newRow("focus entry without minutes") << QByteArray(R"({"tasks":[],"note":"","focus":[{"day":"2025-03-12T00:00:00Z"}],"cards":[],"hiddenCards":[],"focusMinutes":25})") << false;
        QTest::newRow("array at the top") << QByteArray("[]") << false;
    }
    void decoder()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, reads);
        const auto doc = QJsonDocument::fromJson(json);
        QCOMPARE(TodayData::fromJson(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array())).has_value(), reads);
    }

    void freshRecord()
    {
        const TodayData fresh;
        QVERIFY(fresh.tasks.isEmpty() && fresh.note.isEmpty() && fresh.focus.isEmpty() && fresh.hiddenCards.isEmpty());
        QCOMPARE(fresh.cards, TodayData::Card::allCases());
        QCOMPARE(fresh.focusMinutes, 25);
        QStringList titles;
        for (TodayData::Card card : TodayData::Card::allCases())
            titles << card.title();
        QCOMPARE(titles, (QStringList{"Aufgaben", "Fokus", "Notiz", "Termine"}));
    }

    void insights()
    {
        const QDateTime now = local(zurich, 2025, 3, 31, 10, 0);
        QList<DayInsight> empty = Insights::lastSevenDays(TodayData(), now, zurich);
        QCOMPARE(empty.size(), 7);
        // Across the change of 30 March every day still starts at midnight.
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(empty.at(i).day, local(zurich, 2025, 3, 25 + i, 0, 0));
            QCOMPARE(empty.at(i).done + empty.at(i).focusMinutes + empty.at(i).added, 0);
        }

        TodayData data;
        const auto doneAt = [&data](const QDateTime& created, const QDateTime& done) {
            TaskItem t(QStringLiteral("t"), created);
            t.done = done;
            data.tasks << t;
        };
        doneAt(local(zurich, 2025, 3, 30, 9, 0), local(zurich, 2025, 3, 30, 23, 59));
        doneAt(local(zurich, 2025, 3, 30, 9, 0), local(zurich, 2025, 3, 31, 0, 0));
        doneAt(local(zurich, 2025, 3, 31, 9, 0), local(zurich, 2025, 3, 31, 22, 0)); // later today: a clock set back
        doneAt(local(zurich, 2025, 3, 20, 9, 0), local(zurich, 2025, 3, 23, 9, 0));  // eight days ago
        doneAt(local(zurich, 2025, 3, 31, 9, 0), local(zurich, 2025, 4, 1, 9, 0));   // tomorrow
        data.addTask(QStringLiteral("open"), local(zurich, 2025, 3, 31, 8, 0));
        // Two entries of one day, recorded in two zones.
        data.focus = {FocusEntry{local(zurich, 2025, 3, 29, 0, 0), 90}, FocusEntry{local(zurich, 2025, 3, 29, 0, 30), 15}};
        const QList<DayInsight> days = Insights::lastSevenDays(data, now, zurich);
        QCOMPARE(days.at(5).done, 1);
        QCOMPARE(days.at(6).done, 2);
        QCOMPARE(days.at(6).added, 3);
        QCOMPARE(days.at(4).focusMinutes, 105);
        qint64 total = 0;
        for (const DayInsight& d : days)
            total += d.done;
        QCOMPARE(total, 3);

        // In Santiago the day midnight is skipped begins at 01:00.
        const QList<DayInsight> chile = Insights::lastSevenDays(TodayData(), local(santiago, 2025, 9, 8, 12, 0), santiago);
        QCOMPARE(chile.at(5).day.toTimeZone(santiago).time(), QTime(1, 0));
        QCOMPARE(chile.at(5).day.toTimeZone(santiago).date(), QDate(2025, 9, 7));
    }

    void presets_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QDateTime>("expected");
        const auto z = [](int m, int d, int h, int min, int s = 0) { return local(zurich, 2025, m, d, h, min, s); };
        const auto c = [](int m, int d, int h, int min) { return local(santiago, 2025, m, d, h, min); };
        QTest::newRow("17:30 this evening") << "Europe/Zurich" << z(3, 12, 17, 30) << "thisEvening" << z(3, 12, 18, 0);
        QTest::newRow("18:00:00 this evening") << "Europe/Zurich" << z(3, 12, 18, 0) << "thisEvening" << z(3, 12, 19, 0);
        QTest::newRow("21:15 this evening") << "Europe/Zurich" << z(3, 12, 21, 15) << "thisEvening" << z(3, 12, 22, 15);
        QTest::newRow("23:50 in 15 minutes") << "Europe/Zurich" << z(3, 12, 23, 50) << "in15Minutes" << z(3, 13, 0, 5);
        QTest::newRow("00:10 tomorrow morning") << "Europe/Zurich" << z(3, 12, 0, 10) << "tomorrowMorning" << z(3, 13, 9, 0);
        QTest::newRow("in an hour") << "Europe/Zurich" << z(3, 12, 10, 0) << "inOneHour" << z(3, 12, 11, 0);
        // 30 March: 02:00 becomes 03:00. Wall times stay, intervals are elapsed seconds.
        QTest::newRow("spring: evening") << "Europe/Zurich" << z(3, 30, 1, 30) << "thisEvening" << z(3, 30, 18, 0);
        QTest::newRow("spring: eve's morning") << "Europe/Zurich" << z(3, 29, 23, 0) << "tomorrowMorning" << z(3, 30, 9, 0);
        QTest::newRow("spring: 15 minutes over the gap") << "Europe/Zurich" << z(3, 30, 1, 50) << "in15Minutes" << z(3, 30, 3, 5);
        QTest::newRow("spring: an hour over the gap") << "Europe/Zurich" << z(3, 30, 1, 30) << "inOneHour" << z(3, 30, 3, 30);
        // 26 October: 03:00 becomes 02:00 again.
        QTest::newRow("autumn: evening") << "Europe/Zurich" << z(10, 26, 1, 0) << "thisEvening" << z(10, 26, 18, 0);
        QTest::newRow("autumn: eve's morning") << "Europe/Zurich" << z(10, 25, 22, 0) << "tomorrowMorning" << z(10, 26, 9, 0);
        QTest::newRow("autumn: an hour over the repeat")
            << "Europe/Zurich" << z(10, 26, 1, 30) << "inOneHour" << QDateTime(utc("2025-10-26T00:30:00Z"));
        // Santiago skips 7 September's midnight and repeats 23:00 on 5 April.
        QTest::newRow("skipped midnight: morning") << "America/Santiago" << c(9, 6, 22, 0) << "tomorrowMorning" << c(9, 7, 9, 0);
        QTest::newRow("skipped midnight: evening") << "America/Santiago" << c(9, 7, 12, 0) << "thisEvening" << c(9, 7, 18, 0);
        QTest::newRow("repeated hour: morning") << "America/Santiago" << c(4, 5, 23, 30) << "tomorrowMorning" << c(4, 6, 9, 0);
    }
    void presets()
    {
        QFETCH(QString, zone);
        QFETCH(QDateTime, from);
        QFETCH(QString, preset);
        QFETCH(QDateTime, expected);
        const auto p = ReminderPreset::fromRawValue(preset);
        QVERIFY(p);
        const QDateTime got = p->date(from, QTimeZone(zone.toLatin1()));
        QCOMPARE(got.toUTC(), expected.toUTC());
        // A menu offers a preset only where its title holds: the evening's
        // reads 18 Uhr, so past it the menu leaves it out.
        const bool evening = *p == ReminderPreset::thisEvening;
        QCOMPARE(p->offeredAt(from, QTimeZone(zone.toLatin1())), !evening || got.toTimeZone(QTimeZone(zone.toLatin1())).time() == QTime(18, 0));
    }

    void presetCatalogue()
    {
        QStringList titles;
        for (ReminderPreset p : ReminderPreset::allCases())
            titles << p.id() + QLatin1Char('=') + p.title();
        QCOMPARE(titles, (QStringList{QString::fromUtf8("in15Minutes=In 15 Minuten"), QString::fromUtf8("inOneHour=In einer Stunde"),
                                      QString::fromUtf8("thisEvening=Heute Abend (18 Uhr)"),
                                      QString::fromUtf8("tomorrowMorning=Morgen früh (9 Uhr)")}));
        QVERIFY(!ReminderPreset::fromRawValue(QStringLiteral("tonight")));
        QVERIFY(!ReminderPreset::fromRawValue(QStringLiteral("InOneHour")));
    }

    void wallClock_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QDateTime>("expected");
        // Inside a gap: the gap's end, not the time shifted by the gap's width.
        QTest::newRow("Zurich 02:30 skipped") << "Europe/Zurich" << QDate(2025, 3, 30) << QTime(2, 30)
                                              << utc("2025-03-30T01:00:00Z");
        QTest::newRow("Santiago midnight skipped") << "America/Santiago" << QDate(2025, 9, 7) << QTime(0, 0)
                                                   << utc("2025-09-07T04:00:00Z");
        QTest::newRow("Santiago 00:40 skipped") << "America/Santiago" << QDate(2025, 9, 7) << QTime(0, 40)
                                                << utc("2025-09-07T04:00:00Z");
        // Twice: the first of the two.
        QTest::newRow("Zurich 02:30 repeated") << "Europe/Zurich" << QDate(2025, 10, 26) << QTime(2, 30)
                                               << utc("2025-10-26T00:30:00Z");
        QTest::newRow("Santiago 23:30 repeated") << "America/Santiago" << QDate(2025, 4, 5) << QTime(23, 30)
                                                 << utc("2025-04-06T02:30:00Z");
        QTest::newRow("ordinary") << "Europe/Zurich" << QDate(2025, 3, 30) << QTime(18, 0) << utc("2025-03-30T16:00:00Z");
    }
    void wallClock()
    {
        QFETCH(QString, zone);
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(QDateTime, expected);
        QCOMPARE(WallClock::at(date, time, QTimeZone(zone.toLatin1())).toUTC(), expected.toUTC());
    }
};

QTEST_GUILESS_MAIN(TestTodayRules)
#include "tst_today_rules.moc"
