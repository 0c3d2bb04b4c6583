#include "core/backup.h"
#include "core/defaults.h"
#include "core/prefs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

namespace {

QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

} // namespace

class TestPrefs final : public QObject {
    Q_OBJECT

    std::unique_ptr<Defaults> m_store;
    int m_suite = 0;

    Defaults& freshStore(const QVariantMap& values = {})
    {
        m_store = std::make_unique<Defaults>(QStringLiteral("tst.prefs.%1").arg(++m_suite));
        m_store->removeAll();
        for (auto it = values.begin(); it != values.end(); ++it)
            m_store->set(it.key(), it.value());
        return *m_store;
    }

    static QVariantMap allFlagsSet()
    {
        QVariantMap m;
        for (const QString& f : Prefs::migrationFlags())
            m.insert(f, true);
        return m;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The desktop's file manager is what the window row leaves out at first.
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        QVERIFY(!config.isEmpty());
        QDir().mkpath(config);
        QFile list(config + QStringLiteral("/mimeapps.list"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("[Added Associations]\ninode/directory=other.desktop;\n"
                   "[Default Applications]\ntext/plain=editor.desktop\ninode/directory = org.example.Files.desktop;spare.desktop;\n");
    }

    void freshInstall()
    {
        Defaults& store = freshStore();
        auto prefs = Prefs::makeForTesting(store);

        QCOMPARE(prefs->modules(), Module::defaultsOn());
        QCOMPARE(prefs->setupSelection(), Module::defaultsOn());
        const TileSet expectedOn{TileKind::nowPlaying, TileKind::agent, TileKind::nextEvent, TileKind::weather,
                                 TileKind::todo, TileKind::shelf, TileKind::controls, TileKind::quickNote,
                                 TileKind::converter, TileKind::colorPicker, TileKind::mirror, TileKind::usage,
                                 TileKind::reminders, TileKind::quitApps, TileKind::meeting};
        QCOMPARE(prefs->tilesOn(), expectedOn);
        QCOMPARE(prefs->tileOrder(), TileKind::defaultOrder());
        QVERIFY(prefs->wideTiles().isEmpty());
        QCOMPARE(prefs->rowExcluded(), QStringList{QStringLiteral("org.example.Files.desktop")});
        QCOMPARE(prefs->agentSoundName(), QStringLiteral("Glass"));
        QCOMPARE(prefs->mascotX(), -24.0);
        QCOMPARE(prefs->focusRules(), FocusRules());
        QCOMPARE(prefs->keySoundProfile(), KeySoundProfile::click);
        QVERIFY(!prefs->devProject().has_value());
        QVERIFY(!prefs->appUpdateLastCheck().has_value());

        QStringList expectedKeys = Prefs::migrationFlags();
        expectedKeys << QStringLiteral("modules") << QStringLiteral("tiles.on");
        QCOMPARE(sorted(store.allValues().keys()), sorted(expectedKeys));
        for (const QString& flag : Prefs::migrationFlags())
            QVERIFY2(store.boolValue(flag), qPrintable(flag));
    }

    void keysAreUnique()
    {
        const QStringList keys = Prefs::keys();
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
        QVERIFY(keys.contains(QStringLiteral("island.navigation")));
    }

    void migrations_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QStringList>("modules");
        QTest::addColumn<QStringList>("storedModulesAfter");

        QTest::newRow("unknown module dropped, all module migrations")
            << QVariantMap{{QStringLiteral("modules"), QStringList{QStringLiteral("island"), QStringLiteral("teleport")}}}
            << QStringList{QStringLiteral("island"), QStringLiteral("assistant"), QStringLiteral("screenshots"),
                           QStringLiteral("downloads")}
            << QStringList{QStringLiteral("island"), QStringLiteral("assistant"), QStringLiteral("screenshots"),
                           QStringLiteral("downloads")};
        QVariantMap none = allFlagsSet();
        none.insert(QStringLiteral("modules"), QStringList{});
        QTest::newRow("empty list with migrations done") << none << QStringList{} << QStringList{};
        QVariantMap partial{{QStringLiteral("modules.assistantMigrated"), true},
                            {QStringLiteral("modules.screenshotsMigrated"), true},
                            {QStringLiteral("modules.downloadsMigrated"), false},
                            {QStringLiteral("modules"), QStringList{QStringLiteral("voice")}}};
        QTest::newRow("only the pending migration runs")
            << partial << QStringList{QStringLiteral("downloads"), QStringLiteral("voice")}
            << QStringList{QStringLiteral("downloads"), QStringLiteral("voice")};
    }

    void migrations()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(QStringList, modules);
        QFETCH(QStringList, storedModulesAfter);
        Defaults& store = freshStore(stored);
        auto prefs = Prefs::makeForTesting(store);
        QCOMPARE(sorted(Modules::rawValues(prefs->modules())), sorted(modules));
        QCOMPARE(sorted(store.stringList(QStringLiteral("modules"))), sorted(storedModulesAfter));
        QVERIFY(store.boolValue(QStringLiteral("modules.downloadsMigrated")));
    }

