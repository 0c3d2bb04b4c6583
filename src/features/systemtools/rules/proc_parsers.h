#pragma once

#include "kit/export.h"

#include "features/systemtools/rules/system_tool_rules.h"

#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// Busy and total processor ticks since boot (all CPUs).
struct CpuTicks {
    quint64 busy = 0;
    quint64 total = 0;
    friend bool operator==(const CpuTicks&, const CpuTicks&) = default;
};

/// Readers of the kernel's text files under /proc and /sys. They take the
/// file's bytes and never fail: what they cannot read is nothing or zero.
/// Pure; any thread.
namespace ProcParse {

/// The "cpu" line of /proc/stat: busy = user + nice + system + irq + softirq
/// + steal, total = busy + idle + iowait.
std::optional<CpuTicks> cpuTicks(QByteArrayView stat);

/// The fields of /proc/meminfo the monitor uses, in bytes.
struct MemInfo {
    std::optional<quint64> total;
    std::optional<quint64> available;
    std::optional<quint64> free;
    std::optional<quint64> buffers;
    std::optional<quint64> cached;
    std::optional<quint64> reclaimable;
    std::optional<quint64> zswap;    ///< compressed size held by zswap
    std::optional<quint64> zswapped; ///< what it holds, uncompressed
    /// Memory in use as `free` counts it: total − available, or, on kernels
    /// without MemAvailable, total − free − buffers − cache − reclaimable.
    std::optional<quint64> usedBytes() const;
};
MemInfo memInfo(QByteArrayView text);

/// The resident size of /proc/PID/statm, in pages.
std::optional<quint64> residentPages(QByteArrayView statm);

/// Bytes read (received) and written (sent) by the named disks in
/// /proc/diskstats (512-byte sectors).
NetworkTotals diskTotals(QByteArrayView diskstats, const QSet<QString>& disks);

/// One unsigned number alone in a file (sysfs counters, trip points).
std::optional<quint64> number(QByteArrayView text);
/// One signed number alone in a file (temperatures may be negative).
std::optional<qint64> signedNumber(QByteArrayView text);

/// Memory stall shares of /proc/pressure/memory, in percent over 10 s.
struct Pressure {
    double someAvg10 = 0;
    double fullAvg10 = 0;
};
std::optional<Pressure> pressure(QByteArrayView text);

enum class MemoryLevel { normal, warning, critical };
/// Critical when every task stalled on memory at least 10 % of the time,
/// a warning when some did, normal otherwise.
MemoryLevel memoryLevel(const Pressure& pressure);

} // namespace ProcParse

/// The thermal state of the computer from the kernel's thermal zones.
namespace ThermalRules {

struct Trip {
    QString type; ///< "active", "passive", "hot", "critical"
    qint64 milliCelsius = 0;
};
struct Zone {
    std::optional<qint64> milliCelsius;
    QList<Trip> trips;
};

/// The highest level over all zones: 1 at an active (fan) trip, 2 at a
/// passive (throttling) trip, 3 at a hot or critical trip, else 0. Trips at
/// or below 0 °C are placeholders and never count.
int state(const QList<Zone>& zones);

} // namespace ThermalRules

QUELLIX_EXPORT_END
