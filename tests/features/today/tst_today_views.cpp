// The Today page and its cards as they draw the store, and the pane "Heute".

#include "core/defaults.h"
#include "core/json_file.h"
#include "core/prefs.h"
#include "features/calendar/calendar_service.h"
#include "features/systemtools/focus_mode.h"
#include "features/today/today_settings.h"
#include "features/today/today_store.h"
#include "features/today/views/customize_today.h"
#include "features/today/views/events_card.h"
#include "features/today/views/focus_card.h"
#include "features/today/views/insights_chart.h"
#include "features/today/views/minutes_stepper.h"
#include "features/today/views/note_card.h"
#include "features/today/views/tasks_card.h"
#include "features/today/views/today_view.h"
#include "ui/island_icon_button.h"
#include "ui/island_surface_host.h"
#include "support/patience.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

const QTimeZone zurich("Europe/Zurich");

QDateTime at(int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2025, 3, day), QTime(hour, minute, second), zurich);
}

QStringList menuTexts(QMenu* menu)
{
    QStringList out;
    for (QAction* action : menu->actions()) {
        if (action->isVisible())
            out << (action->isSeparator() ? QStringLiteral("—") : action->text());
    }
    return out;
}

QString labelText(QWidget* root, const char* name)
{
    auto* label = root->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QString();
}

} // namespace

/// A desktop whose answers come late, as the system controls' probes do.
class LateFocusSwitches final : public QObject, public FocusSwitches {
    Q_OBJECT
public:
    QSet<int> can;
    bool canApply(Rule rule) const override { return can.contains(int(rule)); }
    void watch(QObject* context, std::function<void()> changed) const override
    {
        connect(this, &LateFocusSwitches::answered, context, std::move(changed));
    }
Q_SIGNALS:
    void answered() const;
};

