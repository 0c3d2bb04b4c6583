#include "diagnostics/self_test_shell_setup.h"

#include "core/hot_keys.h"
#include "core/prefs.h"
#include "diagnostics/self_test.h"

namespace SelfTest {

void featureSetupBeforeOnboarding(Shell& shell)
{
    Prefs& prefs = Prefs::shared();
    // The coordinator was never started here; only this apply can start anything.
    shell.applyModules();
    check(QStringLiteral("Vor Abschluss der Einrichtung laufen keine Module"), shell.runningModules().isEmpty());

    bool noneEnabled = true;
    for (HotKeyAction action : HotKeyActions::allCases())
        noneEnabled = noneEnabled && !HotKeyActions::isEnabled(action, prefs);
    check(QStringLiteral("Vor Abschluss sind keine globalen Kurzbefehle aktiv"), noneEnabled);
}

void featureSetupShortcuts()
{
    Prefs& prefs = Prefs::shared();
    prefs.setOnboarded(true);
    prefs.setModules({Module::clipboard});
    check(QStringLiteral("Zwischenablage-Kurzbefehl funktioniert ohne Insel"),
          HotKeyActions::isEnabled(HotKeyAction::clipboard, prefs)
              && !HotKeyActions::isEnabled(HotKeyAction::toggleIsland, prefs));

    prefs.setModules({Module::island});
    prefs.setTilesOn({});
    check(QStringLiteral("Verlauf ohne Modul und Kachel ist aus"), !HotKeyActions::isEnabled(HotKeyAction::clipboard, prefs));

    prefs.setTilesOn({TileKind::clipboard});
    check(QStringLiteral("Zwischenablage-Kachel erhält bisherigen Kurzbefehl"),
          HotKeyActions::isEnabled(HotKeyAction::clipboard, prefs));
}

} // namespace SelfTest
