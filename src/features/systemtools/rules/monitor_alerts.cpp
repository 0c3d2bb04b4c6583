#include "features/systemtools/rules/monitor_alerts.h"

QString MonitorAlerts::cpuText() { return QStringLiteral("CPU seit mindestens 20 Sekunden über 90 %"); }
QString MonitorAlerts::memoryText() { return QStringLiteral("Mehr als 90 % des Arbeitsspeichers belegt"); }
QString MonitorAlerts::diskText() { return QStringLiteral("Weniger als 10 GB auf dem Laufwerk des persönlichen Ordners frei"); }
QString MonitorAlerts::batteryText(int percent) { return QStringLiteral("Akku bei %1 %").arg(percent); }

MonitorAlerts::Result MonitorAlerts::check(const MonitorSample& sample, const Switches& switches, double totalMemoryGB)
{
    Result result;
    // Evaluated at every sample, so the measurement starts over as soon as the
    // load drops, the switch is off or the CPU is not sampled.
    const bool cpuHigh = switches.cpu && sample.cpu && *sample.cpu > cpuLimit;
    if (cpuThreshold.evaluate(cpuHigh, sample.date, cpuSeconds))
        result.notices << cpuText();
    if (switches.memory) {
        const double used = sample.memoryGB.value_or(0);
        const bool full = totalMemoryGB >= 1 ? used / totalMemoryGB > memoryLimit : used > memoryLimit;
        if (full)
            result.notices << memoryText();
    }
    if (switches.disk && sample.diskFreeGB && *sample.diskFreeGB < diskLimitGB)
        result.notices << diskText();
    if (switches.battery && sample.battery && *sample.battery <= batteryLimit && !sample.onPower)
        result.notices << batteryText(*sample.battery);

    for (const QString& text : std::as_const(result.notices)) {
        const auto last = lastAlert.constFind(text);
        if (last != lastAlert.constEnd() && double(last->msecsTo(sample.date)) / 1000.0 < repeatSeconds)
            continue;
        lastAlert.insert(text, sample.date);
        result.reports << text;
    }
    return result;
}
