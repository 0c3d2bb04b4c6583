#include "core/defaults.h"
#include "core/prefs.h"
#include "fake_island_world.h"
#include "features/island/island_controller.h"
#include "features/island/island_navigation_settings.h"
#include "features/island/rules/island_nav_layout.h"
#include "features/island/island_scrim.h"
#include "features/island/shelf_palette.h"
#include "ui/island_background.h"
#include "features/island/views/island_page_tabs.h"
#include "features/island/views/island_panel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QLayout>
#include <QSignalSpy>
#include <QTest>
#include "core/prefs.h"
#include "support/patience.h"
#include <QToolButton>
#include <QWheelEvent>

using Page = IslandModel::Page;
using Labels = IslandNavigation::Labels;

class TstIslandViews final : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<Defaults> m_store;
    std::unique_ptr<Prefs> m_prefs;

private Q_SLOTS:
    void init()
    {
        m_prefs.reset();
        m_store = std::make_unique<Defaults>(QStringLiteral("island-views-test"));
        m_store->removeAll();
        m_prefs = Prefs::makeForTesting(*m_store);
    }

    void tabNames_data()
    {
        QTest::addColumn<bool>("showsTitle");
        QTest::addColumn<Labels>("labels");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("name");
        QTest::newRow("beside the notch, all") << false << Labels::all << true << false;
        QTest::newRow("above, selected, the selected tab") << true << Labels::selected << true << true;
        QTest::newRow("above, selected, another tab") << true << Labels::selected << false << false;
        QTest::newRow("above, icons") << true << Labels::icons << true << false;
        QTest::newRow("above, all, another tab") << true << Labels::all << false << true;
    }

    void tabNames()
    {
        QFETCH(bool, showsTitle);
        QFETCH(Labels, labels);
        QFETCH(bool, selected);
        QFETCH(bool, name);
        QCOMPARE(IslandPageTabs::showsName(showsTitle, labels, selected), name);
    }

    void tabWidthsAndClicks()
    {
        IslandModel model;
        model.featureOn = [](Page p) { return p == Page::today; };
        IslandNavigation nav;
        nav.labels = Labels::selected;
        nav.titles = {{QStringLiteral("files"), QStringLiteral("Mein Fach")}};
        model.navigation = [&nav] { return nav; };
        QCOMPARE(IslandPageTabs::symbolPointSize(18), 10);
        QCOMPARE(IslandPageTabs::symbolPointSize(24), 11);

        // Beside the notch every tab is a bare symbol, exactly minWidth wide.
        IslandPageTabs beside(model, false, 20, nullptr);
        for (Page p : {Page::home, Page::today, Page::files})
            QCOMPARE(beside.tab(p)->width(), 20);
        QCOMPARE(beside.tab(Page::files)->toolTip(), QStringLiteral("Mein Fach"));
        QCOMPARE(beside.tab(Page::files)->accessibleName(), QStringLiteral("Mein Fach"));
        QVERIFY(!beside.tab(Page::claude));

        // Above the tiles only the selected tab grows by its name.
        IslandPageTabs above(model, true, IslandNavLayout::preferredTab, nullptr);
        above.adjustSize();
        QVERIFY(above.tab(Page::home)->minimumWidth() > 28);
        QCOMPARE(above.tab(Page::today)->width(), 28);
        QTest::mouseClick(above.tab(Page::today), Qt::LeftButton);
        QCOMPARE(model.page(), Page::today);
        QVERIFY(above.tab(Page::today)->minimumWidth() > 28);
        QCOMPARE(above.tab(Page::home)->width(), 28);
        QVERIFY(static_cast<QAbstractButton*>(above.tab(Page::today))->isChecked());
        QCOMPARE(above.accessibleName(), QStringLiteral("Seite"));

        // Renamed, hidden, reordered, another label mode: both bars follow.
        nav.titles = {{QStringLiteral("files"), QStringLiteral("Kiste")}};
        nav.hidden = {QStringLiteral("today")};
        nav.order = {QStringLiteral("files"), QStringLiteral("home")};
        nav.labels = Labels::icons;
        Q_EMIT model.pagesChanged();
        for (IslandPageTabs* bar : {&beside, &above}) {
            QCOMPARE(bar->tab(Page::files)->toolTip(), QStringLiteral("Kiste"));
            QVERIFY(!bar->tab(Page::today));
            QVERIFY(bar->layout()->indexOf(bar->tab(Page::files)) < bar->layout()->indexOf(bar->tab(Page::home)));
        }
        above.adjustSize();
        QCOMPARE(above.tab(Page::home)->minimumWidth(), 28); // icons only now
        QVERIFY(above.findChildren<QAbstractButton*>().size() == 2);
    }

    // One pill for the row: it lies behind the current tab and glides to
    // the new one when the page changes.
    void pillGlidesToTheNewTab()
    {
        IslandModel model;
        model.featureOn = [](Page p) { return p == Page::today; };
        IslandPageTabs bar(model, false, 28, nullptr);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QCOMPARE(bar.pill(), QRectF(bar.tab(Page::home)->geometry()));
        model.setPage(Page::files);
        const QRectF target(bar.tab(Page::files)->geometry());
        QVERIFY(bar.pill() != target); // on its way, not there at once
        QTRY_COMPARE_WITH_TIMEOUT(bar.pill(), target, patience);
        // Rebuilt (another page order), it sits behind the tab at once.
        IslandNavigation nav;
        nav.order = {QStringLiteral("files"), QStringLiteral("home")};
        model.navigation = [&nav] { return nav; };
        Q_EMIT model.pagesChanged();
        QCOMPARE(bar.pill(), QRectF(bar.tab(Page::files)->geometry()));
    }

    void sharedModelTellsTheBarsOfNavigationChanges()
    {
        QSignalSpy changed(&IslandModel::shared(), &IslandModel::pagesChanged);
        IslandNavigation nav = Prefs::shared().islandNavigation();
        nav.titles.insert(QStringLiteral("mac"), QStringLiteral("Rechner"));
        Prefs::shared().setIslandNavigation(nav);
        QVERIFY(changed.size() >= 1);
        QCOMPARE(IslandModel::shared().navigationTitle(Page::mac), QStringLiteral("Rechner"));
        nav.titles.remove(QStringLiteral("mac"));
        Prefs::shared().setIslandNavigation(nav);
        // The built-in title on Linux.
        QCOMPARE(IslandModel::shared().navigationTitle(Page::mac), QStringLiteral("Computer"));
    }

    void touchpadSwipes_data()
    {
        QTest::addColumn<bool>("pixels");
        QTest::addColumn<QString>("end");
        QTest::newRow("touchpad, one page per gesture") << true << "claude";
        QTest::newRow("classic wheel") << false << "today";
    }

    void touchpadSwipes()
    {
        QFETCH(bool, pixels);
        QFETCH(QString, end);
        FakeIslandWorld world;
        FakeClock clock;
        IslandModel model;
        model.featureOn = [](Page) { return true; };
        IslandMachine machine(model, clock, world.host(), world.parts());
        machine.start();
        machine.open(Page::today, false, false);
        IslandPanel panel(machine);
        for (int i = 0; i < 6; ++i) {
            const QPoint pixel = pixels ? QPoint(-25, 0) : QPoint();
            QWheelEvent e(QPointF(300, 100), QPointF(300, 100), pixel, QPoint(-120, 0), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
            QApplication::sendEvent(&panel, &e);
        }
        QCOMPARE(IslandModel::rawValue(model.page()), end);
    }

    void panelIsOnlyAsHighAsTheClosedIsland()
    {
        FakeIslandWorld world;
        FakeClock clock;
        IslandModel model;
        model.featureOn = [](Page) { return true; };
        IslandMachine machine(model, clock, world.host(), world.parts());
        machine.start();
        IslandPanel panel(machine);
        // The plain panel draws the 168 × 24 pill.
        QCOMPARE(panel.size(), QSize(744, 24));
        // Opening grows it at once, before anything is painted.
        machine.open(Page::today, false, false);
        QCOMPARE(panel.size(), QSize(744, 520));
        machine.close();
        QCOMPARE(panel.size(), QSize(744, 24));

        // A content that draws the island itself, with a figure below it.
        QRect drawn(288, 0, 168, 30);
        QRect figure;
        bool resting = true;
        auto* content = new QWidget;
        panel.setContent(content, [&] { QPainterPath p; p.addRect(drawn); return p; },
                         [&] { return IslandPanel::Reach{drawn | figure, resting}; });
        QCOMPARE(panel.height(), 30);
        QCOMPARE(content->geometry(), panel.rect());
        machine.open(Page::today, false, false);
        QCOMPARE(panel.height(), 520);
        // Closing: the outline shrinks on its way, the window waits for it.
        drawn = QRect(200, 0, 344, 300);
        resting = false;
        machine.close();
        panel.outlineChanged();
        QCOMPARE(panel.height(), 520);
        drawn = QRect(288, 0, 168, 30);
        panel.outlineChanged();
        QCOMPARE(panel.height(), 520);
        resting = true;
        panel.outlineChanged();
        QCOMPARE(panel.height(), 30);
        QCOMPARE(content->height(), 30);
        // A figure showing below the pill grows it, also on the way, and
        // leaving shrinks it once at rest.
        figure = QRect(349, 38, 46, 38);
        panel.outlineChanged();
        QCOMPARE(panel.height(), 76);
        resting = false;
        drawn = QRect(250, 0, 244, 90);
        panel.outlineChanged();
        QCOMPARE(panel.height(), 90);
        figure = QRect();
        drawn = QRect(250, 0, 244, 32);
        panel.outlineChanged();
        QCOMPARE(panel.height(), 90);
        resting = true;
        panel.outlineChanged();
        QCOMPARE(panel.height(), 32);
        // Files dragged over the closed island: the whole frame takes the drop.
        model.setDragging(true);
        QCOMPARE(panel.height(), 520);
        model.setDragging(false);
        QCOMPARE(panel.height(), 32);
    }

    void moves_data()
    {
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("firstThree");
        QTest::newRow("second up") << QStringList() << "mac" << -1 << "mac,home,ai";
        QTest::newRow("first up does nothing") << QStringList() << "home" << -1 << "home,mac,ai";
        QTest::newRow("last down does nothing") << QStringList() << "assistant" << 1 << "home,mac,ai";
        QTest::newRow("unknown page") << QStringList() << "settings" << 1 << "home,mac,ai";
        QTest::newRow("strangers dropped") << QStringList{"x", "ai", "ai"} << "ai" << 1 << "home,ai,mac";
    }

    void moves()
    {
        QFETCH(QStringList, order);
        QFETCH(QString, page);
        QFETCH(int, offset);
        QFETCH(QString, firstThree);
        IslandNavigation nav;
        nav.order = order;
        const IslandNavigation out = IslandNavigationSettings::moved(nav, page, offset);
        QCOMPARE(IslandNavigationSettings::pages(out).mid(0, 3).join(QLatin1Char(',')), firstThree);
        if (out != nav) {
            QCOMPARE(out.order.size(), 9); // the whole list is stored once moved
            QVERIFY(!out.order.contains(QStringLiteral("x")));
        }
    }

    void paneEditsAndUndo()
    {
        Prefs& prefs = *m_prefs;
        IslandNavigation start;
        start.order = {QStringLiteral("ai")};
        start.titles = {{QStringLiteral("home"), QStringLiteral("Daheim")}};
        prefs.setIslandNavigation(start);
        IslandNavigationSettings pane(prefs);
        auto row = [&pane](const char* id) { return pane.findChild<QWidget*>(QLatin1String(id)); };
        QVERIFY(!row("ai")->findChild<QToolButton*>(QStringLiteral("up"))->isEnabled());
        QVERIFY(!row("assistant")->findChild<QToolButton*>(QStringLiteral("down"))->isEnabled());
        QCOMPARE(row("home")->findChild<QLineEdit*>(QStringLiteral("name"))->placeholderText(), QStringLiteral("Start"));
        QCOMPARE(row("home")->findChild<QCheckBox*>(QStringLiteral("shown"))->toolTip(),
                 QStringLiteral("Start in der Navigation zeigen"));

        // A 45-character name keeps its first 40, in the field and the record.
        QLineEdit* name = row("mac")->findChild<QLineEdit*>(QStringLiteral("name"));
        QTest::keyClicks(name, QString(45, QLatin1Char('m')));
        QCOMPARE(name->text().size(), 40);
        QCOMPARE(prefs.islandNavigation().titles.value(QStringLiteral("mac")), QString(40, QLatin1Char('m')));

        row("files")->findChild<QCheckBox*>(QStringLiteral("shown"))->setChecked(false);
        QVERIFY(prefs.islandNavigation().hidden.contains(QStringLiteral("files")));

        const IslandNavigation before = prefs.islandNavigation();
        QVERIFY(!pane.canUndo());
        pane.reset();
        QCOMPARE(prefs.islandNavigation(), IslandNavigation());
        QVERIFY(pane.canUndo());
        pane.move(QStringLiteral("mac"), -1); // a change after the reset is discarded by the undo
        pane.undoReset();
        QCOMPARE(prefs.islandNavigation(), before);
        QVERIFY(!pane.canUndo());
        // A new pane knows nothing of earlier resets.
        pane.reset();
        IslandNavigationSettings fresh(prefs);
        QVERIFY(!fresh.canUndo());
    }

    void dropActions_data()
    {
        QTest::addColumn<int>("possible");
        QTest::addColumn<int>("proposed");
        QTest::addColumn<int>("taken");
        const int copy = Qt::CopyAction, move = Qt::MoveAction, link = Qt::LinkAction;
        QTest::newRow("move proposed, copy offered") << (copy | move) << move << copy;
        QTest::newRow("move only") << move << move << int(Qt::IgnoreAction);
        QTest::newRow("link proposed") << (copy | link) << link << link;
        QTest::newRow("move or link") << (move | link) << move << link;
        QTest::newRow("copy") << copy << copy << copy;
    }

    void dropActions()
    {
        QFETCH(int, possible);
        QFETCH(int, proposed);
        QFETCH(int, taken);
        QCOMPARE(int(IslandDrop::safeAction(Qt::DropActions(possible), Qt::DropAction(proposed))), taken);
    }

    void background_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("glass");
        QTest::addColumn<bool>("reduce");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("fill");
        QColor translucent(9, 10, 10);
        translucent.setAlphaF(0.88f);
        QTest::newRow("closed glass") << false << true << true << false << QColor(0, 0, 0);
        QTest::newRow("closed notch") << false << false << false << true << QColor(0, 0, 0);
        QTest::newRow("glass, less transparency, dark") << true << true << true << true << QColor(9, 10, 10);
        QTest::newRow("glass, less transparency, light") << true << true << true << false << QColor(253, 253, 252);
        QTest::newRow("glass") << true << true << false << true << translucent;
        QTest::newRow("notch open") << true << false << true << true << QColor(20, 30, 40);
    }

    void background()
    {
        QFETCH(bool, open);
        QFETCH(bool, glass);
        QFETCH(bool, reduce);
        QFETCH(bool, dark);
        QFETCH(QColor, fill);
        IslandBackground::Look look{glass, reduce, dark, QColor(20, 30, 40)};
        QCOMPARE(IslandBackground::fill(open, look), fill);
    }

    void shelfPosition_data()
    {
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<QPointF>("origin");
        const QRectF visible(0, 0, 1440, 876);
        QTest::newRow("middle") << QPointF(700, 500) << visible << QPointF(684, 296);
        QTest::newRow("top right corner") << QPointF(1439, 899) << visible << QPointF(1160, 656);
        QTest::newRow("bottom left corner") << QPointF(0, 0) << visible << QPointF(0, 0);
        QTest::newRow("frame narrower than the window") << QPointF(50, 500) << QRectF(10, 0, 200, 876) << QPointF(10, 296);
        QTest::newRow("frame lower than the window") << QPointF(50, 100) << QRectF(0, 40, 1440, 100) << QPointF(34, 40);
    }

    void shelfPosition()
    {
        QFETCH(QPointF, pointer);
        QFETCH(QRectF, frame);
        QFETCH(QPointF, origin);
        QCOMPARE(ShelfPalette::origin(pointer, frame), origin);
    }

    void scrimFollowsSetting()
    {
        ScrimController& scrim = ScrimController::shared();
        scrim.hide(); // before any showing: nothing happens
        QVERIFY(!scrim.window());
        scrim.dimAround = [] { return false; };
        scrim.show(QRect(0, 0, 800, 600), nullptr);
        QVERIFY(!scrim.window());
        scrim.dimAround = [] { return true; };
        scrim.reduceMotion = [] { return true; };
        scrim.show(QRect(0, 0, 800, 600), nullptr);
        QVERIFY(scrim.window());
        QTRY_COMPARE_WITH_TIMEOUT(scrim.window()->windowOpacity(), 1.0, patience);
        QCOMPARE(scrim.window()->geometry(), QRect(0, 0, 800, 600));
        QVERIFY(scrim.window()->testAttribute(Qt::WA_TransparentForMouseEvents));
        scrim.hide();
        QTRY_VERIFY_WITH_TIMEOUT(!scrim.window()->isVisible(), patience);
    }

    void contentDeletedWhileStoppedIsNoticed()
    {
        FakeIslandWorld world;
        IslandController island(world.parts());
        auto* stale = new QWidget;
        island.setContent(stale);
        QCOMPARE(island.content(), stale);
        // Whoever made the content may delete it while the island is
        // stopped; the next start must not hand the panel what is gone.
        delete stale;
        QCOMPARE(island.content(), nullptr);
        island.start();
        QVERIFY(island.panel());
        // The panel keeps its own first content until content is made anew.
        QWidget* shown = island.panel()->content();
        QVERIFY(shown);
        QCOMPARE(shown->parentWidget(), island.panel());
        // Content made anew shows in the running panel.
        auto* fresh = new QWidget;
        island.setContent(fresh);
        QCOMPARE(island.content(), fresh);
        QCOMPARE(fresh->parentWidget(), island.panel());
        island.stop();
    }

};

QTEST_MAIN(TstIslandViews)
#include "tst_island_views.moc"
