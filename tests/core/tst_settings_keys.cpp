// Every key the program's stores write into the settings, and what a backup
// does with it: the stores themselves write, the key table answers.

#include "core/backup.h"
#include "core/defaults.h"
#include "core/hot_keys.h"
#include "core/prefs.h"
#include "app/windows.h"
#include "features/capture/color_samples.h"
#include "features/input/mouse_acceleration.h"
#include "features/island/tiles/currency_rates.h"
#include "features/systemtools/system_tool_preferences.h"
#include "features/windowtools/spaces_order_controller.h"
#include "features/windowtools/window_tool_preferences.h"
#include "platform/fake/pointer_acceleration_fake.h"
#include "platform/fake/workspace_order_fake.h"
#include "settings/backup_readers.h"
#include "support/declared_keys.h"
#include "support/local_http_server.h"
#include "support/patience.h"
#include "ui/island_theme.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <type_traits>

namespace {

/// A setting whose value is, or holds, text the user or an archive chose:
/// a name, a path, an address, a list of those.
template <class Type>
constexpr bool carriesText = !std::is_arithmetic_v<Type> && !std::is_enum_v<Type> && !std::is_same_v<Type, ModuleSet>
    && !std::is_same_v<Type, TileList> && !std::is_same_v<Type, TileSet> && !std::is_same_v<Type, OptionalDate>;

/// A suite of its own, empty.
std::unique_ptr<Defaults> emptySuite(const QString& name)
{
    auto store = std::make_unique<Defaults>(name);
    store->removeAll();
    return store;
}

/// Has the stores that take their settings from outside write every key
/// they keep into `store`, each its own way.
void runTheStores(Defaults& store)
{
    auto prefs = Prefs::makeForTesting(store);
    prefs->setWeatherCity(QStringLiteral("Luzern"));
    WindowToolPreferences tools(store);
#define QUELLIX_TEST_WTP_SET(Type, name, Name, key) tools.set##Name(tools.name());
    QUELLIX_WINDOW_TOOL_PREFS(QUELLIX_TEST_WTP_SET)
#undef QUELLIX_TEST_WTP_SET
    SystemToolPreferences system(store);
#define QUELLIX_TEST_STP_SET(name, Name, suffix, fallback) system.set##Name(!system.name());
    QUELLIX_SYSTEM_TOOL_FLAGS(QUELLIX_TEST_STP_SET)
#undef QUELLIX_TEST_STP_SET
    system.setAwakeApps({QStringLiteral("org.example.Player")});
    HotKeys keys(store);
    keys.reset();
    // The colour picker's memory.
    ColorSamples colors(store, ColorSamples::Environment{
                                   [](auto done) { done(std::nullopt); },
                                   [] { return ColorHex::CopyFormat::hex; },
                                   [](const QString&, std::function<void(bool)> done) { done(true); },
                                   [](const Toast&, double) {},
                                   [] { return false; },
                               });
    colors.add(QStringLiteral("#336699"));
    // What was handed back to the desktop: the workspaces' order, the
    // pointer's acceleration.
    FakeWorkspaceOrder desktop;
    desktop.value = true;
    SpacesOrderController spaces(desktop, store, false);
    spaces.setEnabled(true);
    FakePointerAcceleration pointer;
    pointer.profiles.insert(QStringLiteral("Maus"), QByteArray("\x01", 1));
    MouseAcceleration::setDisabled(true, store, pointer);
    // The currency rates' cache, from a service of the test's own.
    LocalHttpServer service;
    QFile latest(QStringLiteral(QUELLIX_TEST_DATA "/tiles/frankfurter_latest.json"));
    QVERIFY(latest.open(QIODevice::ReadOnly));
    service.handler = [answer = latest.readAll()](const QUrl&) { return LocalHttpServer::Answer{200, answer}; };
    CurrencyRates rates(store, [] { return QDateTime::currentDateTimeUtc(); });
    rates.setBase(service.base());
    rates.refreshIfNeeded();
    QTRY_VERIFY_WITH_TIMEOUT(!rates.loading(), patience);
    QVERIFY(!rates.failed());
}

/// Has the stores that keep their settings in the standard store write
/// theirs: the accent, the island's look, the windows' places.
void runTheStandardStores()
{
    ThemeStore::shared().setThemeID(QStringLiteral("blue"));
    ThemeStore::shared().setCustomHex(0x336699);
    IslandTheme::shared().setStyle(IslandStyle::glass);
    for (const Windows::Kind kind : {Windows::Kind::agent, Windows::Kind::settings}) {
        Windows::show(kind);
        QWidget* window = Windows::window(kind);
        QVERIFY(window);
        QVERIFY(window->close());
    }
}

} // namespace

