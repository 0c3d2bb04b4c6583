#include "app/coordinator.h"
#include "app/module_services.h"
#include "core/defaults.h"
#include "core/prefs.h"
#include "support/patience.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

/// Module and service stand-ins that write what happens to them into a log.
struct Recorder final : ModuleServices {
    QStringList log;

    void note(const char* text) { log << QString::fromLatin1(text); }
    void startModule(Module m) override { log << QStringLiteral("start ") + m.rawValue(); }
    void stopModule(Module m) override { log << QStringLiteral("stop ") + m.rawValue(); }
    void startTileService(TileKind t) override { log << QStringLiteral("tile+ ") + t.rawValue(); }
    void stopTileService(TileKind t) override { log << QStringLiteral("tile- ") + t.rawValue(); }
    void startClipboard() override { note("clipboard+"); }
    void stopClipboard() override { note("clipboard-"); }
    void closeClipboardWindow() override { note("close clipboard window"); }
    void startCalendar() override { note("calendar+"); }
    void stopCalendar() override { note("calendar-"); }
    void updateInputTools() override { note("input"); }
    void updateLinkCleaner() override { note("links"); }
    void updateKeyMonitor() override { note("key monitor"); }
    void relayoutDial() override { note("dial"); }
    void refreshHotKeys() override { note("hotkeys"); }
    void rearmSnippets() override { note("snippets again"); }
    void rearmVoice() override { note("voice again"); }
    void configureWindowTools() override { note("window tools"); }
    void stopInputTools() override { note("stop input"); }
    void stopLinkCleaner() override { note("stop links"); }
    void releaseKeepAwake() override { note("release keep-awake"); }
    void saveToday() override { note("save today"); }
    void wireCallbacks() override { note("wire callbacks"); }
    void wireHotKeys() override { note("wire hotkeys"); }
    void applyTheme() override { note("theme"); }
    void showWelcome() override { note("welcome"); }
    void checkForUpdate() override { note("update check"); }
    void finishUpdate() override { note("finish update"); }

    QStringList take()
    {
        QStringList out = log;
        log.clear();
        return out;
    }
    QStringList matching(const QString& prefix) const
    {
        QStringList out;
        for (const QString& line : log) {
            if (line.startsWith(prefix))
                out << line;
        }
        return out;
    }
};

