// The reminders tile and its service over a stand-in task store: the order
// and cap of the list, ticking off (saved, failed, a task gone meanwhile),
// the due labels, and the tile's faces.
#include "features/calendar/reminders_service.h"
#include "features/calendar/views/reminders_tile.h"
#include "features/island/tiles/tile_buttons.h"
#include "platform/calendar_store.h"
#include "support/patience.h"

#include <QLabel>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

const QDateTime now(QDate(2030, 5, 6), QTime(9, 30));

/// Answers from its lists at once; completions fail while `refuse` is set.
class FakeTasks final : public CalendarStore {
public:
    QList<CalendarTask> open;
    QString error;
    bool refuse = false;
    QStringList completed;

    void calendars(Reply<QList<CalendarSource>> reply) override { reply({}, error); }
    void events(const std::optional<QStringList>&, const QDateTime&, const QDateTime&,
                Reply<QList<CalendarItem>> reply) override
    {
        reply({}, error);
    }
    void addEvent(const QString&, const QDateTime&, const QDateTime&, bool, Done done) override { done(error); }
    /// While set, answers wait in `held` (with the list as it was when asked)
    /// until the test gives them, in any order.
    bool hold = false;
    QList<std::function<void()>> held;

    void tasks(Reply<QList<CalendarTask>> reply) override
    {
        const QList<CalendarTask> now = error.isEmpty() ? open : QList<CalendarTask>();
        if (hold)
            held.append([reply, now, e = error] { reply(now, e); });
        else
            reply(now, error);
    }
    void completeTask(const QString& list, const QString& uid, Done done) override
    {
        if (refuse)
            return done(QStringLiteral("Der Eintrag liess sich nicht speichern."));
        completed << list + u'/' + uid;
        open.erase(std::remove_if(open.begin(), open.end(), [&](const CalendarTask& t) { return t.uid == uid; }),
                   open.end());
        done({});
        Q_EMIT changed();
    }
};

CalendarTask task(const char* uid, std::optional<QDateTime> due = std::nullopt)
{
    return CalendarTask{QStringLiteral("privat"), QLatin1String(uid), QStringLiteral("Aufgabe ") + QLatin1String(uid), due};
}

QStringList uids(const QList<RemindersService::Item>& items)
{
    QStringList out;
    for (const auto& i : items)
        out << i.id.section(u'\n', 1);
    return out;
}

QStringList shownLabels(QWidget& tile, const char* name)
{
    QStringList out;
    for (QLabel* label : tile.findChildren<QLabel*>(QLatin1String(name)))
        if (label->isVisibleTo(&tile))
            out << label->text();
    return out;
}

} // namespace

