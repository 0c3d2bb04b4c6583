#include "features/utilities/service/proc_reader.h"

#include <QDir>
#include <QFile>

#include <QSet>

#include <algorithm>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>
#include <dirent.h>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

namespace ProcReader {

namespace {

QByteArray readSmall(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(1 << 20);
}

/// Socket tables grow with the listeners of the whole machine; they are
/// read whole, within a bound.
QByteArray readTable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(64 << 20);
}

/// The socket inodes among the descriptors `names[from, to)` of the open
/// folder `fd`.
void readLinks(int fd, const std::vector<std::string>& names, size_t from, size_t to, QSet<quint64>& out)
{
    char target[256];
    for (size_t i = from; i < to; ++i) {
        const ssize_t n = ::readlinkat(fd, names[i].c_str(), target, sizeof target);
        if (n <= 0 || n == ssize_t(sizeof target))
            continue;
        if (const auto inode = ProcSockets::socketInode(QByteArrayView(target, n)))
            out.insert(*inode);
    }
}

/// The inodes of the sockets among a process's descriptors, each link read
/// through the open folder (no path walk per descriptor). A process with
/// thousands of descriptors (a server, a build) is read by several threads.
QSet<quint64> socketsIn(const QString& fdFolder)
{
    QSet<quint64> out;
    DIR* dir = ::opendir(QFile::encodeName(fdFolder).constData());
    if (!dir)
        return out;
    const int fd = ::dirfd(dir);
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] != '.')
            names.emplace_back(e->d_name);
    }
    constexpr size_t perThread = 1024;
    const size_t threads = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), names.size() / perThread);
    if (threads <= 1) {
        readLinks(fd, names, 0, names.size(), out);
    } else {
        std::vector<QSet<quint64>> parts(threads);
        std::vector<std::thread> workers;
        const size_t share = (names.size() + threads - 1) / threads;
        for (size_t t = 0; t < threads; ++t)
            workers.emplace_back([&, t] { readLinks(fd, names, t * share, std::min(names.size(), (t + 1) * share), parts[t]); });
        for (std::thread& w : workers)
            w.join();
        for (const QSet<quint64>& part : parts)
            out.unite(part);
    }
    ::closedir(dir);
    return out;
}

std::optional<qint32> pidOf(const QString& name)
{
    bool ok = false;
    const int pid = name.toInt(&ok);
    if (!ok || pid <= 0)
        return std::nullopt;
    return pid;
}

bool listensOn(const ProcSockets::Process& process, qint64 port)
{
    QList<ProcSockets::Listener> all = ProcSockets::listeners(readTable(QStringLiteral("/proc/net/tcp")));
    all += ProcSockets::listeners(readTable(QStringLiteral("/proc/net/tcp6")));
    for (const auto& listener : std::as_const(all)) {
        if (listener.port == port && process.sockets.contains(listener.inode))
            return true;
    }
    return false;
}

bool sameProcess(const std::optional<ProcSockets::Process>& now, quint64 startTime)
{
    return now && (startTime == 0 || now->startTime == startTime);
}

// Through the system calls themselves: Debian 12's C library declares its
// wrappers without C linkage.
int pidfdOpen(qint32 pid) { return int(::syscall(SYS_pidfd_open, pid, 0)); }

int pidfdSendSignal(int fd, int signal) { return int(::syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0)); }

/// Delivers the signal through a pidfd opened before `stillSame` looks, so
/// the process checked is the process signalled.
template <class Check>
Outcome deliver(qint32 pid, int signal, Check stillSame)
{
    if (pid <= 1 || pid == ::getpid())
        return Outcome::failed;
    const int fd = pidfdOpen(pid);
    if (fd < 0)
        return errno == ESRCH ? Outcome::changed : Outcome::failed;
    Outcome outcome = Outcome::changed;
    if (stillSame()) {
        if (pidfdSendSignal(fd, signal) == 0)
            outcome = Outcome::sent;
        else
            outcome = errno == ESRCH ? Outcome::changed : Outcome::failed;
    }
    ::close(fd);
    return outcome;
}

} // namespace

namespace {

/// The process with the sockets already read; its start and name only when
/// it holds any or `always`.
std::optional<ProcSockets::Process> describe(qint32 pid, const QString& root, bool always)
{
    const QString base = root + u'/' + QString::number(pid);
    ProcSockets::Process p;
    p.sockets = socketsIn(base + QStringLiteral("/fd"));
    if (p.sockets.isEmpty() && !always)
        return std::nullopt;
    const auto start = ProcSockets::startTime(readSmall(base + QStringLiteral("/stat")));
    if (!start)
        return std::nullopt;
    p.pid = pid;
    p.startTime = *start;
    p.command = ProcSockets::command(readSmall(base + QStringLiteral("/comm")));
    return p;
}

} // namespace

std::optional<ProcSockets::Process> process(qint32 pid, const QString& root)
{
    return describe(pid, root, true);
}

Listing servers(const QString& root)
{
    QList<ProcSockets::Listener> listeners = ProcSockets::listeners(readTable(root + QStringLiteral("/net/tcp")));
    listeners += ProcSockets::listeners(readTable(root + QStringLiteral("/net/tcp6")));
    Listing listing;
    if (listeners.isEmpty())
        return listing;
    QList<ProcSockets::Process> processes;
    const QStringList entries = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        const auto pid = pidOf(entry);
        if (!pid)
            continue;
        auto p = describe(*pid, root, false);
        if (!p)
            continue;
        processes.append(std::move(*p));
    }
    listing.servers = ProcSockets::join(listeners, processes);
    for (const auto& p : std::as_const(processes))
        listing.startTimes.insert(p.pid, p.startTime);
    return listing;
}

Outcome signalServer(const ListeningPorts::Server& server, quint64 startTime, int signal)
{
    return deliver(server.pid, signal, [&] {
        const auto now = process(server.pid);
        return sameProcess(now, startTime) && now->command == server.command && listensOn(*now, server.port);
    });
}

Outcome signalProcess(qint32 pid, quint64 startTime, int signal)
{
    return deliver(pid, signal, [&] { return sameProcess(process(pid), startTime); });
}

} // namespace ProcReader