class TestTodayViews final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QDateTime m_now;
    std::unique_ptr<TodayStore> m_store;

    void freshStore()
    {
        m_store = TodayStore::makeForTesting(m_dir.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces)),
                                             [this] { return m_now; }, [] { return zurich; });
    }
    std::optional<TaskItem> task(const QString& title) const
    {
        for (const TaskItem& t : m_store->data().tasks) {
            if (t.title == title)
                return t;
        }
        return std::nullopt;
    }
    void keep(QWidget& widget, const QString& name)
    {
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QTest::qWait(50);
        const QImage shot = widget.grab().toImage();
        const QString reference = QStringLiteral(QUELLIX_TEST_DATA "/today/") + name;
        if (qEnvironmentVariableIntValue("QUELLIX_UPDATE_REFERENCE") == 1) {
            QVERIFY(shot.save(reference));
            qInfo() << "wrote" << reference;
        }
        // The pictures are for people to look at; the test keeps them drawable.
        QVERIFY(!shot.isNull());
    }
    /// A week with something in it, for the pictures, written as the file
    /// the store then loads.
    void sampleWeek()
    {
        m_now = at(12, 10, 0);
        TodayData week;
        const auto add = [&week](const QString& title, const QDateTime& created, std::optional<QDateTime> done) {
            TaskItem t(title, created);
            t.done = done;
            week.tasks << t;
            return t;
        };
        add(QStringLiteral("Steuererklärung abschicken"), at(11, 8, 0), {});
        TaskItem dentist = add(QStringLiteral("Zahnarzt anrufen"), at(12, 8, 0), {});
        week.tasks.last().remindAt = at(12, 18, 0);
        add(QStringLiteral("Einkaufsliste für Samstag"), at(12, 8, 5), at(12, 9, 40));
        const int minutes[] = {45, 20, 75, 0, 50, 90};
        const int done[] = {2, 1, 3, 0, 1, 2};
        for (int back = 6; back >= 1; --back) {
            const QDateTime day = at(12 - back, 0, 0);
            if (minutes[6 - back] > 0)
                week.focus << FocusEntry{day, minutes[6 - back]};
            for (int i = 0; i < done[6 - back]; ++i)
                add(QStringLiteral("Erledigt %1").arg(i), day.addSecs(8 * 3600), day.addSecs(9 * 3600 + i * 600));
        }
        week.focus << FocusEntry{at(12, 0, 0), 25};
        week.note = QStringLiteral("Anna zurückrufen wegen Offerte.\nBis Freitag: Folien.");
        const QString path = m_dir.filePath(QStringLiteral("week.json"));
        QVERIFY(JSONFile<TodayData>(path).save(week));
        m_store = TodayStore::makeForTesting(path, [this] { return m_now; }, [] { return zurich; });
    }

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Switzerland));
        QVERIFY(m_dir.isValid());
    }

    void init()
    {
        m_now = at(12, 10, 0);
        freshStore();
        CalendarService::shared().setAccess(CalendarService::Access::notDetermined);
        CalendarService::shared().setToday({});
    }

    void tasksCardListsOpenThenDoneToday()
    {
        TasksCard card(*m_store);
        QVERIFY(card.findChild<QLabel*>(QStringLiteral("emptyHint")));
        QCOMPARE(labelText(&card, "emptyHint"), QStringLiteral("Noch nichts. Schreib unten die erste."));

        // Submitting through the field; blanks only add nothing and empty it too.
        card.field()->setText(QStringLiteral("  Zahnarzt   anrufen "));
        QTest::keyClick(card.field(), Qt::Key_Return);
        card.field()->setText(QStringLiteral(" \t "));
        QTest::keyClick(card.field(), Qt::Key_Return);
        QCOMPARE(card.field()->text(), QString());
        QCOMPARE(m_store->data().tasks.size(), 1);
        (void)m_store->addTask(QStringLiteral("Offerte"));
        (void)m_store->addTask(QStringLiteral("Alt"));
        m_store->toggle(*task(QStringLiteral("Zahnarzt anrufen")));
        // Done yesterday: not listed.
        m_now = at(13, 9, 0);
        m_store->toggle(*task(QStringLiteral("Alt")));
        m_now = at(14, 9, 0);
        m_store->setNote(QStringLiteral("redraw"));

        QStringList titles;
        for (QWidget* row : card.rows())
            titles << row->findChild<QLabel*>(QStringLiteral("title"))->accessibleName();
        QCOMPARE(titles, QStringList{QStringLiteral("Offerte")});
        m_store->toggle(*task(QStringLiteral("Zahnarzt anrufen")));
        m_store->toggle(*task(QStringLiteral("Zahnarzt anrufen")));
        titles.clear();
        for (QWidget* row : card.rows())
            titles << row->findChild<QLabel*>(QStringLiteral("title"))->accessibleName();
        QCOMPARE(titles, (QStringList{QStringLiteral("Offerte"), QStringLiteral("Zahnarzt anrufen")}));
        // A done task has no bell, so neither presets nor "Löschen".
        QVERIFY(!TasksCard::reminderMenu(card.rows().at(1)));
    }

    void reminderMenuFollowsTheTask()
    {
        (void)m_store->addTask(QStringLiteral("Offerte"));
        TasksCard card(*m_store);
        QMenu* menu = TasksCard::reminderMenu(card.rows().constFirst());
        QVERIFY(menu);
        const QStringList presets{QStringLiteral("In 15 Minuten"), QStringLiteral("In einer Stunde"),
                                  QStringLiteral("Heute Abend (18 Uhr)"), QStringLiteral("Morgen früh (9 Uhr)")};
        QCOMPARE(menuTexts(menu), (presets + QStringList{QStringLiteral("—"), QStringLiteral("Löschen")}));
        auto* bell = card.rows().constFirst()->findChild<QToolButton*>(QStringLiteral("bell"));
        QCOMPARE(bell->property("symbol").toString(), QStringLiteral("bell"));
        QCOMPARE(bell->accessibleName(), QStringLiteral("Erinnern"));

        menu->actions().at(2)->trigger();
        QCOMPARE(task(QStringLiteral("Offerte"))->remindAt, std::optional<QDateTime>(at(12, 18, 0)));
        menu = TasksCard::reminderMenu(card.rows().constFirst());
        QCOMPARE(menuTexts(menu), (presets + QStringList{QStringLiteral("Erinnerung entfernen"), QStringLiteral("—"),
                                                         QStringLiteral("Löschen")}));
        bell = card.rows().constFirst()->findChild<QToolButton*>(QStringLiteral("bell"));
        QCOMPARE(bell->property("symbol").toString(), QStringLiteral("bell.fill"));
        QCOMPARE(bell->accessibleName(), QStringLiteral("Erinnerung Mi., 18:00"));

        // Another preset replaces it; the removal item clears it.
        menu->actions().at(3)->trigger();
        QCOMPARE(task(QStringLiteral("Offerte"))->remindAt, std::optional<QDateTime>(at(13, 9, 0)));
        TasksCard::reminderMenu(card.rows().constFirst())->actions().at(4)->trigger();
        QVERIFY(!task(QStringLiteral("Offerte"))->remindAt);
        TasksCard::reminderMenu(card.rows().constFirst())->actions().constLast()->trigger();
        QVERIFY(m_store->data().tasks.isEmpty());
    }

    /// Past 18:00 the menu does not offer "Heute Abend (18 Uhr)", which would
    /// set an hour later; a menu made earlier checks again when it opens.
    void eveningIsOfferedOnlyBeforeIt()
    {
        (void)m_store->addTask(QStringLiteral("Offerte"));
        TasksCard card(*m_store);
        QMenu* menu = TasksCard::reminderMenu(card.rows().constFirst());
        QVERIFY(menuTexts(menu).contains(QStringLiteral("Heute Abend (18 Uhr)")));
        m_now = at(12, 19, 8);
        Q_EMIT menu->aboutToShow();
        QCOMPARE(menuTexts(menu).mid(0, 3), (QStringList{QStringLiteral("In 15 Minuten"), QStringLiteral("In einer Stunde"),
                                                          QStringLiteral("Morgen früh (9 Uhr)")}));
    }

    void focusCardShowsTheSession()
    {
        FocusCard card(*m_store);
        QCOMPARE(card.countdownText(), QStringLiteral("25:00"));
        QCOMPARE(card.progress(), 0.0);
        QVERIFY(card.stopButton()->isHidden());
        QCOMPARE(card.playButton()->label(), QStringLiteral("Fokus starten"));

        QTest::mouseClick(card.minusButton(), Qt::LeftButton);
        QCOMPARE(card.countdownText(), QStringLiteral("20:00"));
        QTest::mouseClick(card.playButton(), Qt::LeftButton);
        QCOMPARE(card.playButton()->symbol(), QStringLiteral("pause.fill"));
        QCOMPARE(card.playButton()->label(), QStringLiteral("Pause"));
        QVERIFY(!card.stopButton()->isHidden());
        // Rounded up to the second: 0.2 s in still shows the whole length.
        m_now = m_now.addMSecs(200);
        card.refresh();
        QCOMPARE(card.countdownText(), QStringLiteral("20:00"));
        m_now = m_now.addSecs(10 * 60);
        card.refresh();
        QCOMPARE(card.countdownText(), QStringLiteral("10:00"));
        QCOMPARE(qRound(card.progress() * 100), 50);

        // Paused, the plus lengthens the rest and the plan alike.
        QTest::mouseClick(card.playButton(), Qt::LeftButton);
        QCOMPARE(card.playButton()->symbol(), QStringLiteral("play.fill"));
        QTest::mouseClick(card.plusButton(), Qt::LeftButton);
        QCOMPARE(card.countdownText(), QStringLiteral("15:00"));
        QCOMPARE(qRound(card.progress() * 100), 40);
        QTest::mouseClick(card.stopButton(), Qt::LeftButton);
        QVERIFY(card.stopButton()->isHidden());
        QCOMPARE(card.countdownText(), QStringLiteral("20:00"));

        m_store->setFocusMinutes(60);
        QCOMPARE(card.countdownText(), QStringLiteral("1:00:00"));
    }

    void noteCardTakesANoteSetElsewhere()
    {
        m_store->setNote(QStringLiteral("erste Zeile"));
        NoteCard card(*m_store);
        card.show();
        QCOMPARE(card.editor()->toPlainText(), QStringLiteral("erste Zeile"));
        // Set elsewhere (the quick-note tile) while nobody types here: the
        // card shows it, and the next edit builds on it instead of undoing it.
        m_store->setNote(QStringLiteral("vom Schnellnotiz-Kachel"));
        QCOMPARE(card.editor()->toPlainText(), QStringLiteral("vom Schnellnotiz-Kachel"));
        card.editor()->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&card));
        card.editor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(card.editor(), QStringLiteral("!  "));
        QCOMPARE(m_store->data().note, QStringLiteral("vom Schnellnotiz-Kachel!  "));
        // Typing is never interrupted by what the store echoes back.
        QCOMPARE(card.editor()->toPlainText(), QStringLiteral("vom Schnellnotiz-Kachel!  "));
    }

    void eventsCardForms()
    {
        QList<QUrl> opened;
        EventsCard card(CalendarService::shared(), [&opened](const QUrl& url) { opened << url; });
        QCOMPARE(labelText(&card, "noCalendar"), QStringLiteral("Kein Kalender gefunden. Richte Evolution oder Online-Konten ein."));
        QVERIFY(card.findChildren<QAbstractButton*>().isEmpty());

        CalendarService::shared().setAccess(CalendarService::Access::fullAccess);
        QTRY_COMPARE_WITH_TIMEOUT(labelText(&card, "nothingPlanned"), QStringLiteral("Heute nichts geplant"), patience);

        CalendarService::Event allDay{QStringLiteral("a"), QStringLiteral("Ferien"), at(12, 0, 0), at(13, 0, 0), true, {}, {}};
        CalendarService::Event meeting{QStringLiteral("b"), QStringLiteral("Standup"), at(12, 9, 30), at(12, 9, 45), false,
                                       QColor(Qt::red), CalendarService::Meeting{QStringLiteral("meet"), QUrl("https://meet.example.org/abc")}};
        CalendarService::Event script{QStringLiteral("c"), QStringLiteral("Seltsam"), at(12, 11, 0), at(12, 12, 0), false, {},
                                      CalendarService::Meeting{QStringLiteral("x"), QUrl("file:///etc/passwd")}};
        CalendarService::shared().setToday({allDay, meeting, script});
        QTRY_COMPARE_WITH_TIMEOUT(card.findChildren<QWidget*>(QStringLiteral("event")).size(), 3, patience);
        const auto rows = card.findChildren<QWidget*>(QStringLiteral("event"));
        QCOMPARE(rows.at(0)->findChild<QLabel*>(QStringLiteral("time"))->text(), QStringLiteral("Ganztägig"));
        QCOMPARE(rows.at(1)->findChild<QLabel*>(QStringLiteral("time"))->text(),
                 QLocale().toString(at(12, 9, 30).toLocalTime().time(), QLocale::ShortFormat));
        // Only a web link gets the camera button.
        QVERIFY(!rows.at(0)->findChild<QToolButton*>(QStringLiteral("join")));
        QVERIFY(!rows.at(2)->findChild<QToolButton*>(QStringLiteral("join")));
        auto* join = rows.at(1)->findChild<QToolButton*>(QStringLiteral("join"));
        QVERIFY(join);
        QCOMPARE(join->accessibleName(), QStringLiteral("Beitreten"));
        join->click();
        QCOMPARE(opened, QList<QUrl>{QUrl("https://meet.example.org/abc")});
    }

    void pageFollowsOrderAndHiddenCards()
    {
        TodayView view(*m_store, CalendarService::shared(), true, {});
        QCOMPARE(view.cards().size(), 4);
        QCOMPARE(view.cards().at(0)->objectName(), QStringLiteral("tasksCard"));
        using C = TodayData::Card;
        m_store->setCards({C::events, C::tasks, C::focus, C::note}, {C::tasks, C::focus, C::note});
        QCOMPARE(view.cards().size(), 1);
        QCOMPARE(view.cards().at(0)->objectName(), QStringLiteral("eventsCard"));
        m_store->setCards(m_store->data().cards, {C::tasks, C::focus, C::note, C::events});
        QVERIFY(view.cards().isEmpty());

        // The chart still shows with no card at all.
        QCOMPARE(view.insightsButton()->text(), QStringLiteral("Rückblick: letzte 7 Tage"));
        view.toggleInsights();
        QCOMPARE(view.insightsButton()->text(), QStringLiteral("Rückblick ausblenden"));
        QVERIFY(!view.chart()->isHidden());
        view.toggleInsights();
        QCOMPARE(view.insightsButton()->text(), QStringLiteral("Rückblick: letzte 7 Tage"));
        QTRY_VERIFY_WITH_TIMEOUT(view.chart()->isHidden(), patience);
    }

    void cardsKeepTheirTypingWhenTheRowStays()
    {
        TodayView view(*m_store, CalendarService::shared(), true, {});
        auto* field = view.findChild<QLineEdit*>(QStringLiteral("newTask"));
        field->setText(QStringLiteral("halb getippt"));
        m_store->setNote(QStringLiteral("eine Notiz"));
        m_store->setFocusMinutes(30);
        QCOMPARE(view.findChild<QLineEdit*>(QStringLiteral("newTask"))->text(), QStringLiteral("halb getippt"));
    }

    void popoverWritesOnlyOnSave()
    {
        TodayView view(*m_store, CalendarService::shared(), false, {});
        view.show();
        view.openCustomizing();
        CustomizeToday* popover = view.popover();
        QVERIFY(popover);
        QCOMPARE(popover->width(), CustomizeToday::popoverWidth);
        popover->list()->item(0)->setCheckState(Qt::Unchecked);
        popover->list()->insertItem(0, popover->list()->takeItem(1)); // focus above tasks
        popover->stepper()->plusButton()->click();
        QCOMPARE(popover->stepper()->labelText(), QStringLiteral("Fokusdauer: 30 Minuten"));
        popover->cancelButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!view.popover(), patience);
        QCOMPARE(m_store->data().cards, TodayData().cards);
        QCOMPARE(m_store->data().focusMinutes, 25);

        view.openCustomizing();
        popover = view.popover();
        popover->list()->item(0)->setCheckState(Qt::Unchecked);
        popover->list()->insertItem(0, popover->list()->takeItem(1));
        popover->stepper()->plusButton()->click();
        popover->saveButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!view.popover(), patience);
        using C = TodayData::Card;
        QCOMPARE(m_store->data().cards, (QList<TodayData::Card>{C::focus, C::tasks, C::note, C::events}));
        QCOMPARE(m_store->data().hiddenCards, TodayData::CardSet{C::tasks});
        QCOMPARE(m_store->data().focusMinutes, 30);
        QCOMPARE(view.cards().at(0)->objectName(), QStringLiteral("focusCard"));
    }

    void stepperStopsAtItsBounds()
    {
        MinutesStepper stepper(10);
        QSignalSpy steps(&stepper, &MinutesStepper::stepped);
        stepper.minusButton()->click();
        QCOMPARE(stepper.value(), 5);
        QVERIFY(!stepper.minusButton()->isEnabled());
        stepper.setValue(180);
        QVERIFY(!stepper.plusButton()->isEnabled());
        stepper.setValue(400);
        QCOMPARE(stepper.value(), 180);
        QCOMPARE(steps.size(), 1);
    }

    void paneWritesThrough()
    {
        auto prefsStore = std::make_unique<Defaults>(QStringLiteral("today-pane-test"));
        auto prefs = Prefs::makeForTesting(*prefsStore);
        LateFocusSwitches focus;
        TodaySettings pane(*prefs, *m_store, CalendarService::shared(), focus);
        pane.stepper()->plusButton()->click();
        QCOMPARE(m_store->data().focusMinutes, 30);
        // No focus rule can be applied on this desktop yet: the section says why.
        QVERIFY(!pane.rulesSection()->isHidden());
        QVERIFY(!pane.noRulesNotice()->isHidden());
        for (int i = 0; i < 4; ++i)
            QVERIFY(pane.ruleToggle(i)->isHidden());
        // The desktop answers later: its rule shows, the notice goes.
        focus.can = {int(FocusSwitches::Rule::keepAwake)};
        Q_EMIT focus.answered();
        QVERIFY(pane.noRulesNotice()->isHidden());
        QVERIFY(pane.ruleToggle(0)->isHidden());
        QVERIFY(!pane.ruleToggle(3)->isHidden());
        for (int i = 0; i < 4; ++i)
            pane.cardToggle(i)->setChecked(false);
        QCOMPARE(m_store->data().hiddenCards.size(), 4);
        QCOMPARE(m_store->data().cards, TodayData().cards);
        QCOMPARE(pane.calendarRow()->text(), CalendarService::noCalendarText());
        CalendarService::shared().setAccess(CalendarService::Access::fullAccess);
        QCOMPARE(pane.calendarRow()->text(), QStringLiteral("✓ Kalenderzugriff erlaubt"));
    }

    // Each axis fits its own series: the minutes' a round top just above
    // the highest bar, whatever the tasks; the tasks' a round count, with
    // room above each day's point for its count. One task sits at 1 on the
    // tasks' axis, not at 25 on the minutes'.
    void chartAxisFitsTheData_data()
    {
        QTest::addColumn<qint64>("focusMinutes");
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<qint64>("tasks");
        QTest::newRow("an empty week") << qint64(0) << qint64(0) << qint64(10) << qint64(2);
        QTest::newRow("one task") << qint64(0) << qint64(1) << qint64(10) << qint64(2);
        QTest::newRow("one task with its minutes") << qint64(25) << qint64(1) << qint64(40) << qint64(2);
        QTest::newRow("focus alone") << qint64(25) << qint64(0) << qint64(40) << qint64(2);
        QTest::newRow("focus to the round hundred") << qint64(100) << qint64(0) << qint64(100) << qint64(2);
        QTest::newRow("four tasks") << qint64(30) << qint64(4) << qint64(40) << qint64(8);
        QTest::newRow("a busy day") << qint64(45) << qint64(13) << qint64(50) << qint64(20);
        QTest::newRow("a long day of focus") << qint64(610) << qint64(2) << qint64(1000) << qint64(4);
    }
    void chartAxisFitsTheData()
    {
        QFETCH(qint64, focusMinutes);
        QFETCH(qint64, done);
        QFETCH(qint64, minutes);
        QFETCH(qint64, tasks);
        constexpr double room = 0.3;
        QList<DayInsight> week(7);
        week[2].focusMinutes = focusMinutes;
        week[5].focusMinutes = focusMinutes;
        week[5].done = done;
        QCOMPARE(InsightsChart::minutesTop(week), minutes);
        QCOMPARE(InsightsChart::tasksTop(week, room), tasks);
        QVERIFY(double(done) <= tasks * (1 - room));
        // The middle marks are whole numbers.
        QCOMPARE(minutes % 2, 0);
        QCOMPARE(tasks % 2, 0);
    }

    void pictures()
    {
        sampleWeek();
        CalendarService::shared().setAccess(CalendarService::Access::fullAccess);
        CalendarService::shared().setToday(
            {{QStringLiteral("a"), QStringLiteral("Ferienbeginn"), at(12, 0, 0), at(13, 0, 0), true, {}, {}},
             {QStringLiteral("b"), QStringLiteral("Standup"), at(12, 9, 30), at(12, 9, 45), false, QColor(0xFF, 0x9F, 0x0A),
              CalendarService::Meeting{QStringLiteral("meet"), QUrl("https://meet.example.org/abc")}},
             {QStringLiteral("c"), QStringLiteral("Mittagessen mit Lea"), at(12, 12, 0), at(12, 13, 0), false, {}, {}}});
        m_store->startFocus();
        m_now = m_now.addSecs(7 * 60 + 12);

        // The island page: on the island's black, as the panel draws it.
        {
            IslandSurfaceHost island(new TodayView(*m_store, CalendarService::shared(), true, [](const QUrl&) {}), 8);
            island.resize(648, island.sizeHint().height());
            keep(island, QStringLiteral("island_today_page.png"));
        }
        {
            auto* view = new TodayView(*m_store, CalendarService::shared(), false, [](const QUrl&) {});
            IslandSurfaceHost window(view, 20);
            view->toggleInsights();
            QTest::qWait(300);
            window.resize(window.sizeHint());
            keep(window, QStringLiteral("window_with_insights.png"));

            view->openCustomizing();
            QVERIFY(view->popover());
            keep(*view->popover(), QStringLiteral("customize_popover.png"));
            view->popover()->close();
        }
        {
            auto prefsStore = std::make_unique<Defaults>(QStringLiteral("today-pane-shot"));
            auto prefs = Prefs::makeForTesting(*prefsStore);
            TodaySettings pane(*prefs, *m_store, CalendarService::shared(), FocusMode::shared());
            pane.resize(520, pane.sizeHint().height());
            keep(pane, QStringLiteral("today_pane.png"));
        }
    }
};

QTEST_MAIN(TestTodayViews)
#include "tst_today_views.moc"
