#pragma once

#include "kit/export.h"

#include "features/systemtools/rules/proc_parsers.h"
#include "features/systemtools/rules/system_tool_rules.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// Reads the computer's values from the kernel's files below a root folder
/// ("/" on the real system; tests hand in a written tree). Every read is
/// bounded and never fails: what cannot be read is nothing, zero or empty.
/// Stateless; any thread.
class SystemReaders final {
public:
    explicit SystemReaders(QString root = QStringLiteral("/"));

    /// The process's readers of the real system.
    static const SystemReaders& live();

    QString root() const { return m_root; }

    /// Processor ticks from /proc/stat.
    std::optional<CpuTicks> cpuTicks() const;
    /// /proc/meminfo.
    ProcParse::MemInfo memory() const;
    /// Installed memory in units of 2^30 bytes; 0 when unknown.
    double memoryTotalGB() const;
    /// Memory in use in units of 2^30 bytes; nothing when unknown.
    std::optional<double> memoryUsedGB() const;
    /// Share of memory zswap holds compressed; nothing without zswap.
    std::optional<double> compressorShare() const;
    /// /proc/pressure/memory; nothing on kernels without it.
    std::optional<ProcParse::Pressure> memoryPressure() const;
    /// Bytes read and written by the whole disks (no partitions, loops or
    /// mapped devices) of /proc/diskstats.
    NetworkTotals diskIO() const;
    /// Bytes received and sent by every interface but the loopback, from
    /// /sys/class/net/*/statistics.
    NetworkTotals networkCounters() const;
    /// The thermal state (0…3) from /sys/class/thermal.
    int thermalState() const;
    /// The product names of USB devices in /sys/bus/usb/devices (hubs left out).
    QStringList usbProducts() const;

    /// Every process in /proc with its resident memory and a name: the
    /// executable's file name, else the command name (for processes whose
    /// executable cannot be read). Processes that end while being read are
    /// skipped.
    QList<ProcessUsage> processes(qint32 excluding) const;
    /// The same, the `limit` largest only, largest first (ties in the order
    /// of the process list): names are looked up for those alone.
    QList<ProcessUsage> heaviestProcesses(qint32 excluding, int limit) const;

    /// Free space of the volume holding `path` (statvfs, space an ordinary
    /// user may use), in units of 10^9 bytes; nothing when it cannot be read.
    static std::optional<double> freeSpaceGB(const QString& path);

    /// One file below the root, at most `limit` bytes; nothing when unreadable.
    std::optional<QByteArray> read(const QString& path, qint64 limit = 64 * 1024) const;

private:
    struct Resident {
        qint32 pid;
        quint64 bytes;
    };
    /// Every process's resident size, in the order of the process list.
    QList<Resident> residentSizes(qint32 excluding) const;
    QString processName(qint32 pid) const;

    QString at(const QString& path) const;
    QString m_root;
};

QUELLIX_EXPORT_END
