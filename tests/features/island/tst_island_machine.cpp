#include "fake_island_world.h"

#include "features/island/rules/island_content.h"

#include <QTest>

#include <memory>

using Page = IslandModel::Page;
using Event = IslandMachine::Event;

namespace {
const QPointF onTopEdge(720, 900);
const QPointF inNotch(720, 890);
const QPointF farAway(100, 100);
const QPointF insideOpen(720, 800);
} // namespace

class TstIslandMachine final : public QObject {
    Q_OBJECT
private:
    FakeIslandWorld world;
    FakeClock clock;
    std::unique_ptr<IslandModel> model;
    std::unique_ptr<IslandMachine> machine;

    void move(const QPointF& p, bool global = true)
    {
        world.pointer = p;
        machine->handle(Event::moved, global);
    }
    void click(const QPointF& p, bool global = true)
    {
        world.pointer = p;
        machine->handle(Event::leftDown, global);
        machine->handle(Event::leftUp, global);
    }
    void openByHover()
    {
        move(onTopEdge);
        clock.advance(200);
        QVERIFY(model->isOpen());
    }

private Q_SLOTS:
    void init()
    {
        world.reset();
        clock = FakeClock();
        model = std::make_unique<IslandModel>();
        // Every feature on: all nine pages are reachable.
        model->featureOn = [](Page) { return true; };
        machine = std::make_unique<IslandMachine>(*model, clock, world.host(), world.parts());
        machine->start();
    }

    void startPlacesPanelAndPassesThrough()
    {
        QCOMPARE(world.panelFrame, QRectF(348, 380, 744, 520));
        QCOMPARE(model->notchSize(), QSizeF(168, 24));
        QVERIFY(!model->hasNotch());
        // At rest nothing grows beyond the pill: the machine asks for no input
        // area of its own (the drawn pill itself takes its clicks).
        QVERIFY(world.inputRegion.isEmpty());
        move(inNotch);
        QVERIFY(model->near());
        QCOMPARE(world.inputRegion, QRectF(720 - 104, 900 - 32, 208, 33));
    }

    void hover_data()
    {
        QTest::addColumn<int>("dwell");
        QTest::addColumn<bool>("hoverOn");
        QTest::addColumn<bool>("menu");
        QTest::addColumn<bool>("button");
        QTest::addColumn<bool>("opens");
        QTest::newRow("0.19 s") << 190 << true << false << false << false;
        QTest::newRow("0.2 s") << 200 << true << false << false << true;
        QTest::newRow("hover off") << 400 << false << false << false << false;
        QTest::newRow("menu open") << 400 << true << true << false << false;
        QTest::newRow("button held") << 400 << true << false << true << false;
    }

    void hover()
    {
        QFETCH(int, dwell);
        QFETCH(bool, hoverOn);
        QFETCH(bool, menu);
        QFETCH(bool, button);
        QFETCH(bool, opens);
        world.flags[QStringLiteral("hoverOff")] = !hoverOn;
        world.menu = menu;
        world.button = button;
        model->setPage(Page::tools);
        move(onTopEdge);
        // Further moves on the edge do not restart the dwell.
        clock.advance(100);
        move(onTopEdge + QPointF(10, 0));
        clock.advance(dwell - 100);
        if (dwell < 200) {
            move(farAway);
            clock.advance(500);
        }
        QCOMPARE(model->isOpen(), opens);
        QCOMPARE(world.key, false);
        QCOMPARE(model->page(), Page::tools);
        // near follows the pointer with hover off, never with a menu open or a button held.
        if (!opens && dwell >= 200)
            QCOMPARE(model->near(), hoverOn ? false : true);
    }

    void hoverLeavesBeforeDwell()
    {
        move(onTopEdge);
        clock.advance(150);
        move(onTopEdge - QPointF(0, 5)); // just below the band
        clock.advance(100);
        move(onTopEdge);
        clock.advance(150);
        QVERIFY(!model->isOpen());
        clock.advance(50);
        QVERIFY(model->isOpen());
    }

