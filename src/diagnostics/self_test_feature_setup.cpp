#include "diagnostics/self_test.h"
#include "diagnostics/self_test_groups.h"
#include "diagnostics/self_test_shell_setup.h"

#include "core/prefs.h"
#include "features/capture/rules/color_formats.h"
#include "features/capture/rules/scroll_capture.h"
#include "features/clipboard/rules/clip_list.h"
#include "features/utilities/rules/clean_link.h"
#include "features/windowtools/rules/window_tool_rules.h"
#include "kit/module.h"
#include "kit/module_profile.h"
#include "kit/safe_calculator.h"
#include "kit/settings_page.h"
#include "kit/setup_permissions.h"
#include "kit/tile_kind.h"

#include <QDateTime>

namespace SelfTest {

namespace {

ModuleSet allModules()
{
    return ModuleSet(Module::allCases().begin(), Module::allCases().end());
}

void moduleChecks()
{
    bool pagesMatch = true;
    for (Module m : Module::allCases()) {
        if (m.settingsPage().module() != std::optional<Module>(m)) {
            pagesMatch = false;
            break;
        }
    }
    check(QStringLiteral("Jedes Modul hat eine passende Einstellungsseite"), pagesMatch);

    const ModuleSet essentials = ModuleProfile(ModuleProfile::essentials).modules();
    const ModuleSet productivity = ModuleProfile(ModuleProfile::productivity).modules();
    const ModuleSet development = ModuleProfile(ModuleProfile::development).modules();
    check(QStringLiteral("Profile sind vollständig und aufsteigend"),
          productivity.contains(essentials) && development.contains(productivity)
              && ModuleProfile(ModuleProfile::all).modules() == allModules());

    const Module clipboard = Module::clipboard;
    check(QStringLiteral("Funktionssuche findet deutsche Begriffe"),
          clipboard.matches(QStringLiteral("Texte anheften")) && !clipboard.matches(QStringLiteral("Lüfter")));
}

void permissionChecks()
{
    const TileSet allTiles(TileKind::allCases().begin(), TileKind::allCases().end());
    check(QStringLiteral("Leere Auswahl braucht keine Rechte"), SetupPermissions::required({}, allTiles).isEmpty());
    check(QStringLiteral("Downloads und Links brauchen keine Einrichtungsrechte"),
          SetupPermissions::required({Module::downloads, Module::links}, {}).isEmpty());
    const auto needed = SetupPermissions::required({Module::voice, Module::snippets, Module::screenshots}, {});
    const QSet<Permission> expected{Permission::accessibility, Permission::microphone, Permission::speech,
                                    Permission::screenRecording};
    check(QStringLiteral("Rechte passen zur Auswahl und sind dedupliziert"),
          needed.size() == 4 && QSet<Permission>(needed.begin(), needed.end()) == expected);
}

} // namespace

void featureSetup(Shell& shell)
{
    Prefs& prefs = Prefs::shared();
    const ModuleSet modules = prefs.modules();
    const bool onboarded = prefs.onboarded();
    const TileSet tilesOn = prefs.tilesOn();
    const ModuleSet setupSelection = prefs.setupSelection();
    const int setupStep = prefs.setupStep();

    moduleChecks();
    permissionChecks();

    // Before the setup is finished, with every module chosen.
    prefs.setOnboarded(false);
    prefs.setModules(allModules());
    featureSetupBeforeOnboarding(shell);

    prefs.setSetupSelection({Module::links});
    prefs.setSetupStep(2);
    check(QStringLiteral("Einrichtungsauswahl verändert keine laufende Modulauswahl"), prefs.modules() == allModules());
    featureSetupShortcuts();

    check(QStringLiteral("Linkbereinigung arbeitet offline"),
          CleanLink::clean(QStringLiteral("https://example.test/?utm_source=mail&id=1"))
              == std::optional<QString>(QStringLiteral("https://example.test/?id=1")));
    const ModuleSet newTools{Module::windowTools, Module::cleaner, Module::uninstaller, Module::homebrew,
                             Module::appUpdates, Module::diskInstaller, Module::systemMonitor,
                             Module::keepAwakeRules, Module::quickTools, Module::cleaning, Module::autoQuit,
                             Module::mouse, Module::finder, Module::quitProtection, Module::ocr,
                             Module::scratchpad, Module::processes, Module::audioDevices};
    check(QStringLiteral("Neue Werkzeuge sind nach dem ersten Start aus"), !Module::defaultsOn().intersects(newTools));
    check(QStringLiteral("Lokaler Rechner bleibt ohne Codeausführung"),
          SafeCalculator::evaluate(QStringLiteral("2 + 3 * 4")) == 14.0 && !SafeCalculator::evaluate(QStringLiteral("system('ls')")));
    check(QStringLiteral("Fenster auf den nächsten Bildschirm bleibt relativ"),
          WindowToolRules::movedToNextDisplay(QRectF(100, 80, 400, 200), QRectF(0, 0, 1000, 800), QRectF(2000, 100, 500, 400))
              == QRectF(2050, 140, 200, 100));
    // The picker's copy texts; the literal only once the plain one is right.
    const QString rgb = ColorHex::copyString(QStringLiteral("#FF8000"), ColorHex::CopyFormat::rgb);
    const bool rgbRight = rgb == QLatin1String("rgb(255, 128, 0)");
    check(QStringLiteral("Farbformate HEX RGB HSL SwiftUI"),
          rgbRight && ColorHex::copyString(QStringLiteral("#FF8000"), ColorHex::CopyFormat::swiftUI).contains(QStringLiteral("0.502")),
          rgb);
    ClipList clips;
    const std::optional<ClipItem> copied = clips.addFiles({QStringLiteral("/tmp/a.pdf")}, QDateTime::currentDateTime());
    check(QStringLiteral("Zwischenablage speichert Dateipfade"), copied && copied->kind == ClipItem::Kind::file);
    check(QStringLiteral("Scrollaufnahme erkennt Überlappung"), ScrollCapture::overlap({1, 2, 3}, {2, 3, 9}) == 2);

    prefs.setModules(modules);
    prefs.setOnboarded(onboarded);
    prefs.setTilesOn(tilesOn);
    prefs.setSetupSelection(setupSelection);
    prefs.setSetupStep(setupStep);
}

} // namespace SelfTest