class TestSettingsKeys final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyKeyTheStoresWriteIsDeclared();
    void aRoundTripBringsBackEveryRestorableKey();
    void perAccountKeysNeedAPlainAccountName_data();
    void perAccountKeysNeedAPlainAccountName();
    void restorableTextIsADecision();
};

void TestSettingsKeys::everyKeyTheStoresWriteIsDeclared()
{
    // The other stores (the multi-track recorder, Notion, the usage extras)
    // are checked where their own cases run them.
    auto store = emptySuite(QStringLiteral("tst.keys.stores"));
    runTheStores(*store);
    QVERIFY(store->allValues().size() > 20);
    QCOMPARE(DeclaredKeys::undeclared(*store), QStringList());
    for (const char* key : {SettingsKey::colorsRecent, SettingsKey::windowToolsSpacesBackup, SettingsKey::windowToolsSpacesHadValue,
                            SettingsKey::windowToolsSpacesValue, SettingsKey::mouseAccelerationBackup,
                            SettingsKey::mouseAccelerationHadValue, SettingsKey::ratesEur, SettingsKey::ratesDay,
                            SettingsKey::ratesFetched})
        QVERIFY2(store->contains(QLatin1String(key)), key);
    Defaults& standard = Defaults::standard();
    standard.removeAll();
    runTheStandardStores();
    QCOMPARE(DeclaredKeys::undeclared(standard), QStringList());
    for (const char* key : {SettingsKey::appearanceAccent, SettingsKey::appearanceAccentCustom, SettingsKey::islandStyle,
                            SettingsKey::windowsAgentFrame, SettingsKey::windowsSettingsFrame})
        QVERIFY2(standard.contains(QLatin1String(key)), key);
}

void TestSettingsKeys::aRoundTripBringsBackEveryRestorableKey()
{
    // What the stores wrote, and a value for every other key the table lets
    // an archive bring, the recorder's tracks and Notion's databases of an
    // account among them: exported from one home and imported into a fresh
    // one, each comes back as it was.
    Backup::resetRestoreLatchForTesting();
    QTemporaryDir root;
    const QString oldData = root.filePath(QStringLiteral("old"));
    const QString newData = root.filePath(QStringLiteral("new"));
    QVERIFY(QDir().mkpath(oldData) && QDir().mkpath(newData));
    const QString oldDomain = QStringLiteral("tst.keys.old");
    const QString newDomain = QStringLiteral("tst.keys.new");
    auto old = emptySuite(oldDomain);
    runTheStores(*old);
    // Each in its key's own type: an archive's value of another is refused.
    const auto ofType = [](StoredType type) -> QVariant {
        switch (type) {
        case StoredType::flag: return true;
        case StoredType::integer: return qint64(7);
        case StoredType::number: return 0.25;
        case StoredType::text: return QStringLiteral("Wert");
        case StoredType::strings: return QStringList{QStringLiteral("Wert")};
        case StoredType::data: return QByteArray("{}");
        case StoredType::date: return QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
        case StoredType::dict: return QVariantMap{{QStringLiteral("a"), QStringLiteral("b")}};
        }
        return {};
    };
    for (const QString& key : Backup::knownKeys()) {
        if (Backup::restoreClass(key) == KeyRestore::fromBackup && !old->contains(key))
            old->set(key, ofType(*Backup::storedType(key)));
    }
    const QString target = QStringLiteral(R"({"database":{"id":"tasks-db","title":"Aufgaben"}})");
    old->set(QStringLiteral("notion.tasks.default"), target);
    old->set(QStringLiteral("notion.events.default"), target);
    QVERIFY(old->sync());
    const QVariantMap before = old->allValues();

    const QString archive = root.filePath(QStringLiteral("home.quellixbackup"));
    QCOMPARE(Backup::exportBackup(archive, oldData, *old, oldDomain), std::nullopt);
    auto fresh = emptySuite(newDomain);
    const StoreReaders readers;
    const Backup::ImportResult result = Backup::importBackup(archive, newData, *fresh, newDomain, readers);
    QVERIFY2(result.ok(), qPrintable(result.failure ? result.failure->description() : QString()));
    const QVariantMap after = fresh->allValues();
    QStringList missing;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (Backup::restoreClass(it.key()) == KeyRestore::fromBackup && !TypedJson::sameValue(after.value(it.key()), it.value()))
            missing << it.key();
    }
    QCOMPARE(missing, QStringList());
    for (const char* key : {"capture.tracks.systemAudio", "capture.tracks.microphone", "capture.tracks.cursor", "usage.copilot",
                            "usage.codexHomes", "notion.tasks.default", "notion.events.default"})
        QVERIFY2(after.contains(QLatin1String(key)), key);
}