    // A new scale or resolution changes the screen under the open island:
    // the backdrop follows at once, and a closed island shows none.
    void backdropFollowsTheScreen()
    {
        machine->layout();
        QCOMPARE(world.calls.value(QStringLiteral("showScrim")), 0);
        machine->open(std::nullopt, false, false);
        QCOMPARE(world.scrimFrame, QRectF(0, 0, 1440, 900));
        world.screens = {{QStringLiteral("primary"), QRectF(0, 0, 720, 450), QRectF(0, 0, 720, 438), 0}};
        machine->layout();
        QCOMPARE(world.scrimFrame, QRectF(0, 0, 720, 450));
        machine->close();
        const int shown = world.calls.value(QStringLiteral("showScrim"));
        machine->layout();
        QCOMPARE(world.calls.value(QStringLiteral("showScrim")), shown);
    }

    void openingEffects()
    {
        QVERIFY(!model->growing());
        machine->open(std::nullopt, false, false);
        QVERIFY(model->isOpen());
        QVERIFY(model->growing());
        clock.advance(0);
        QVERIFY(!model->growing());
        QCOMPARE(world.calls.value(QStringLiteral("showScrim")), 1);
        QCOMPARE(world.calls.value(QStringLiteral("opened")), 1);
        QCOMPARE(world.calls.value(QStringLiteral("pruneShelf")), 1);
        // Opening again only switches the page.
        machine->open(Page::today, false, false);
        QCOMPARE(model->page(), Page::today);
        QCOMPARE(world.calls.value(QStringLiteral("showScrim")), 1);
        QCOMPARE(world.calls.value(QStringLiteral("opened")), 1);
        QCOMPARE(world.calls.value(QStringLiteral("pruneShelf")), 1);
        QCOMPARE(world.inputRegion, QRectF(720 - 336, 900 - 196, 672, 196));

        machine->close();
        QVERIFY(!model->isOpen());
        QCOMPARE(world.calls.value(QStringLiteral("hideScrim")), 1);
        QCOMPARE(world.calls.value(QStringLiteral("endConversation")), 1);
        QCOMPARE(world.calls.value(QStringLiteral("closed")), 1);
        // Closing a closed island touches nothing.
        machine->close();
        QCOMPARE(world.calls.value(QStringLiteral("hideScrim")), 1);
        QCOMPARE(world.calls.value(QStringLiteral("endConversation")), 1);
        QCOMPARE(world.calls.value(QStringLiteral("closed")), 1);
        QCOMPARE(model->page(), Page::today);
    }

    void openBeforeStartDoesNothing()
    {
        machine->stop();
        machine->open(Page::today, true, true);
        QVERIFY(!model->isOpen());
        QCOMPARE(model->page(), Page::home);
        QVERIFY(!model->sticky());
        QVERIFY(!world.key);
        machine->start();
        QVERIFY(!model->isOpen());
    }

    void stickyOnlyAdds()
    {
        machine->open(std::nullopt, true, false);
        machine->open(std::nullopt, false, false);
        QVERIFY(model->sticky());
        machine->close();
        QVERIFY(!model->sticky());
    }

    void closeGrace_data()
    {
        QTest::addColumn<int>("outside");   // ms outside before the pointer comes back (-1: stays out)
        QTest::addColumn<bool>("button");
        QTest::addColumn<bool>("sticky");
        QTest::addColumn<bool>("keyboard");
        QTest::addColumn<bool>("staysOpen");
        QTest::newRow("back after 0.25 s") << 250 << false << false << false << true;
        QTest::newRow("stays out") << -1 << false << false << false << false;
        QTest::newRow("button held at the end") << -1 << true << false << false << true;
        QTest::newRow("sticky") << -1 << false << true << false << true;
        QTest::newRow("has the keyboard") << -1 << false << false << true << true;
    }

