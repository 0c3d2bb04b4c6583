#include "diagnostics/self_test.h"
#include "diagnostics/self_test_groups.h"

#include "core/save_report.h"
#include "features/island/island_model.h"

#include <QUuid>

namespace SelfTest {

void saveReport()
{
    auto& island = IslandModel::shared();
    const QString label = QStringLiteral("Selbsttest");
    const auto failing = [] { return false; }; // stands for a write without permission
    // The newest toast the island has: shown, or waiting for its window
    // (which a self test does not open).
    const auto latest = [&island]() -> std::optional<Toast> {
        const QList<Toast> held = island.held();
        return held.isEmpty() ? island.toast() : std::optional<Toast>(held.last());
    };
    auto currentId = [&latest] { return latest() ? latest()->id : QUuid(); };

    island.setToast(std::nullopt);
    SaveReport::attempt(label, failing);
    const auto shown = latest();
    check(QStringLiteral("Speicherfehler wird gemeldet"),
          shown && shown->text == QStringLiteral("Selbsttest konnte nicht gespeichert werden") && shown->warm,
          shown ? shown->text : QStringLiteral("kein Hinweis"));
    const QUuid first = currentId();

    SaveReport::attempt(label, failing);
    check(QStringLiteral("Speicherfehler nur einmal pro Minute"), currentId() == first);

    SaveReport::attempt(label, [] { return true; });
    check(QStringLiteral("Erfolgreiches Speichern bleibt still"), currentId() == first);

    island.setToast(std::nullopt);
}

} // namespace SelfTest
