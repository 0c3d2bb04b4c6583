#include "features/utilities/service/proc_reader.h"

#include "core/spare_threads.h"

#include <QFile>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <utility>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/magic.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ProcReader {

namespace {

/// A descriptor closed when it leaves scope.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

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

/// The listening TCP sockets of one address family through the kernel's
/// socket diagnostics: binary records, without the text tables' formatting
/// and parsing (about a tenth of the time with a thousand listeners).
/// Nothing when the kernel refuses the request.
std::optional<QList<ProcSockets::Listener>> diagListeners(int family)
{
    const Fd sock(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (sock.fd < 0)
        return std::nullopt;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } ask{};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    ask.request.sdiag_family = quint8(family);
    ask.request.sdiag_protocol = IPPROTO_TCP;
    ask.request.idiag_states = 1u << 10; // TCP_LISTEN
    if (::send(sock.fd, &ask, sizeof ask, 0) != ssize_t(sizeof ask))
        return std::nullopt;
    QList<ProcSockets::Listener> out;
    alignas(nlmsghdr) static thread_local char buffer[64 << 10];
    for (;;) {
        ssize_t n = ::recv(sock.fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, n); h = NLMSG_NEXT(h, n)) {
            if (h->nlmsg_type == NLMSG_DONE)
                return out;
            if (h->nlmsg_type == NLMSG_ERROR || h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                return std::nullopt;
            const auto* m = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
            if (m->idiag_state == 10 && m->idiag_inode != 0)
                out.append({m->idiag_inode, qint64(ntohs(m->id.idiag_sport))});
        }
    }
}

bool onProcfs(int fd)
{
    struct statfs fs {};
    return ::fstatfs(fd, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

/// Every listening TCP socket (IPv4 and IPv6). A real /proc is asked through
/// the socket diagnostics, with its text tables where the kernel refuses;
/// a tree laid out like /proc (tests) through its tables.
QList<ProcSockets::Listener> listenersOf(const QString& root, bool procfs)
{
    QList<ProcSockets::Listener> all;
    for (const auto& [family, table] : {std::pair{AF_INET, "/net/tcp"}, std::pair{AF_INET6, "/net/tcp6"}}) {
        auto listed = procfs ? diagListeners(family) : std::nullopt;
        if (!listed)
            listed = ProcSockets::listeners(readTable(root + QLatin1String(table)));
        all += *listed;
    }
    return all;
}

struct LinuxDirent {
    quint64 ino;
    qint64 off;
    quint16 reclen;
    quint8 type;
    char name[1];
};

/// The descriptor numbers listed in the open fd folder from its current
/// position on.
std::vector<int> listDescriptors(int dir)
{
    std::vector<int> out;
    alignas(8) static thread_local char buffer[64 << 10];
    for (;;) {
        const long n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
        if (n <= 0)
            return out;
        for (long at = 0; at < n;) {
            const auto* e = reinterpret_cast<const LinuxDirent*>(buffer + at);
            at += e->reclen;
            const char* end = e->name + std::strlen(e->name);
            int fd = 0;
            if (std::from_chars(e->name, end, fd).ptr == end && e->name != end)
                out.push_back(fd);
        }
    }
}

/// The socket inodes a listing is after, for a quick test per descriptor.
class Wanted {
public:
    explicit Wanted(const QList<ProcSockets::Listener>& listeners)
    {
        m_inodes.reserve(size_t(listeners.size()));
        for (const auto& l : listeners)
            m_inodes.push_back(l.inode);
        std::sort(m_inodes.begin(), m_inodes.end());
    }
    /// With `all`, every socket counts (one process read for its check).
    static Wanted all() { return Wanted(); }
    bool contains(quint64 inode) const
    {
        return m_all || std::binary_search(m_inodes.begin(), m_inodes.end(), inode);
    }

private:
    Wanted() : m_all(true) {}
    std::vector<quint64> m_inodes;
    bool m_all = false;
};

/// Reads the link of descriptor `fd` in the fd folder `dir`: false when it
/// is not open; a wanted socket's inode goes to `out`.
bool readLink(int dir, int fd, const Wanted& wanted, std::vector<quint64>& out)
{
    char name[16];
    *std::to_chars(name, name + sizeof name - 1, fd).ptr = '\0';
    char target[64];
    const ssize_t n = ::readlinkat(dir, name, target, sizeof target);
    if (n <= 0)
        return false;
    if (n < ssize_t(sizeof target)) {
        const auto inode = ProcSockets::socketInode(QByteArrayView(target, n));
        if (inode && wanted.contains(*inode))
            out.push_back(*inode);
    }
    return true;
}

/// The processes with more descriptors than this have them read by several
/// threads, in shares of `shareSize`.
constexpr qint64 largeFolder = 2048;
constexpr int shareSize = 512;

/// The threads that read descriptors.
QThreadPool& readers()
{
    static QThreadPool pool;
    return pool;
}

/// Reads `end` descriptors of the open fd folder `dir` in shares over the
/// threads: those `listed`, or else the numbers below `end`.
void readShares(int dir, int end, const std::vector<int>* listed, const Wanted& wanted, std::vector<quint64>& found)
{
    std::vector<std::vector<quint64>> parts(size_t((end + shareSize - 1) / shareSize));
    // Also called on a reading thread (a large process found while
    // processes are read): the shares then go to the threads that run out of
    // processes, or to the caller alone.
    SpareThreads::each(
        parts.size(),
        [&](size_t k) {
            const int from = int(k) * shareSize;
            const int to = std::min(end, from + shareSize);
            for (int i = from; i < to; ++i)
                readLink(dir, listed ? (*listed)[size_t(i)] : i, wanted, parts[k]);
        },
        &readers());
    for (const auto& part : parts)
        found.insert(found.end(), part.begin(), part.end());
}

int openFolder(int rootDir, qint32 pid)
{
    char path[24];
    std::strcpy(std::to_chars(path, path + 12, pid).ptr, "/fd");
    return ::openat(rootDir, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

/// The wanted socket inodes among a process's descriptors, read through its
/// open fd folder (no path walk per descriptor).
std::vector<quint64> socketsOf(qint32 pid, int rootDir, const Wanted& wanted, bool procfs)
{
    std::vector<quint64> found;
    const Fd dir(openFolder(rootDir, pid));
    if (dir.fd < 0)
        return found;
    struct stat st {};
    if (procfs && ::fstat(dir.fd, &st) == 0 && st.st_size > largeFolder) {
        // A real fd folder's size is its count of open descriptors (Linux
        // 6.2 and later). Descriptors are numbered from the lowest free one
        // up, so a large process is read by probing the numbers below its
        // count, spread over the threads, without listing the folder first.
        // As many lie above as there are holes below, or more when the count
        // changed meanwhile: the folder lists them from there on (its
        // position is the descriptor number plus 2). Every number below is
        // probed and the folder always listed above, since the process may
        // open or close descriptors while it is read.
        const int count = int(std::min<qint64>(st.st_size, 1 << 30));
        readShares(dir.fd, count, nullptr, wanted, found);
        if (::lseek(dir.fd, count + 2, SEEK_SET) >= 0) {
            std::vector<int> above = listDescriptors(dir.fd);
            std::erase_if(above, [count](int fd) { return fd < count; });
            readShares(dir.fd, int(above.size()), &above, wanted, found);
        }
        return found;
    }
    const std::vector<int> listed = listDescriptors(dir.fd);
    if (qint64(listed.size()) > largeFolder) {
        readShares(dir.fd, int(listed.size()), &listed, wanted, found);
    } else {
        for (const int fd : listed)
            readLink(dir.fd, fd, wanted, found);
    }
    return found;
}

/// The socket inodes (those `wanted`) held by each process under `rootDir`,
/// by pid. Processes are taken one to a thread; the descriptors of a large
/// one are shared out by number, since one process may hold nearly all.
std::vector<std::pair<qint32, std::vector<quint64>>> walk(int rootDir, bool procfs, const Wanted& wanted)
{
    std::vector<std::pair<qint32, std::vector<quint64>>> processes;
    for (const int pid : listDescriptors(rootDir)) {
        if (pid > 0)
            processes.push_back({pid, {}});
    }
    SpareThreads::each(
        processes.size(), [&](size_t i) { processes[i].second = socketsOf(processes[i].first, rootDir, wanted, procfs); },
        &readers());
    return processes;
}

std::optional<ProcSockets::Process> described(qint32 pid, const QString& root, QSet<quint64> sockets)
{
    const QString base = root + u'/' + QString::number(pid);
    const auto start = ProcSockets::startTime(readSmall(base + QStringLiteral("/stat")));
    if (!start)
        return std::nullopt;
    ProcSockets::Process p;
    p.pid = pid;
    p.startTime = *start;
    p.command = commandName(pid, root);
    p.sockets = std::move(sockets);
    return p;
}

bool listensOn(const ProcSockets::Process& process, qint64 port)
{
    const QList<ProcSockets::Listener> all = listeningSockets();
    return std::any_of(all.cbegin(), all.cend(), [&](const ProcSockets::Listener& l) {
        return l.port == port && process.sockets.contains(l.inode);
    });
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

QList<ProcSockets::Listener> listeningSockets(const QString& root)
{
    const Fd dir(::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return listenersOf(root, dir.fd >= 0 && onProcfs(dir.fd));
}

QString commandName(qint32 pid, const QString& root)
{
    const QString base = root + u'/' + QString::number(pid);
    return ProcSockets::command(readSmall(base + QStringLiteral("/comm")), readSmall(base + QStringLiteral("/cmdline")));
}

std::optional<ProcSockets::Process> process(qint32 pid, const QString& root)
{
    const Fd dir(::open(QFile::encodeName(root + u'/' + QString::number(pid) + QStringLiteral("/fd")).constData(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    QSet<quint64> sockets;
    if (dir.fd >= 0) {
        std::vector<quint64> found;
        const Wanted any = Wanted::all();
        for (const int fd : listDescriptors(dir.fd))
            readLink(dir.fd, fd, any, found);
        sockets = QSet<quint64>(found.begin(), found.end());
    }
    return described(pid, root, std::move(sockets));
}

Listing servers(const QString& root)
{
    Listing listing;
    const Fd rootDir(::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (rootDir.fd < 0)
        return listing;
    const bool procfs = onProcfs(rootDir.fd);
    const QList<ProcSockets::Listener> listeners = listenersOf(root, procfs);
    if (listeners.isEmpty())
        return listing;
    // Start time and command are read only for the processes that hold a
    // listener.
    QList<ProcSockets::Process> processes;
    for (const auto& [pid, sockets] : walk(rootDir.fd, procfs, Wanted(listeners))) {
        if (sockets.empty())
            continue;
        if (auto p = described(pid, root, QSet<quint64>(sockets.begin(), sockets.end())))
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