    void closeGrace()
    {
        QFETCH(int, outside);
        QFETCH(bool, button);
        QFETCH(bool, sticky);
        QFETCH(bool, keyboard);
        QFETCH(bool, staysOpen);
        machine->open(std::nullopt, sticky, keyboard);
        move(insideOpen, false);
        move(farAway);
        if (outside >= 0) {
            clock.advance(outside);
            move(insideOpen, false);
        }
        world.button = button;
        clock.advance(299 - std::max(outside, 0));
        QVERIFY(model->isOpen());
        clock.advance(400);
        QCOMPARE(model->isOpen(), staysOpen);
    }

    void leavingThePanel()
    {
        // Sessions that only see their own windows: leaving starts the grace.
        machine->open(std::nullopt, false, false);
        machine->pointerEnteredPanel();
        machine->pointerLeftPanel();
        clock.advance(200);
        machine->pointerEnteredPanel();
        clock.advance(400);
        QVERIFY(model->isOpen());
        machine->pointerLeftPanel();
        clock.advance(300);
        QVERIFY(!model->isOpen());
    }

    void clicks()
    {
        // A click beside the resting pill passes through and opens nothing.
        click(onTopEdge + QPointF(200, 0));
        QVERIFY(!model->isOpen());
        QVERIFY(!model->near());
        // A pointer that jumped there without a motion report (XTest) still
        // opens the pill with its press, also after the first close.
        for (int round = 0; round < 2; ++round) {
            click(inNotch);
            QVERIFY(model->isOpen());
            machine->close();
            QVERIFY(!model->isOpen());
            move(farAway);
            QVERIFY(world.inputRegion.isEmpty());
        }
        // Near the notch the pill grows and takes the click.
        world.headline = QStringLiteral("asking");
        move(inNotch);
        click(inNotch);
        QVERIFY(model->isOpen());
        QCOMPARE(model->page(), Page::claude);
        QVERIFY(world.key);
        // A click inside the open island changes nothing; one in another
        // application outside it closes, sticky or not.
        machine->open(std::nullopt, true, false);
        click(insideOpen, false);
        QVERIFY(model->isOpen());
        click(farAway, true);
        QVERIFY(!model->isOpen());
        QVERIFY(!world.key);
        // A toggle elsewhere (the tray icon) pressed in that moment learns
        // that the press closed the island, once, and not long after no more.
        QVERIFY(machine->takeClosedByPress(500));
        QVERIFY(!machine->takeClosedByPress(500));
        machine->open(std::nullopt, true, false);
        click(farAway, true);
        clock.advance(501);
        QVERIFY(!machine->takeClosedByPress(500));
        QVERIFY(machine->takeClosedByPress(100000));
        machine->open(std::nullopt, true, false);
        click(farAway, true);
        machine->open(std::nullopt, false, false);
        QVERIFY(!machine->takeClosedByPress(100000));
    }

    void ownPopoverKeepsItOpen()
    {
        // A popover of the island ("Heute anpassen") reaches beyond it: the
        // pointer on it, a click in it and leaving the panel for it keep
        // the island open; once it is gone, leaving closes again.
        machine->open(Page::today, false, false);
        world.popup = true;
        move(farAway);
        clock.advance(400);
        QVERIFY(model->isOpen());
        click(farAway);
        QVERIFY(model->isOpen());
        machine->pointerLeftPanel();
        clock.advance(400);
        QVERIFY(model->isOpen());
        world.popup = false;
        move(farAway);
        clock.advance(400);
        QVERIFY(!model->isOpen());
    }

    void clickWithMenuOpen()
    {
        move(inNotch);
        world.menu = true;
        clock.advance(200); // the cached answer is reused for 0.15 s only
        click(inNotch);
        QVERIFY(!model->isOpen());
    }