/// Runs every call queued so far: one queued after them runs last. An
/// apply the coordinator queued would have run by then.
void runQueued()
{
    bool ran = false;
    QMetaObject::invokeMethod(qApp, [&ran] { ran = true; }, Qt::QueuedConnection);
    while (!ran)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace

class TestCoordinator final : public QObject {
    Q_OBJECT

    std::unique_ptr<Defaults> m_store;
    std::unique_ptr<Prefs> m_prefs;
    std::unique_ptr<Coordinator> m_coordinator;
    Recorder m_rec;
    int m_suite = 0;

    void make(bool onboarded, const ModuleSet& modules, const TileSet& tiles = {})
    {
        m_coordinator.reset();
        m_prefs.reset();
        m_store = std::make_unique<Defaults>(QStringLiteral("coordinator-test-%1").arg(++m_suite));
        m_store->removeAll();
        m_prefs = Prefs::makeForTesting(*m_store);
        m_prefs->setOnboarded(onboarded);
        m_prefs->setModules(modules);
        m_prefs->setTilesOn(tiles);
        m_coordinator = Coordinator::makeForTesting(*m_prefs, m_rec);
        m_rec.log.clear();
    }

private Q_SLOTS:
    void nothingBeforeOnboarding()
    {
        const QList<Module>& all = Module::allCases();
        make(false, ModuleSet(all.begin(), all.end()), TileKind::defaultOn());
        m_coordinator->apply();
        QVERIFY(m_coordinator->running().isEmpty());
        QVERIFY(m_rec.log.isEmpty()); // not even the hot keys are refreshed

        // The start-up still wires, themes and shows the welcome window, and
        // plans no update check.
        m_prefs->setAppAutoUpdate(true);
        m_coordinator->start();
        QCOMPARE(m_rec.take(), (QStringList{"wire callbacks", "wire hotkeys", "theme", "finish update", "welcome"}));
    }

    void startsAndStopsInCatalogueOrder()
    {
        make(true, {Module::cleaning, Module::today, Module::island, Module::linara});
        m_coordinator->apply();
        QCOMPARE(m_rec.matching(QStringLiteral("start ")),
                 (QStringList{"start island", "start today", "start linara", "start cleaning"}));
        QCOMPARE(m_rec.log.last(), QStringLiteral("hotkeys"));
        QCOMPARE(m_coordinator->running(), (ModuleSet{Module::cleaning, Module::today, Module::island, Module::linara}));

        // Only what changed is started or stopped.
        m_rec.log.clear();
        m_prefs->setModules({Module::island, Module::agent, Module::linara});
        m_coordinator->apply();
        QCOMPARE(m_rec.matching(QStringLiteral("st")), (QStringList{"start agent", "stop today", "stop cleaning"}));

        m_rec.log.clear();
        m_coordinator->apply();
        QVERIFY(m_rec.matching(QStringLiteral("st")).isEmpty());
    }

    void onboardingTakenBackStopsNothing()
    {
        make(true, {Module::today});
        m_coordinator->apply();
        m_prefs->setOnboarded(false);
        m_prefs->setModules({});
        m_coordinator->apply();
        QCOMPARE(m_coordinator->running(), ModuleSet{Module::today});
    }

    void oneApplyPerBurstOfWatchedChanges()
    {
        make(true, {});
        QSignalSpy applied(m_coordinator.get(), &Coordinator::applied);
        // Before start() nothing is watched.
        m_prefs->set(Module::today, true);
        QCoreApplication::processEvents();
        QCOMPARE(applied.count(), 0);

        m_coordinator->start();
        QCOMPARE(applied.count(), 1);
        for (int i = 0; i < 5; ++i) {
            m_prefs->setShowKeys(i % 2 == 0);
            m_prefs->set(Module::zeru, i % 2 == 0);
        }
        m_prefs->setDialLeftEdge(false);
        QCOMPARE(applied.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(applied.count(), 2, patience);
        runQueued();
        QCOMPARE(applied.count(), 2);

        // Settings outside the ten never apply.
        m_prefs->setTheme(AppTheme::night);
        m_prefs->setWeatherCity(QStringLiteral("Bern"));
        runQueued();
        QCOMPARE(applied.count(), 2);

        // Finishing the setup is watched too.
        m_prefs->setOnboarded(false);
        QTRY_COMPARE_WITH_TIMEOUT(applied.count(), 2, patience);
        m_prefs->setOnboarded(true);
        QTRY_COMPARE_WITH_TIMEOUT(applied.count(), 3, patience);
    }

    void watchesOtherSettingsObjects()
    {
        make(true, {});
        QObject windowToolSettings;
        m_coordinator->watch(&windowToolSettings, &QObject::objectNameChanged);
        QSignalSpy applied(m_coordinator.get(), &Coordinator::applied);
        m_coordinator->start();
        windowToolSettings.setObjectName(QStringLiteral("greenButton"));
        windowToolSettings.setObjectName(QStringLiteral("modifierDrag"));
        QTRY_COMPARE_WITH_TIMEOUT(applied.count(), 2, patience);
        runQueued();
        QCOMPARE(applied.count(), 2);
    }

    void islandSwitchesTileServices()
    {
        make(true, {Module::island}, {TileKind::weather, TileKind::usage, TileKind::clock});
        m_coordinator->apply();
        // Once as the island starts, once in the apply; in the tiles' order.
        QCOMPARE(m_rec.matching(QStringLiteral("tile+")),
                 (QStringList{"tile+ weather", "tile+ clock", "tile+ usage", "tile+ weather", "tile+ clock", "tile+ usage"}));

        m_rec.log.clear();
        m_prefs->setTilesOn({TileKind::usage});
        m_coordinator->apply();
        QCOMPARE(m_rec.matching(QStringLiteral("tile+")), QStringList{"tile+ usage"});
        QCOMPARE(m_rec.matching(QStringLiteral("tile-")).size(), TileKind::count - 1);
        QVERIFY(!m_rec.matching(QStringLiteral("tile-")).contains(QStringLiteral("tile- usage")));

        // Without the island every tile service stops, whatever the tiles.
        m_rec.log.clear();
        m_prefs->setModules({});
        m_coordinator->apply();
        QVERIFY(m_rec.matching(QStringLiteral("tile+")).isEmpty());
        QStringList stopped;
        for (TileKind tile : TileKind::allCases())
            stopped << QStringLiteral("tile- ") + tile.rawValue();
        QCOMPARE(m_rec.matching(QStringLiteral("tile-")), stopped);
    }

    void sharedServices_data()
    {
        QTest::addColumn<ModuleSet>("modules");
        QTest::addColumn<TileSet>("tiles");
        QTest::addColumn<bool>("countdown");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("nothing") << ModuleSet{} << TileSet{TileKind::clipboard, TileKind::nextEvent} << true
                                 << QStringList{"input", "links", "clipboard-", "close clipboard window", "calendar-", "hotkeys"};
        QTest::newRow("clipboard without island") << ModuleSet{Module::clipboard} << TileSet{} << true
                                                  << QStringList{"input", "links", "clipboard+", "calendar-", "hotkeys"};
        QTest::newRow("island with both tiles")
            << ModuleSet{Module::island} << TileSet{TileKind::clipboard, TileKind::nextEvent} << false
            << QStringList{"input", "links", "clipboard+", "calendar+", "hotkeys"};
        // The closed island counts down to a meeting from the calendar.
        QTest::newRow("island with the meeting countdown") << ModuleSet{Module::island} << TileSet{} << true
            << QStringList{"input", "links", "clipboard-", "close clipboard window", "calendar+", "hotkeys"};
        QTest::newRow("island without countdown or tile") << ModuleSet{Module::island} << TileSet{} << false
            << QStringList{"input", "links", "clipboard-", "close clipboard window", "calendar-", "hotkeys"};
        QTest::newRow("today, keys and dial")
            << ModuleSet{Module::today, Module::keys, Module::dial} << TileSet{} << false
            << QStringList{"input", "links", "clipboard-", "close clipboard window", "calendar+", "key monitor", "dial", "hotkeys"};
    }
    void sharedServices()
    {
        QFETCH(ModuleSet, modules);
        QFETCH(TileSet, tiles);
        QFETCH(bool, countdown);
        QFETCH(QStringList, expected);
        make(true, modules, tiles);
        m_prefs->setShowMeetingCountdown(countdown);
        m_coordinator->apply();
        QStringList shared;
        for (const QString& line : std::as_const(m_rec.log)) {
            if (!line.startsWith(QStringLiteral("start ")) && !line.startsWith(QStringLiteral("tile")))
                shared << line;
        }
        QCOMPARE(shared, expected);
    }

    void stopAllEndsEverything()
    {
        make(true, {Module::today, Module::scratchpad});
        m_coordinator->apply();
        m_rec.log.clear();
        m_coordinator->stopAll();
        QStringList stops = m_rec.matching(QStringLiteral("stop "));
        stops.sort();
        QCOMPARE(stops.mid(0, 2), (QStringList{"stop input", "stop links"}));
        QVERIFY(stops.contains(QStringLiteral("stop today")) && stops.contains(QStringLiteral("stop scratchpad")));
        QVERIFY(m_coordinator->running().isEmpty());
        QCOMPARE(m_rec.log.mid(2), (QStringList{"calendar-", "clipboard-", "stop input", "stop links",
                                                "release keep-awake", "save today"}));

        // With nothing running the shared services still stop.
        m_rec.log.clear();
        m_coordinator->stopAll();
        QCOMPARE(m_rec.log, (QStringList{"calendar-", "clipboard-", "stop input", "stop links", "release keep-awake",
                                         "save today"}));
    }

    void finishingOnboardingStartsTheModules()
    {
        make(false, {Module::snippets, Module::voice, Module::keys});
        m_coordinator->start();
        QVERIFY(m_coordinator->running().isEmpty());
        m_prefs->setOnboarded(true);
        QTRY_VERIFY_WITH_TIMEOUT(!m_coordinator->running().isEmpty(), patience);
        QCOMPARE(m_coordinator->running(), (ModuleSet{Module::snippets, Module::voice, Module::keys}));
    }

    void activationRearmsInputServices()
    {
        make(false, {Module::snippets, Module::voice, Module::keys});
        m_coordinator->start();
        m_rec.log.clear();
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
        QVERIFY(m_rec.log.isEmpty()); // before onboarding nothing is re-armed

        m_prefs->setOnboarded(true);
        QTRY_VERIFY_WITH_TIMEOUT(!m_coordinator->running().isEmpty(), patience);
        m_rec.log.clear();
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(m_rec.log, (QStringList{"snippets again", "voice again", "key monitor", "window tools", "input"}));
        m_rec.log.clear();
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(m_rec.log.isEmpty());
    }

    void updateCheckOnlyWhenOnboardedAndOn()
    {
        make(true, {});
        m_prefs->setAppAutoUpdate(true);
        m_coordinator->start();
        QVERIFY(!m_rec.log.contains(QStringLiteral("welcome")));
        QVERIFY(!m_rec.log.contains(QStringLiteral("update check"))); // 12 s later, not at once
    }
};

QTEST_MAIN(TestCoordinator)
#include "tst_coordinator.moc"