void TestSettingsKeys::perAccountKeysNeedAPlainAccountName_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("declared");
    QTest::newRow("the account") << "notion.tasks.default" << true;
    QTest::newRow("the self test's") << "notion.events.selftest" << true;
    QTest::newRow("no account") << "notion.tasks." << false;
    QTest::newRow("a path for an account") << "notion.tasks.a/b" << false;
    QTest::newRow("a dot in it") << "notion.tasks.a.b" << false;
    QTest::newRow("another prefix") << "notion.pages.default" << false;
}

void TestSettingsKeys::perAccountKeysNeedAPlainAccountName()
{
    QFETCH(QString, key);
    QFETCH(bool, declared);
    QCOMPARE(Backup::restoreClass(key) == KeyRestore::fromBackup, declared);
}

void TestSettingsKeys::restorableTextIsADecision()
{
    // Text an archive sets as it is (a name, a path, an address) may decide
    // what the program opens or where it sends something: a new key of that
    // kind declared restorable is a decision this list asks for. Folders
    // and addresses have classes of their own (their lists are pinned with
    // the backup's cases).
    QStringList text;
#define QUELLIX_TEST_TEXT(Type, name, Name, key, Codec, fallback, restore) \
    if (KeyRestore::restore == KeyRestore::fromBackup && carriesText<Type>) \
        text << QStringLiteral(key);
    QUELLIX_PREFS(QUELLIX_TEST_TEXT)
#undef QUELLIX_TEST_TEXT
    QCOMPARE(text, (QStringList{"island.navigation", "island.calendars", "island.noteDraft", "island.converterDraft",
                                "tiles.shortcuts", "weather.city", "input.rules", "apps.autoQuit", "assistant.voice",
                                "assistant.model", "agent.soundName", "linara.excluded", "mixer.memory", "focus.rules"}));
    // The other stores' keys have no declared type: every one that an
    // archive may set is listed.
    QStringList shared;
#define QUELLIX_TEST_SHARED(key, type, restore) \
    if (KeyRestore::restore == KeyRestore::fromBackup) \
        shared << QString::fromLatin1(key);
    QUELLIX_SHARED_DOMAIN_KEYS(QUELLIX_TEST_SHARED)
    QUELLIX_SHARED_DOMAIN_PREFIXES(QUELLIX_TEST_SHARED)
#undef QUELLIX_TEST_SHARED
    QCOMPARE(shared,
             (QStringList{"island.style", "appearance.accent", "appearance.accentCustom", "colors.recent", "hotkeys",
                          "capture.tracks.systemAudio", "capture.tracks.microphone", "capture.tracks.cursor", "usage.copilot",
                          "usage.codexHomes", "windowTools.greenButton", "windowTools.fixedSpaces", "windowTools.switcher",
                          "windowTools.dockPreview", "windowTools.previewImages", "windowTools.dockClick",
                          "windowTools.focusMouse", "windowTools.edgeSnap", "windowTools.modifierDrag", "windowTools.excluded",
                          "windowTools.hoverDelay", "systemtools.cpu", "systemtools.memory", "systemtools.disk",
                          "systemtools.network", "systemtools.devices", "systemtools.power", "systemtools.notify",
                          "systemtools.alertCPU", "systemtools.alertMemory", "systemtools.alertDisk", "systemtools.alertBattery",
                          "systemtools.awakePower", "systemtools.awakeDisplay", "systemtools.awakeDisplaySleep",
                          "systemtools.awakeApps", "notion.tasks.", "notion.events."}));
}

QTEST_MAIN(TestSettingsKeys)
#include "tst_settings_keys.moc"
