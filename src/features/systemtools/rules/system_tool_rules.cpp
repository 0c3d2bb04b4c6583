#include "features/systemtools/rules/system_tool_rules.h"

#include <algorithm>
#include <cmath>

NetworkTotals::Rate NetworkTotals::rate(const NetworkTotals& older, double seconds) const
{
    if (!(seconds > 0))
        return {};
    const auto one = [seconds](quint64 newer, quint64 old) {
        return newer < old ? 0.0 : double(newer - old) / seconds;
    };
    return {one(received, older.received), one(sent, older.sent)};
}

bool SustainedThreshold::evaluate(bool exceeded, const QDateTime& now, double duration)
{
    if (!exceeded) {
        since.reset();
        return false;
    }
    if (!since)
        since = now;
    return double(since->msecsTo(now)) / 1000.0 >= std::max(0.0, duration);
}

bool AwakeRule::wanted(const std::optional<QDateTime>& manualUntil, const QDateTime& now, bool onPower, bool requirePower,
                       bool externalDisplay, bool requireDisplay, const QSet<QString>& runningApps,
                       const QSet<QString>& selectedApps)
{
    if (manualUntil && *manualUntil > now)
        return true;
    if (onPower && requirePower)
        return true;
    if (externalDisplay && requireDisplay)
        return true;
    return selectedApps.intersects(runningApps);
}

QString ThermalLabel::german(int state)
{
    switch (state) {
    case 0:
        return QStringLiteral("Normal");
    case 1:
        return QStringLiteral("Erhöht");
    case 2:
        return QStringLiteral("Stark");
    case 3:
        return QStringLiteral("Kritisch");
    default:
        return QStringLiteral("Unbekannt");
    }
}

double MemoryPressurePlan::compressorShare(quint64 compressor, quint64 wired, quint64 internalPages)
{
    // In floating point: three large counts must not overflow their sum.
    const double sum = double(compressor) + double(wired) + double(internalPages);
    if (sum <= 0)
        return 0;
    return std::min(1.0, double(compressor) / sum);
}

QList<ProcessUsage> ProcessSnapshot::rank(QList<ProcessUsage> entries, int limit)
{
    if (limit <= 0)
        return {};
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ProcessUsage& a, const ProcessUsage& b) { return a.memoryBytes > b.memoryBytes; });
    if (entries.size() > limit)
        entries.resize(limit);
    return entries;
}