    void clickWithAgentPageHidden()
    {
        world.headline = QStringLiteral("asking");
        world.flags[QStringLiteral("musicPlaying")] = true;
        model->featureOn = [](Page p) { return p != Page::claude; };
        model->setPage(Page::tools);
        move(inNotch);
        click(inNotch);
        QVERIFY(model->isOpen());
        QCOMPARE(model->page(), Page::tools);
    }

    void release_data()
    {
        // A waiting request opened it with the keyboard; the keyboard stays
        // only while something holds the island, or when the user had it
        // before the request came.
        QTest::addColumn<QString>("holder");
        QTest::addColumn<bool>("pointerInside");
        QTest::addColumn<bool>("keyboardBefore");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("sticky");
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("agent waits") << "agentPending" << false << false << true << true << true;
        QTest::newRow("reminder due") << "reminderDue" << false << false << true << true << true;
        QTest::newRow("screenshot") << "screenshotShown" << false << false << true << true << true;
        QTest::newRow("zeru files") << "zeruFilesWaiting" << false << false << true << true << true;
        QTest::newRow("assistant card") << "assistantCardVisible" << false << false << true << true << true;
        QTest::newRow("voice take") << "voiceTakeRunning" << false << false << true << true << true;
        QTest::newRow("idle, pointer away") << "" << false << false << false << false << false;
        QTest::newRow("idle, pointer over it") << "" << true << false << true << false << false;
        QTest::newRow("idle, pointer over it, the user had the keys") << "" << true << true << true << false << true;
    }

    void release()
    {
        QFETCH(QString, holder);
        QFETCH(bool, pointerInside);
        QFETCH(bool, keyboardBefore);
        QFETCH(bool, open);
        QFETCH(bool, sticky);
        QFETCH(bool, keyboard);
        if (!holder.isEmpty())
            world.flags[holder] = true;
        world.pointer = pointerInside ? insideOpen : farAway;
        if (keyboardBefore)
            machine->open(std::nullopt, false, true);
        machine->open(std::nullopt, true, true);
        machine->releaseStickyIfIdle();
        QCOMPARE(model->isOpen(), open);
        QCOMPARE(model->sticky(), sticky);
        QCOMPARE(world.key, keyboard);
    }

    void releaseOnlyWhenSticky()
    {
        machine->open(std::nullopt, false, false);
        world.pointer = farAway;
        machine->releaseStickyIfIdle();
        QVERIFY(model->isOpen());
    }

    void fileDrag_data()
    {
        // Where the pointer is, and whether the drag came onto the pill
        // itself: there it is at the notch wherever the pointer seems to be
        // (a native program's drag under XWayland moves no X pointer).
        QTest::addColumn<QPointF>("where");
        QTest::addColumn<bool>("onThePill");
        QTest::addColumn<bool>("allFiles");
        QTest::addColumn<bool>("opens");
        QTest::newRow("40 beside the notch") << QPointF(720 + 88 + 39, 890) << false << true << true;
        QTest::newRow("30 below the notch") << QPointF(720, 876 - 30) << false << true << true;
        QTest::newRow("41 beside") << QPointF(720 + 88 + 41, 890) << false << true << false;
        QTest::newRow("text, not files") << QPointF(720, 890) << false << false << false;
        QTest::newRow("on the pill, the pointer far off") << QPointF(100, 100) << true << true << true;
        QTest::newRow("text on the pill") << QPointF(720, 890) << true << false << false;
    }