class TestReminders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Switzerland)); }

    void overdueFirstThenByDueUndatedLastAtMostFive()
    {
        FakeTasks store;
        store.open = {task("a"), task("b", now.addDays(3)), task("c", now.addSecs(-60)), task("d", now.addSecs(600)),
                      task("e"), task("f", now.addDays(-2)), task("g", now.addDays(3))};
        RemindersService service(&store);
        service.start();
        QVERIFY(!service.hasAccess()); // nothing asked before a tile shows the list
        service.shown();
        QVERIFY(service.hasAccess());
        QCOMPARE(uids(service.items()), (QStringList{"f", "c", "d", "b", "g"}));
        service.stop();
        QVERIFY(!service.running());
    }

    void tickingOff()
    {
        FakeTasks store;
        store.open = {task("a", now), task("b", now.addDays(1))};
        RemindersService service(&store);
        service.reload();
        service.complete(service.items().at(0));
        QCOMPARE(store.completed, (QStringList{"privat/a"}));
        QCOMPARE(uids(service.items()), (QStringList{"b"}));
        QVERIFY(!service.failed());

        // A task the list no longer has, and a save that fails.
        service.complete(RemindersService::Item{QStringLiteral("privat\nz"), QStringLiteral("weg"), {}, {}});
        QCOMPARE(store.completed.size(), 1);
        store.refuse = true;
        service.complete(service.items().at(0));
        QVERIFY(service.failed());
        QCOMPARE(uids(service.items()), (QStringList{"b"}));
    }

    void lateAnswersNeverBringBackATickedTask()
    {
        FakeTasks store;
        store.open = {task("a", now), task("b", now.addDays(1))};
        RemindersService service(&store);
        service.reload();
        // Two reloads in flight, both asked while "a" was still open; "a" is
        // ticked off meanwhile.
        store.hold = true;
        service.reload();
        service.reload();
        service.complete(service.items().at(0));
        QCOMPARE(uids(service.items()), (QStringList{"b"}));
        // The newer answer first, then the older one late: neither lists "a".
        store.held.at(1)();
        QCOMPARE(uids(service.items()), (QStringList{"b"}));
        store.held.at(0)();
        QCOMPARE(uids(service.items()), (QStringList{"b"}));
        // A reload asked after the tick reads the store as it is.
        store.hold = false;
        store.open.append(task("c"));
        service.reload();
        QCOMPARE(uids(service.items()), (QStringList{"b", "c"}));
    }

    void reloadsWhileRunningOnlyOnChanges()
    {
        FakeTasks store;
        RemindersService service(&store);
        service.start();
        service.shown();
        QVERIFY(service.items().isEmpty());
        store.open = {task("a")};
        Q_EMIT store.changed();
        QCOMPARE(uids(service.items()), (QStringList{"a"}));
        service.stop();
        store.open.clear();
        Q_EMIT store.changed();
        QCOMPARE(uids(service.items()), (QStringList{"a"}));
    }

    // No poll: one timer for the moment a due text changes, and views hear of it.
    void theViewsAreToldWhenADueTextChanges()
    {
        using Item = RemindersService::Item;
        const QList<Item> items{{"a", "a", std::nullopt, "l"}, {"b", "b", now.addSecs(1800), "l"},
                                {"c", "c", now.addSecs(-60), "l"}, {"d", "d", now.addDays(1), "l"}};
        const QDateTime midnight(now.date().addDays(1), QTime(0, 0));
        QCOMPARE(RemindersService::nextChange(items, now), now.addSecs(1800));
        QCOMPARE(RemindersService::nextChange(items, now.addSecs(1800)), midnight);
        QCOMPARE(RemindersService::nextChange(items, midnight), now.addDays(1));
        QVERIFY(!RemindersService::nextChange(items.mid(0, 1), now).isValid());

        FakeTasks store;
        const QDateTime soon = QDateTime::currentDateTime().addMSecs(300);
        store.open = {task("a"), task("b", soon)};
        RemindersService service(&store);
        service.start();
        QVERIFY(!service.nextChange().isValid());
        service.shown();
        QCOMPARE(service.nextChange(), soon);
        QSignalSpy changed(&service, &RemindersService::changed);
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, patience);
        QVERIFY(service.nextChange() > soon);
        service.stop();
        QVERIFY(!service.nextChange().isValid());
        // Without a dated task nothing waits.
        store.open = {task("a")};
        service.start();
        service.reload();
        QVERIFY(!service.nextChange().isValid());
    }

    void dueText_data()
    {
        QTest::addColumn<QDateTime>("due");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QDateTime() << QStringLiteral("irgendwann");
        QTest::newRow("a minute ago") << now.addSecs(-60) << QStringLiteral("überfällig");
        QTest::newRow("yesterday") << now.addDays(-1) << QStringLiteral("überfällig");
        QTest::newRow("now") << now << QStringLiteral("09:30");
        QTest::newRow("tonight") << QDateTime(now.date(), QTime(23, 59)) << QStringLiteral("23:59");
        QTest::newRow("tomorrow at midnight") << QDateTime(now.date().addDays(1), QTime(0, 0)) << QStringLiteral("morgen");
        QTest::newRow("later") << QDateTime(QDate(2030, 5, 9), QTime(8, 0)) << QStringLiteral("9. Mai 2030");
    }
    void dueText()
    {
        QFETCH(QDateTime, due);
        QFETCH(QString, text);
        QCOMPARE(RemindersService::dueText(due.isValid() ? std::optional(due) : std::nullopt, now), text);
    }

    void tileFaces()
    {
        FakeTasks store;
        store.error = CalendarStore::noCalendarText();
        RemindersService service(&store);
        RemindersTile tile(service, [] { return now; });
        tile.show();
        service.reload();
        QVERIFY(shownLabels(tile, "").join(u' ').contains(QStringLiteral("Keine Aufgabenliste gefunden")));
        QVERIFY(tile.findChildren<TileTextButton*>().isEmpty());

        store.error.clear();
        service.reload();
        QVERIFY(shownLabels(tile, "").contains(QStringLiteral("Nichts fällig")));

        store.open = {task("a", now.addDays(-1)), task("b", now.addSecs(3600)), task("c"), task("d"), task("e")};
        service.reload();
        const QList<TileTextButton*> rows = tile.findChildren<TileTextButton*>();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0)->accessibleName(), QStringLiteral("Aufgabe a erledigen"));
        QTRY_COMPARE_WITH_TIMEOUT(shownLabels(tile, "due"), (QStringList{"überfällig", "10:30", "irgendwann"}), patience);
        QCOMPARE(shownLabels(tile, "footer"), (QStringList{"+2 weitere in Erinnerungen"}));

        // A click ticks the first off; the next one moves up.
        QTest::mouseClick(rows.at(0), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(store.completed, (QStringList{"privat/a"}), patience);
        QTRY_COMPARE_WITH_TIMEOUT(shownLabels(tile, "due").value(0), QStringLiteral("10:30"), patience);
        QTRY_COMPARE_WITH_TIMEOUT(shownLabels(tile, "footer"), (QStringList{"+1 weitere in Erinnerungen"}), patience);

        store.open = {task("b")};
        service.reload();
        store.refuse = true;
        QTest::mouseClick(tile.findChildren<TileTextButton*>().at(0), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shownLabels(tile, "footer"), (QStringList{"Konnte nicht sichern"}), patience);
    }
};

QTEST_MAIN(TestReminders)
#include "tst_reminders.moc"
