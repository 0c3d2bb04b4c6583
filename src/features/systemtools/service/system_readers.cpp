#include "features/systemtools/service/system_readers.h"

#include "features/utilities/rules/proc_sockets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr double gib = 1024.0 * 1024.0 * 1024.0;

bool isNumber(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

SystemReaders::SystemReaders(QString root) : m_root(std::move(root))
{
    while (m_root.size() > 1 && m_root.endsWith(u'/'))
        m_root.chop(1);
}

const SystemReaders& SystemReaders::live()
{
    static const SystemReaders readers;
    return readers;
}

QString SystemReaders::at(const QString& path) const
{
    return m_root == u"/" ? path : m_root + path;
}

std::optional<QByteArray> SystemReaders::read(const QString& path, qint64 limit) const
{
    // Kernel files report a size of 0 or 4096 whatever they hold: read until
    // the end, within the limit. O_NONBLOCK: a pipe in a test tree never hangs.
    const QByteArray native = QFile::encodeName(at(path));
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    QByteArray bytes;
    char buffer[4096];
    bool failed = false;
    while (bytes.size() < limit) {
        const ssize_t n = ::read(fd, buffer, size_t(std::min<qint64>(sizeof buffer, limit - bytes.size())));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    ::close(fd);
    if (failed)
        return std::nullopt;
    return bytes;
}

std::optional<CpuTicks> SystemReaders::cpuTicks() const
{
    const auto stat = read(QStringLiteral("/proc/stat"), 8192);
    return stat ? ProcParse::cpuTicks(*stat) : std::nullopt;
}

ProcParse::MemInfo SystemReaders::memory() const
{
    const auto text = read(QStringLiteral("/proc/meminfo"));
    return text ? ProcParse::memInfo(*text) : ProcParse::MemInfo{};
}

double SystemReaders::memoryTotalGB() const
{
    const auto total = memory().total;
    return total ? double(*total) / gib : 0;
}

std::optional<double> SystemReaders::memoryUsedGB() const
{
    const auto used = memory().usedBytes();
    if (!used)
        return std::nullopt;
    return double(*used) / gib;
}

std::optional<double> SystemReaders::compressorShare() const
{
    const auto enabled = read(QStringLiteral("/sys/module/zswap/parameters/enabled"), 16);
    if (!enabled || !enabled->trimmed().startsWith('Y'))
        return std::nullopt;
    const ProcParse::MemInfo info = memory();
    const auto used = info.usedBytes();
    if (!info.zswap || !used)
        return std::nullopt;
    return MemoryPressurePlan::compressorShare(*info.zswap, 0, *used);
}

std::optional<ProcParse::Pressure> SystemReaders::memoryPressure() const
{
    const auto text = read(QStringLiteral("/proc/pressure/memory"), 4096);
    return text ? ProcParse::pressure(*text) : std::nullopt;
}

NetworkTotals SystemReaders::diskIO() const
{
    // A whole disk has a device behind it; partitions, loops, RAM disks and
    // mapped or RAID devices (which would count the same bytes twice) do not.
    QSet<QString> disks;
    const QDir block(at(QStringLiteral("/sys/block")));
    for (const QString& name : block.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        if (QFileInfo::exists(block.filePath(name) + QStringLiteral("/device")))
            disks.insert(name);
    }
    const auto stats = read(QStringLiteral("/proc/diskstats"), 256 * 1024);
    return stats ? ProcParse::diskTotals(*stats, disks) : NetworkTotals{};
}

NetworkTotals SystemReaders::networkCounters() const
{
    NetworkTotals totals;
    const QDir net(at(QStringLiteral("/sys/class/net")));
    for (const QString& name : net.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        const QString base = QStringLiteral("/sys/class/net/") + name;
        // ARPHRD_LOOPBACK
        const auto type = read(base + QStringLiteral("/type"), 32);
        if (name == u"lo" || (type && ProcParse::number(*type) == 772u))
            continue;
        const auto rx = read(base + QStringLiteral("/statistics/rx_bytes"), 32);
        const auto tx = read(base + QStringLiteral("/statistics/tx_bytes"), 32);
        const quint64 r = rx ? ProcParse::number(*rx).value_or(0) : 0;
        const quint64 t = tx ? ProcParse::number(*tx).value_or(0) : 0;
        totals.received = totals.received > ~r ? ~quint64(0) : totals.received + r;
        totals.sent = totals.sent > ~t ? ~quint64(0) : totals.sent + t;
    }
    return totals;
}

int SystemReaders::thermalState() const
{
    QList<ThermalRules::Zone> zones;
    const QDir thermal(at(QStringLiteral("/sys/class/thermal")));
    for (const QString& name : thermal.entryList({QStringLiteral("thermal_zone*")},
                                                 QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        const QString base = QStringLiteral("/sys/class/thermal/") + name;
        ThermalRules::Zone zone;
        if (const auto temp = read(base + QStringLiteral("/temp"), 32))
            zone.milliCelsius = ProcParse::signedNumber(*temp);
        for (int i = 0; i < 32; ++i) {
            const QString trip = base + QStringLiteral("/trip_point_%1_").arg(i);
            const auto type = read(trip + QStringLiteral("type"), 32);
            const auto temp = read(trip + QStringLiteral("temp"), 32);
            if (!type || !temp)
                break;
            if (const auto t = ProcParse::signedNumber(*temp))
                zone.trips << ThermalRules::Trip{QString::fromUtf8(type->trimmed()), *t};
        }
        zones << zone;
    }
    return ThermalRules::state(zones);
}

QStringList SystemReaders::usbProducts() const
{
    QStringList names;
    const QDir usb(at(QStringLiteral("/sys/bus/usb/devices")));
    for (const QString& name : usb.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        // Interfaces ("1-1:1.0") and root hubs ("usb1") are no devices of their own.
        if (name.contains(u':') || name.startsWith(QStringLiteral("usb")))
            continue;
        const QString base = QStringLiteral("/sys/bus/usb/devices/") + name;
        const auto deviceClass = read(base + QStringLiteral("/bDeviceClass"), 16);
        if (deviceClass && deviceClass->trimmed() == "09")
            continue;
        const auto product = read(base + QStringLiteral("/product"), 256);
        if (!product)
            continue;
        const QString text = QString::fromUtf8(product->trimmed());
        if (!text.isEmpty())
            names << text;
    }
    return names;
}

QList<SystemReaders::Resident> SystemReaders::residentSizes(qint32 excluding) const
{
    static const long pageSize = ::sysconf(_SC_PAGESIZE);
    QList<Resident> out;
    const QDir proc(at(QStringLiteral("/proc")));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        if (!isNumber(entry))
            continue;
        bool ok = false;
        const qint32 pid = entry.toInt(&ok);
        if (!ok || pid <= 0 || pid == excluding)
            continue;
        const auto statm = read(QStringLiteral("/proc/") + entry + QStringLiteral("/statm"), 256);
        const auto pages = statm ? ProcParse::residentPages(*statm) : std::nullopt;
        if (!pages)
            continue;
        const quint64 bytes = *pages > ~quint64(0) / quint64(pageSize) ? ~quint64(0) : *pages * quint64(pageSize);
        out << Resident{pid, bytes};
    }
    return out;
}

QString SystemReaders::processName(qint32 pid) const
{
    const QString base = QStringLiteral("/proc/") + QString::number(pid);
    // The executable's name says what runs; kernel threads and processes
    // of other users have no readable exe and keep their command name,
    // whole where the kernel cut it, as the processes pane shows it.
    QString name = QFileInfo(QFile::symLinkTarget(at(base + QStringLiteral("/exe")))).fileName();
    if (name.endsWith(QStringLiteral(" (deleted)")))
        name.chop(10);
    if (name.isEmpty()) {
        if (const auto comm = read(base + QStringLiteral("/comm"), 64))
            name = ProcSockets::command(comm->trimmed(), read(base + QStringLiteral("/cmdline"), 64 * 1024).value_or(QByteArray()));
    }
    return name;
}

QList<ProcessUsage> SystemReaders::processes(qint32 excluding) const
{
    QList<ProcessUsage> out;
    const auto sizes = residentSizes(excluding);
    for (const Resident& r : sizes) {
        QString name = processName(r.pid);
        if (!name.isEmpty())
            out << ProcessUsage{r.pid, std::move(name), r.bytes};
    }
    return out;
}

QList<ProcessUsage> SystemReaders::heaviestProcesses(qint32 excluding, int limit) const
{
    QList<ProcessUsage> out;
    if (limit <= 0)
        return out;
    auto sizes = residentSizes(excluding);
    std::stable_sort(sizes.begin(), sizes.end(), [](const Resident& a, const Resident& b) { return a.bytes > b.bytes; });
    // Nameless processes are left out, as in the full list: the next ones move up.
    for (const Resident& r : sizes) {
        QString name = processName(r.pid);
        if (name.isEmpty())
            continue;
        out << ProcessUsage{r.pid, std::move(name), r.bytes};
        if (out.size() == limit)
            break;
    }
    return out;
}

std::optional<double> SystemReaders::freeSpaceGB(const QString& path)
{
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return double(info.f_bavail) * double(info.f_frsize) / 1e9;
}