    void fileDrag()
    {
        QFETCH(QPointF, where);
        QFETCH(bool, onThePill);
        QFETCH(bool, allFiles);
        QFETCH(bool, opens);
        world.button = true;
        world.pointer = where;
        machine->fileDragArrived(allFiles, onThePill ? IslandMachine::DragOver::pill : IslandMachine::DragOver::catcher);
        QCOMPARE(model->isOpen(), opens);
        QCOMPARE(model->dragging(), opens);
        if (!opens)
            return;
        QVERIFY(!world.key);
        // The whole panel takes the pointer so the drop lands in it.
        QCOMPARE(world.inputRegion, world.panelFrame);
        machine->fileDragArrived(true);
        QCOMPARE(world.calls.value(QStringLiteral("showScrim")), 1);
        // Release: drop mode ends 0.3 s later, also when a new drag starts.
        world.button = false;
        machine->handle(Event::leftUp, true);
        clock.advance(150);
        machine->fileDragArrived(true);
        QVERIFY(model->dragging());
        clock.advance(150);
        QVERIFY(!model->dragging());
        QVERIFY(model->isOpen());
    }

    void dropWithoutFilesEndsTheDrag()
    {
        // A drop on the panel that brought no file ends the drop mode as a
        // release does, and says so; none comes when no drag was under way.
        model->setOnScreen(true);
        world.button = true;
        world.pointer = QPointF(720, 890);
        machine->fileDragArrived(true);
        QVERIFY(model->dragging());
        machine->dropBroughtNothing();
        clock.advance(300);
        QVERIFY(!model->dragging());
        QVERIFY(model->isOpen());
        QCOMPARE(model->toast().value_or(Toast()).text, IslandContent::nothingDroppedToast().text);
        model->setToast(std::nullopt);
        machine->dropBroughtNothing();
        QVERIFY(!model->toast());
    }

    void dragWithMenuOpen()
    {
        world.menu = true;
        world.pointer = inNotch;
        machine->fileDragArrived(true);
        QVERIFY(!model->isOpen());
    }

    void closeEndsDrag()
    {
        world.pointer = inNotch;
        machine->fileDragArrived(true);
        machine->close();
        QVERIFY(!model->dragging());
        QVERIFY(!model->isOpen());
    }

