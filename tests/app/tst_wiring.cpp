#include "app/windows.h"
#include "app/wiring.h"
#include "core/defaults.h"
#include "core/hot_keys.h"
#include "features/appgrid/app_grid_controller.h"
#include "features/clipboard/clipboard_history.h"
#include "features/island/island_controller.h"
#include "features/island/island_model.h"
#include "features/island/views/island_root_view.h"
#include "features/nowplaying/now_playing.h"
#include "features/systemtools/quick_tools_controller.h"
#include "features/systemtools/system_stats.h"
#include "features/today/today_store.h"
#include "kit/toast.h"
#include "support/patience.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>

class TestWiring final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyActionHasAHandler()
    {
        Defaults store(QStringLiteral("wiring-test"));
        HotKeys keys(store);
        Wiring::wireHotKeys(keys);
        for (HotKeyAction action : HotKeyActions::allCases())
            QVERIFY2(keys.handlers.contains(action), qPrintable(HotKeyActions::rawValue(action)));
    }

    void appGridKeyOpensThenCloses()
    {
        Defaults store(QStringLiteral("wiring-test-grid"));
        HotKeys keys(store);
        Wiring::wireHotKeys(keys);
        QVERIFY(!AppGridController::shared().isOpen());
        keys.fire(int(HotKeyAction::appGrid));
        QVERIFY(AppGridController::shared().isOpen());
        keys.fire(int(HotKeyAction::appGrid));
        QVERIFY(!AppGridController::shared().isOpen());
    }

    void clipboardKeyStartsHistoryAndShowsWindow()
    {
        Defaults store(QStringLiteral("wiring-test-clip"));
        HotKeys keys(store);
        Wiring::wireHotKeys(keys);
        keys.fire(int(HotKeyAction::clipboard));
        QVERIFY(ClipboardHistory::shared().running());
        QWidget* window = Windows::window(Windows::Kind::clipboard);
        QVERIFY(window);
        keys.fire(int(HotKeyAction::clipboard));
        QCOMPARE(Windows::window(Windows::Kind::clipboard), window);
        Windows::close(Windows::Kind::clipboard);
    }

    void quickToolsStayShutWhileOff()
    {
        ModuleServices& services = Wiring::services();
        services.startModule(Module::quickTools);
        QVERIFY(QuickToolsController::shared().enabled());
        services.stopModule(Module::quickTools);
        QVERIFY(!QuickToolsController::shared().enabled());
    }

    void todayTickFollowsModule()
    {
        ModuleServices& services = Wiring::services();
        services.startModule(Module::today);
        QVERIFY(TodayStore::shared().ticking());
        services.stopModule(Module::today);
        QVERIFY(!TodayStore::shared().ticking());
    }

    void islandMenuAnswersFromTheFirstMoment()
    {
        // The island comes on the screen before the rest of the program is
        // wired and before any tray icon is made (none is, in this test).
        Wiring::showIsland();
        QWidget* panel = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowTitle() == QLatin1String("Quellix Insel"))
                panel = w;
        QVERIFY(panel);
        const QPoint at(panel->width() / 2, 6);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, panel->mapToGlobal(at));
        QApplication::sendEvent(panel, &click);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY2(menu, "a right-click on the island opened no menu");
        QStringList items;
        for (QAction* action : menu->actions())
            items << action->text();
        QVERIFY2(items.contains(QStringLiteral("Insel öffnen")) || items.contains(QStringLiteral("Quellix einrichten…")),
                 qPrintable(items.join(QLatin1String(", "))));
        menu->close();
        IslandController::shared().stop();
    }

    void islandComesBackWholeAfterItsModuleWasOff_data()
    {
        QTest::addColumn<bool>("rootDeleted");
        QTest::newRow("module off and on") << false;
        // Whoever held the stopped island's root view deleted it meanwhile.
        QTest::newRow("root view deleted while off") << true;
    }

    void islandComesBackWholeAfterItsModuleWasOff()
    {
        QFETCH(bool, rootDeleted);
        ModuleServices& services = Wiring::services();
        services.startModule(Module::island);
        services.stopModule(Module::island);
        // The old panel is gone before the island starts again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (rootDeleted) {
            QWidget* kept = IslandController::shared().content();
            QVERIFY2(kept, "the stopped island keeps no root view");
            delete kept;
        }
        services.startModule(Module::island);
        IslandRoot* root = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowTitle() == QLatin1String("Quellix Insel") && w->isVisible())
                root = w->findChild<IslandRoot*>();
        QVERIFY2(root, "the island came back without its content");
        QVERIFY(root->isVisible());
        services.stopModule(Module::island);
    }

    void systemValuesLiveWhileTheIslandIsOpen()
    {
        ModuleServices& services = Wiring::services();
        services.startModule(Module::island);
        SystemStats& stats = SystemStats::shared();
        // The slow values start once the island's window is on the screen.
        QTRY_VERIFY_WITH_TIMEOUT(stats.slowRunning(), patience);
        QVERIFY(!stats.live());
        IslandController& island = IslandController::shared();
        island.open(std::nullopt, false, false);
        QVERIFY(IslandModel::shared().isOpen());
        QVERIFY(stats.live());
        island.close();
        QVERIFY(!stats.live());
        island.open(std::nullopt, false, false);
        QVERIFY(stats.live());
        services.stopModule(Module::island);
        QVERIFY(!IslandModel::shared().isOpen());
        QVERIFY(!stats.live() && !stats.slowRunning());
    }

    void islandStoppedBeforeItsServicesStartLeavesThemOff()
    {
        ModuleServices& services = Wiring::services();
        NowPlaying& playing = NowPlaying::shared();
        SystemStats& stats = SystemStats::shared();
        services.startModule(Module::island);
        services.stopModule(Module::island);
        // What would start them: the window on the screen, then the turn after.
        IslandModel::shared().setOnScreen(true);
        bool turned = false;
        QTimer::singleShot(0, this, [&turned] { turned = true; });
        QTRY_VERIFY_WITH_TIMEOUT(turned, patience);
        QVERIFY2(!playing.started(), "the players are followed for an island that was stopped");
        QVERIFY2(!stats.slowRunning(), "the system values run for an island that was stopped");
        IslandModel::shared().setOnScreen(false);
        // Started again, the island comes up with its services.
        services.startModule(Module::island);
        QTRY_VERIFY_WITH_TIMEOUT(playing.started() && stats.slowRunning(), patience);
        services.stopModule(Module::island);
        QVERIFY(!playing.started() && !stats.slowRunning());
    }

    void healthAlerts_data()
    {
        QTest::addColumn<QString>("alert");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("text");
        QTest::newRow("disk") << "diskAlmostFull" << "internaldrive" << "Speicherplatz fast voll";
        QTest::newRow("memory") << "memoryPressure" << "memorychip" << "Arbeitsspeicher unter Druck";
        QTest::newRow("battery") << "batteryLow" << "battery.25percent" << "Batterie fast leer";
        QTest::newRow("hot") << "hot" << "thermometer.high" << "Dein Computer ist sehr warm";
    }
    void healthAlerts()
    {
        QFETCH(QString, alert);
        QFETCH(QString, symbol);
        QFETCH(QString, text);
        const auto toast = Wiring::healthAlertToast(alert);
        QVERIFY(toast);
        QCOMPARE(toast->symbol, symbol);
        QCOMPARE(toast->text, text);
        QVERIFY(toast->warm);
        QVERIFY(!Wiring::healthAlertToast(QStringLiteral("cold")));
    }
};

QTEST_MAIN(TestWiring)
#include "tst_wiring.moc"
