#pragma once

#include "kit/export.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// Two byte counters: received and sent on the network, or read and written
/// on the disks. Pure value; any thread.
struct NetworkTotals {
    quint64 received = 0;
    quint64 sent = 0;

    struct Rate {
        double received = 0;
        double sent = 0;
        friend bool operator==(const Rate&, const Rate&) = default;
    };
    /// Bytes per second from `older` to these totals. Not a positive time
    /// gives 0 for both; a counter that went down (a reset) gives 0 for that
    /// field alone.
    Rate rate(const NetworkTotals& older, double seconds) const;

    friend bool operator==(const NetworkTotals&, const NetworkTotals&) = default;
};

/// One process by its resident memory.
struct ProcessUsage {
    qint32 pid = 0;
    QString name;
    quint64 memoryBytes = 0;

    qint32 id() const { return pid; }
    friend bool operator==(const ProcessUsage&, const ProcessUsage&) = default;
};

/// A condition that counts only once it has held for a while.
struct SustainedThreshold {
    std::optional<QDateTime> since;

    /// Whether the condition has held for at least `duration` seconds (a
    /// negative duration counts as 0) up to `now`; false, and the measurement
    /// starts over, when it does not hold now.
    bool evaluate(bool exceeded, const QDateTime& now, double duration);
};

namespace AwakeRule {
/// Whether a keep-awake rule applies now: a manual end strictly after now,
/// mains power with its rule, an external display with its rule, or a
/// selected application running (an empty selection never matches).
bool wanted(const std::optional<QDateTime>& manualUntil, const QDateTime& now, bool onPower, bool requirePower,
            bool externalDisplay, bool requireDisplay, const QSet<QString>& runningApps,
            const QSet<QString>& selectedApps);
} // namespace AwakeRule

namespace ThermalLabel {
/// "Normal", "Erhöht", "Stark", "Kritisch" for 0…3, else "Unbekannt".
QString german(int state);
} // namespace ThermalLabel

namespace MemoryPressurePlan {
/// compressor ÷ (compressor + wired + internal), at most 1; 0 when the sum is 0.
double compressorShare(quint64 compressor, quint64 wired, quint64 internalPages);
} // namespace MemoryPressurePlan

namespace ProcessSnapshot {
/// The heaviest `limit` entries, largest first; equal sizes keep their order;
/// a negative limit gives nothing.
QList<ProcessUsage> rank(QList<ProcessUsage> entries, int limit);
} // namespace ProcessSnapshot

QUELLIX_EXPORT_END