    void verticalSwipe_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<bool>("closes");
        QTest::newRow("-79") << -79.0 << false;
        QTest::newRow("-81") << -81.0 << true;
        QTest::newRow("up +200") << 200.0 << false;
    }

    void verticalSwipe()
    {
        QFETCH(double, total);
        QFETCH(bool, closes);
        machine->open(std::nullopt, false, false);
        machine->handleScroll(true, true, 0, 0);
        machine->handleScroll(false, true, 1, total / 2);
        machine->handleScroll(false, true, -1, total / 2);
        QCOMPARE(model->isOpen(), !closes);
    }

    void horizontalSwipe_data()
    {
        QTest::addColumn<Page>("start");
        QTest::addColumn<bool>("leading");
        QTest::addColumn<bool>("trailing");
        QTest::addColumn<double>("step");   // summed three times in one gesture
        QTest::addColumn<bool>("phase");
        QTest::addColumn<Page>("end");
        QTest::newRow("first page, back") << Page::home << true << true << 25.0 << true << Page::home;
        QTest::newRow("middle, back once") << Page::today << true << true << 25.0 << true << Page::tools;
        QTest::newRow("middle, forward") << Page::today << true << true << -25.0 << true << Page::claude;
        QTest::newRow("strip not at its edge") << Page::mac << false << false << 25.0 << true << Page::mac;
        QTest::newRow("below the threshold") << Page::today << true << true << 9.0 << true << Page::today;
        QTest::newRow("mouse wheel") << Page::today << true << true << 25.0 << false << Page::today;
        QTest::newRow("last page, forward") << Page::assistant << true << true << -25.0 << true << Page::assistant;
    }

    void horizontalSwipe()
    {
        QFETCH(Page, start);
        QFETCH(bool, leading);
        QFETCH(bool, trailing);
        QFETCH(double, step);
        QFETCH(bool, phase);
        QFETCH(Page, end);
        machine->open(start, false, false);
        model->setAtLeadingEdge(leading);
        model->setAtTrailingEdge(trailing);
        machine->handleScroll(phase, phase, 0, 0);
        for (int i = 0; i < 3; ++i)
            machine->handleScroll(false, phase, step, 1);
        // A second stretch of the same gesture changes nothing more.
        for (int i = 0; i < 3; ++i)
            machine->handleScroll(false, phase, step, 1);
        QCOMPARE(model->page(), end);
    }

    void arrows_data()
    {
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("modifiers");
        QTest::addColumn<bool>("global");
        QTest::addColumn<bool>("pointerInside");
        QTest::addColumn<bool>("textField");
        QTest::addColumn<bool>("arranging");
        QTest::addColumn<Page>("end");
        QTest::newRow("left") << true << false << false << false << false << false << Page::tools;
        QTest::newRow("right") << false << false << false << false << false << false << Page::claude;
        QTest::newRow("with a modifier") << true << true << false << false << false << false << Page::today;
        QTest::newRow("in a text field") << true << false << false << false << true << false << Page::today;
        QTest::newRow("arranging") << true << false << false << false << false << true << Page::today;
        QTest::newRow("global, pointer over it") << true << false << true << true << false << false << Page::tools;
        QTest::newRow("global, pointer away") << true << false << true << false << false << false << Page::today;
    }

    void arrows()
    {
        QFETCH(bool, left);
        QFETCH(bool, modifiers);
        QFETCH(bool, global);
        QFETCH(bool, pointerInside);
        QFETCH(bool, textField);
        QFETCH(bool, arranging);
        QFETCH(Page, end);
        world.pointer = pointerInside ? insideOpen : farAway;
        machine->open(Page::today, false, !global);
        world.textField = textField;
        model->setArranging(arranging);
        const bool used = machine->handleArrow(left ? IslandMachine::Arrow::left : IslandMachine::Arrow::right,
                                               modifiers, global);
        QCOMPARE(model->page(), end);
        QCOMPARE(used, end != Page::today);
    }

    void escape()
    {
        QVERIFY(!machine->handleEscape());
        machine->open(std::nullopt, true, true);
        world.flags[QStringLiteral("agentPending")] = true;
        QVERIFY(!machine->handleEscape());
        QVERIFY(model->isOpen());
        world.flags[QStringLiteral("agentPending")] = false;
        QVERIFY(machine->handleEscape());
        QVERIFY(!model->isOpen());
    }

    void followMouse()
    {
        world.screens.append({QStringLiteral("second"), QRectF(1440, 0, 1920, 1080), QRectF(1440, 0, 1920, 1050), 0});
        move(QPointF(1440 + 960 - 100, 1030));
        QCOMPARE(machine->screen()->name, QStringLiteral("second"));
        QCOMPARE(world.panelFrame, QRectF(1440 + 960 - 372, 560, 744, 520));
        QCOMPARE(model->notchSize(), QSizeF(210, 30));
        // While open the island stays where it is.
        machine->open(std::nullopt, false, false);
        move(QPointF(720, 850));
        QCOMPARE(machine->screen()->name, QStringLiteral("second"));
        machine->close();
        move(QPointF(720, 850));
        QCOMPARE(machine->screen()->name, QStringLiteral("primary"));
        // The active screen unplugged: back to the main screen at the next layout.
        move(QPointF(1440 + 960, 1000));
        world.screens.removeLast();
        machine->layout();
        QCOMPARE(world.panelFrame, QRectF(348, 380, 744, 520));
    }

    void stopResets()
    {
        world.pointer = inNotch;
        machine->fileDragArrived(true);
        machine->open(Page::files, true, true);
        machine->stop();
        QVERIFY(!model->isOpen());
        QVERIFY(!model->sticky());
        QVERIFY(!model->dragging());
        QVERIFY(!model->near());
        QVERIFY(!world.key);
        QCOMPARE(world.calls.value(QStringLiteral("stopped")), 1);
        machine->start();
        QVERIFY(!model->isOpen());
        QCOMPARE(model->page(), Page::files);
    }
};

QTEST_GUILESS_MAIN(TstIslandMachine)
#include "tst_island_machine.moc"
