#include "core/self_test.h"

#include "core/prefs.h"
#include "features/systemtools/focus_mode.h"
#include "features/systemtools/service/process_snapshot.h"
#include "features/systemtools/system_controls.h"
#include "features/systemtools/system_stats.h"

namespace SelfTest {

void systemValues()
{
    const QList<ProcessUsage> heaviest = ProcessSnapshot::heaviest(8, 0);
    check(QStringLiteral("Prozessliste nach Speicher lesbar"),
          !heaviest.isEmpty() && heaviest.constFirst().memoryBytes >= heaviest.constLast().memoryBytes,
          QString::number(heaviest.size()));

    SystemStats& stats = SystemStats::shared();
    stats.sample();
    const double free = stats.diskFree().value_or(0);
    check(QStringLiteral("Systemwerte: RAM und freier Platz"), stats.memoryUsed() > 0.5 && free > 0,
          QString::number(stats.memoryUsed(), 'f', 1) + QStringLiteral(" GB, ") + QString::number(free, 'f', 1)
              + QStringLiteral(" GB"));
}

void focusRules()
{
    SystemControls& controls = SystemControls::shared();
    Prefs& prefs = Prefs::shared();
    const FocusRules kept = prefs.focusRules();
    prefs.setFocusRules(FocusRules{false, false, false, true});
    controls.setKeepAwake(false);
    waitUntil([&controls] { return !controls.keepAwake() && !controls.refreshing(); }, 50, 100);
    if (!controls.canKeepAwake()) {
        skip(QStringLiteral("Fokus-Regeln: kein Dienst zum Wachhalten (Portal, Bildschirmschoner oder logind)"));
        prefs.setFocusRules(kept);
        return;
    }

    FocusMode mode(controls, prefs);
    bool applied = false;
    QObject::connect(&mode, &FocusMode::startApplied, &mode, [&applied] { applied = true; });
    mode.began();
    waitUntil([&] { return applied && controls.keepAwake(); }, 50, 100);
    check(QStringLiteral("Fokus-Regeln: Computer bleibt während des Fokus wach"), controls.keepAwake());

    // Ending runs the end plan of the rules in force against the state before.
    mode.ended();
    waitUntil([&controls] { return !controls.keepAwake(); }, 50, 100);
    check(QStringLiteral("Fokus-Regeln: danach wieder wie vorher"), !controls.keepAwake());
    prefs.setFocusRules(kept);
}

} // namespace SelfTest
