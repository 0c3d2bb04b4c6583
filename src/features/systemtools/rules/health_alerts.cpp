#include "features/systemtools/rules/health_alerts.h"

namespace HealthAlerts {

QString text(Alert alert)
{
    switch (alert) {
    case Alert::diskAlmostFull:
        return QStringLiteral("Speicherplatz fast voll");
    case Alert::memoryPressure:
        return QStringLiteral("Arbeitsspeicher unter Druck");
    case Alert::batteryLow:
        return QStringLiteral("Batterie fast leer");
    case Alert::hot:
        return QStringLiteral("Dein Computer ist sehr warm");
    }
    return {};
}

QString symbol(Alert alert)
{
    switch (alert) {
    case Alert::diskAlmostFull:
        return QStringLiteral("internaldrive");
    case Alert::memoryPressure:
        return QStringLiteral("memorychip");
    case Alert::batteryLow:
        return QStringLiteral("battery.25percent");
    case Alert::hot:
        return QStringLiteral("thermometer.high");
    }
    return {};
}

QList<Alert> alerts(std::optional<double> freeDiskGB, bool memoryPressureCritical, std::optional<int> battery,
                    bool charging, int thermal)
{
    QList<Alert> out;
    if (freeDiskGB && *freeDiskGB < diskLimitGB)
        out << Alert::diskAlmostFull;
    if (memoryPressureCritical)
        out << Alert::memoryPressure;
    if (battery && *battery <= batteryLimit && !charging)
        out << Alert::batteryLow;
    if (thermal >= 2)
        out << Alert::hot;
    return out;
}

} // namespace HealthAlerts