    void tileMigrationsRunOnce()
    {
        QVariantMap stored{{QStringLiteral("tiles.on"), QStringList{QStringLiteral("clock")}},
                           {QStringLiteral("tiles.added33Migrated"), true},
                           {QStringLiteral("tiles.added35Migrated"), true}};
        Defaults& store = freshStore(stored);
        auto prefs = Prefs::makeForTesting(store);
        QCOMPARE(prefs->tilesOn(), (TileSet{TileKind::clock, TileKind::quitApps, TileKind::meeting}));
        QCOMPARE(sorted(store.stringList(QStringLiteral("tiles.on"))),
                 sorted({QStringLiteral("clock"), QStringLiteral("quitApps"), QStringLiteral("meeting")}));

        QVariantMap done = allFlagsSet();
        done.insert(QStringLiteral("tiles.on"), QStringList{});
        auto again = Prefs::makeForTesting(freshStore(done));
        QVERIFY(again->tilesOn().isEmpty());
        QVERIFY(again->visibleTiles().isEmpty());
    }

    void setupStepClamp_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("loaded");
        QTest::newRow("above") << QVariant(qint64(7)) << 3;
        QTest::newRow("below") << QVariant(qint64(-2)) << 0;
        QTest::newRow("inside") << QVariant(qint64(2)) << 2;
        QTest::newRow("a string") << QVariant(QStringLiteral("2")) << 0;
    }

    void setupStepClamp()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, loaded);
        Defaults& store = freshStore({{QStringLiteral("setup.step"), stored}});
        auto prefs = Prefs::makeForTesting(store);
        QCOMPARE(prefs->setupStep(), loaded);
        prefs->setSetupStep(5);
        QCOMPARE(store.integer(QStringLiteral("setup.step")), qint64(5));
    }

    void tileOrderRepair_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("head");
        QTest::newRow("unknown dropped, rest appended")
            << QStringList{QStringLiteral("weather"), QStringLiteral("hologram"), QStringLiteral("agent")}
            << QStringList{QStringLiteral("weather"), QStringLiteral("agent"), QStringLiteral("nowPlaying"),
                           QStringLiteral("nextEvent"), QStringLiteral("todo")};
        QTest::newRow("a kind named twice stays twice")
            << QStringList{QStringLiteral("meeting"), QStringLiteral("meeting")}
            << QStringList{QStringLiteral("meeting"), QStringLiteral("meeting"), QStringLiteral("nowPlaying")};
        QTest::newRow("absent") << QStringList() << QStringList{QStringLiteral("nowPlaying"), QStringLiteral("agent")};
    }

    void tileOrderRepair()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, head);
        QVariantMap values;
        if (!stored.isEmpty())
            values.insert(QStringLiteral("tiles.order"), stored);
        Defaults& store = freshStore(values);
        auto prefs = Prefs::makeForTesting(store);
        const QStringList order = Tiles::rawValues(prefs->tileOrder());
        QCOMPARE(order.mid(0, head.size()), head);
        for (TileKind k : TileKind::allCases())
            QVERIFY(order.contains(k.rawValue()));
        QCOMPARE(order.size(), TileKind::count + (stored.size() == 2 ? 1 : 0));
        // Repair happens in memory only.
        QCOMPARE(store.stringList(QStringLiteral("tiles.order")), stored);
    }

    void mistypedKeysReadAsDefaults_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("mascotX string") << "island.mascotX" << QVariant(QStringLiteral("left")) << "mascotX" << QVariant(-24.0);
        QTest::newRow("mascotX integer") << "island.mascotX" << QVariant(qint64(5)) << "mascotX" << QVariant(5.0);
        QTest::newRow("hover string") << "island.hover" << QVariant(QStringLiteral("no")) << "openOnHover" << QVariant(true);
        QTest::newRow("hover false") << "island.hover" << QVariant(false) << "openOnHover" << QVariant(false);
        QTest::newRow("keepNotices number") << "island.keepNotices" << QVariant(1.0) << "islandKeepNotices" << QVariant(false);
        QTest::newRow("sound name empty") << "agent.soundName" << QVariant(QString()) << "agentSoundName" << QVariant(QString());
        QTest::newRow("sound name number") << "agent.soundName" << QVariant(3.0) << "agentSoundName" << QVariant(QStringLiteral("Glass"));
        QTest::newRow("excluded empty") << "linara.excluded" << QVariant(QStringList()) << "rowExcluded" << QVariant(QStringList());
        QTest::newRow("excluded number") << "linara.excluded" << QVariant(2.0) << "rowExcluded"
                                         << QVariant(QStringList{QStringLiteral("org.example.Files.desktop")});
    }

    void mistypedKeysReadAsDefaults()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QString, property);
        QFETCH(QVariant, expected);
        auto prefs = Prefs::makeForTesting(freshStore({{key, stored}}));
        QCOMPARE(prefs->property(property.toLatin1().constData()), expected);
    }

    void enumerationsFallBack()
    {
        auto prefs = Prefs::makeForTesting(freshStore({{QStringLiteral("colors.format"), QStringLiteral("cmyk")},
                                                       {QStringLiteral("downloads.audio"), QStringLiteral("flac")},
                                                       {QStringLiteral("keys.profile"), QStringLiteral("Soft")},
                                                       {QStringLiteral("appearance.theme"), QStringLiteral("dusk")},
                                                       {QStringLiteral("downloads.quality"), QStringLiteral("8k")}}));
        QCOMPARE(prefs->colorCopyFormat(), ColorHex::CopyFormat::hex);
        QCOMPARE(prefs->downloadAudio(), AudioFormat::m4a);
        QCOMPARE(prefs->keySoundProfile(), KeySoundProfile::click);
        QCOMPARE(prefs->theme(), AppTheme::system);
        QCOMPARE(prefs->downloadQuality(), VideoQuality::standard);

        auto mp3 = Prefs::makeForTesting(freshStore({{QStringLiteral("downloads.audio"), QStringLiteral("mp3")}}));
        QCOMPARE(mp3->downloadAudio(), AudioFormat::mp3);
    }

    void structuredValues()
    {
        auto broken = Prefs::makeForTesting(freshStore({{QStringLiteral("focus.rules"), QByteArray("{not json")},
                                                        {QStringLiteral("input.rules"), QByteArray("[]")}}));
        QCOMPARE(broken->focusRules(), FocusRules());
        QCOMPARE(broken->inputRules(), InputRules());

        Defaults& store = freshStore();
        auto prefs = Prefs::makeForTesting(store);
        FocusRules rules;
        rules.darkMode = true;
        prefs->setFocusRules(rules);
        prefs->updateMixerMemory([](MixerMemory& m) { m.gains.insert(QStringLiteral("org.example.player"), 0.5f); });
        prefs->setShortcutButtons({ShortcutButton::make(QStringLiteral("Licht"), QStringLiteral("bolt.fill"))});
        auto reloaded = Prefs::makeForTesting(store);
        QCOMPARE(reloaded->focusRules(), rules);
        QCOMPARE(reloaded->mixerMemory(), prefs->mixerMemory());
        QCOMPARE(reloaded->shortcutButtons(), prefs->shortcutButtons());
        const QJsonDocument doc = QJsonDocument::fromJson(*store.data(QStringLiteral("focus.rules")));
        QCOMPARE(doc.object().value(QStringLiteral("darkMode")).toBool(), true);
    }

    void equalAssignmentWritesWithoutNotifying()
    {
        Defaults& store = freshStore();
        auto prefs = Prefs::makeForTesting(store);
        QSignalSpy spy(prefs.get(), &Prefs::weatherCityChanged);
        QVERIFY(!store.contains(QStringLiteral("weather.city")));
        prefs->setWeatherCity(QString());
        QCOMPARE(spy.count(), 0);
        QVERIFY(store.contains(QStringLiteral("weather.city")));
        prefs->setWeatherCity(QStringLiteral("Bern"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(store.string(QStringLiteral("weather.city")), std::optional<QString>(QStringLiteral("Bern")));
    }

    void mutationsAlwaysNotify()
    {
        Defaults& store = freshStore();
        auto prefs = Prefs::makeForTesting(store);
        QSignalSpy modules(prefs.get(), &Prefs::modulesChanged);
        QSignalSpy tiles(prefs.get(), &Prefs::tilesOnChanged);
        QSignalSpy wide(prefs.get(), &Prefs::wideTilesChanged);
        QSignalSpy visible(prefs.get(), &Prefs::visibleTilesChanged);

        prefs->set(Module::island, true); // already on
        QCOMPARE(modules.count(), 1);
        prefs->updateTilesOn([](TileSet& s) { s.remove(TileKind::clock); }); // not on
        QCOMPARE(tiles.count(), 1);
        QCOMPARE(visible.count(), 2);
        store.remove(QStringLiteral("tiles.wide"));
        prefs->toggleWide(TileKind::weather);
        prefs->toggleWide(TileKind::weather);
        QCOMPARE(wide.count(), 2);
        QVERIFY(prefs->wideTiles().isEmpty());
        QCOMPARE(store.stringList(QStringLiteral("tiles.wide")), QStringList());
        QVERIFY(store.contains(QStringLiteral("tiles.wide")));
    }

    void optionalValuesRemoveTheirKeys()
    {
        Defaults& store = freshStore();
        auto prefs = Prefs::makeForTesting(store);
        prefs->setDevProject(QStringLiteral("/home/ich/projekt"));
        prefs->setAppUpdateLastCheck(QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC));
        QVERIFY(store.contains(QStringLiteral("dev.project")));
        QCOMPARE(store.doubleValue(QStringLiteral("app.updateLastCheck")), 1.8e9);
        QCOMPARE(*Prefs::makeForTesting(store)->appUpdateLastCheck(), QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC));
        prefs->setDevProject(std::nullopt);
        prefs->setAppUpdateLastCheck(std::nullopt);
        QVERIFY(!store.contains(QStringLiteral("dev.project")));
        QVERIFY(!store.contains(QStringLiteral("app.updateLastCheck")));
    }

    void visibleTiles_data()
    {
        QTest::addColumn<QStringList>("modules");
        QTest::addColumn<QStringList>("visible");
        const QStringList on{QStringLiteral("agent"), QStringLiteral("todo"), QStringLiteral("quickNote"),
                             QStringLiteral("weather")};
        QTest::newRow("no modules") << QStringList{} << QStringList{QStringLiteral("weather")};
        QTest::newRow("agent module")
            << QStringList{QStringLiteral("agent")} << QStringList{QStringLiteral("agent"), QStringLiteral("weather")};
        QTest::newRow("today module")
            << QStringList{QStringLiteral("today")}
            << QStringList{QStringLiteral("weather"), QStringLiteral("todo"), QStringLiteral("quickNote")};
    }

    void visibleTiles()
    {
        QFETCH(QStringList, modules);
        QFETCH(QStringList, visible);
        QVariantMap stored = allFlagsSet();
        stored.insert(QStringLiteral("modules"), modules);
        stored.insert(QStringLiteral("tiles.on"), QStringList{QStringLiteral("agent"), QStringLiteral("todo"),
                                                              QStringLiteral("quickNote"), QStringLiteral("weather")});
        auto prefs = Prefs::makeForTesting(freshStore(stored));
        QCOMPARE(Tiles::rawValues(prefs->visibleTiles()), visible);
        TileList tools;
        for (TileKind k : prefs->visibleTiles())
            if (k.category() == TileCategory::tools)
                tools << k;
        QCOMPARE(prefs->visibleTiles(TileCategory::tools), tools);
    }

    void restoredSettingsAreNotOverwritten()
    {
        Defaults& store = freshStore();
        auto prefs = Prefs::makeForTesting(store);
        store.set(QStringLiteral("weather.city"), QStringLiteral("Chur")); // as a restore writes it
        Backup::markRestoreCompleted();
        prefs->setWeatherCity(QStringLiteral("Basel"));
        Backup::resetRestoreLatchForTesting();
        QCOMPARE(prefs->weatherCity(), QStringLiteral("Basel"));
        QCOMPARE(store.string(QStringLiteral("weather.city")), std::optional<QString>(QStringLiteral("Chur")));
    }

    void testSuiteUnderAppData()
    {
        QVERIFY(qEnvironmentVariableIsSet("APP_DATA"));
        QVERIFY(Prefs::suiteName().startsWith(QStringLiteral("ch.tarnwick.quellix.test.")));
        // What writes the standard store beside Prefs (the theme, window
        // places, Notion) stays in the data folder's suite as well.
        QCOMPARE(Defaults::standard().suiteName(), Prefs::suiteName());
        QCOMPARE(&Prefs::shared().store(), &Defaults::standard());
        Prefs::shared().setWeatherCity(QStringLiteral("Thun"));
        Defaults::standard().set(QStringLiteral("island.style"), QStringLiteral("glass"));
        QVERIFY(Defaults::standard().sync());
        QVERIFY(QFile::exists(Defaults::standard().filePath()));
        QVERIFY(!QFile::exists(Defaults::directory() + QStringLiteral("/ch.tarnwick.quellix.json")));
    }
};

QTEST_GUILESS_MAIN(TestPrefs)
#include "tst_prefs.moc"
