#include "features/agent/service/agent_server.h"

#include "core/line_intake.h"
#include "core/unix_socket.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcAgentSocket, "ch.tarnwick.quellix.agent")

// ReplyOnce

ReplyOnce::ReplyOnce(int fd, std::function<void()> finished)
    : m_fd(fd)
    , m_finished(std::move(finished))
{
}

ReplyOnce::~ReplyOnce()
{
    finish(nullptr);
}

bool ReplyOnce::finish(const HookReply* reply)
{
    bool written = false;
    {
        std::lock_guard guard(m_lock);
        if (m_done)
            return false;
        m_done = true;
        if (reply)
            written = UnixSocket::writeLine(m_fd, reply->encode());
        // The server's loop watches a copy of the descriptor for hang-ups:
        // shutting the socket down ends the connection for the client (and
        // for that copy) whatever else still refers to it.
        ::shutdown(m_fd, SHUT_RDWR);
        UnixSocket::close(m_fd);
        m_fd = -1;
    }
    // Outside the lock: the server's lock is never taken while this one is
    // held.
    if (m_finished)
        m_finished();
    return reply ? written : true;
}

bool ReplyOnce::send(const HookReply& reply)
{
    return finish(&reply);
}

bool ReplyOnce::abandon()
{
    return finish(nullptr);
}

bool ReplyOnce::isDone() const
{
    std::lock_guard guard(m_lock);
    return m_done;
}

// AgentServer

/// Which file a path names: its inode and when it was made. An inode
/// number alone is not enough, since a file made right after ours was
/// removed may get the same number again.
struct SocketFile {
    ino_t inode = 0;
    qint64 madeNs = 0;
    static SocketFile of(const struct stat& info)
    {
        return {info.st_ino, qint64(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec};
    }
    bool made() const { return inode != 0; }
    friend bool operator==(const SocketFile&, const SocketFile&) = default;
};

struct AgentServer::State {
    QString path;
    Handler handler;
    GoneHandler gone;
    LostHandler lost;

    /// Guards every field below up to the context lock.
    mutable std::mutex lock;
    int listenFD = -1;
    SocketFile boundInode;
    int watchFD = -1;
    int waiting = 0;
    int reading = 0;
    /// Ids of the requests held now: each held request has an id of its own.
    QSet<QString> heldIDs;
    int wakeRead = -1;
    int wakeWrite = -1;
    std::thread loop;

    /// Guards context. Taken before `lock` where both are needed, never after.
    std::mutex contextLock;
    QPointer<QObject> context;
    /// Set when the server is destroyed; queued handler calls then do nothing.
    std::atomic<bool> closed{false};

    void release(const QString& id)
    {
        std::lock_guard guard(lock);
        if (waiting > 0)
            --waiting;
        heldIDs.remove(id);
    }
};

namespace {

using State = AgentServer::State;
using Clock = std::chrono::steady_clock;

/// Runs `call` on the server's own thread unless the server is gone.
void onServerThread(const std::shared_ptr<State>& state, std::function<void()> call)
{
    std::lock_guard guard(state->contextLock);
    if (!state->context)
        return;
    QMetaObject::invokeMethod(
        state->context.data(),
        [state, call = std::move(call)]() mutable {
            // The call gets its own captures; once it lets go, nothing of
            // the connection is left here.
            std::function<void()> run = std::move(call);
            if (!state->closed)
                run();
        },
        Qt::QueuedConnection);
}

void dispatch(const std::shared_ptr<State>& state, HookRequest request, HookReplyFunction reply)
{
    onServerThread(state, [state, request = std::move(request), reply = std::move(reply)]() mutable {
        state->handler(request, std::move(reply));
    });
}

void setBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

/// What bindSocket() does with a file already at the path.
enum class Stale { replace, keep };

/// A listening socket bound at the path with mode 0600, and the mark of
/// the file it made; -1 when it cannot be set up. With Stale::keep a file
/// that appeared at the path meanwhile makes it fail instead of being removed.
int bindSocket(const QString& path, SocketFile* inode, Stale stale = Stale::replace)
{
    const auto addr = UnixSocket::address(path);
    if (!addr)
        return -1;
    const QByteArray native = path.toUtf8();
    if (stale == Stale::replace)
        ::unlink(native.constData()); // a stale socket of an earlier run
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0
        || ::listen(fd, LineIntake::backlog(AgentServer::intakeLimits())) != 0) {
        qCWarning(lcAgentSocket) << "cannot listen on" << path << strerror(errno);
        UnixSocket::close(fd);
        return -1;
    }
    ::chmod(native.constData(), AgentServer::fileMode);
    struct stat info;
    *inode = ::stat(native.constData(), &info) == 0 ? SocketFile::of(info) : SocketFile{};
    return fd;
}

/// Something other than this server listens at the path.
bool foreignListener(const QString& path)
{
    const int fd = UnixSocket::connect(path, 0.2);
    if (fd < 0)
        return false;
    UnixSocket::close(fd);
    return true;
}

/// Only a socket nobody answers on is ours to replace: one that answers
/// belongs to another running copy, which would lose its hooks for good.
bool servedElsewhere(const QString& path)
{
    if (UnixSocket::probe(path, 0.5) != UnixSocket::Probe::live)
        return false;
    qCWarning(lcAgentSocket) << "another copy already serves" << path;
    return true;
}

/// The socket listenEarly() bound, until a server takes it over.
struct EarlySocket {
    QString path;
    int fd = -1;
    SocketFile file;
};
EarlySocket g_early;

/// The early socket when it is bound at `path` and its file is still the
/// one it made; -1 otherwise (a file replaced meanwhile is bound anew).
int takeEarly(const QString& path, SocketFile* file)
{
    if (g_early.fd < 0 || g_early.path != path)
        return -1;
    EarlySocket early = std::exchange(g_early, {});
    struct stat info;
    if (::stat(path.toUtf8().constData(), &info) != 0 || SocketFile::of(info) != early.file) {
        UnixSocket::close(early.fd);
        return -1;
    }
    *file = early.file;
    return early.fd;
}

/// The poll loop of one server: accepting, reading request lines, watching
/// held connections and the socket file. Owns every descriptor it reads
/// from; the listening socket and the watch stay in the state, where
/// start() and stop() find them.
class Loop final : private LineIntake::Receiver {
public:
    Loop(std::shared_ptr<State> state, int wakeRead)
        : m_state(std::move(state))
        , m_wake(wakeRead)
        , m_intake(AgentServer::intakeLimits(), *this)
    {
    }

    void run()
    {
        // "Quellix agent socket", cut to the 15 bytes Linux keeps of a name.
        ::pthread_setname_np(::pthread_self(), "Quellix agent s");
        for (;;) {
            int listenFD, watchFD;
            {
                std::lock_guard guard(m_state->lock);
                listenFD = m_state->listenFD;
                watchFD = m_state->watchFD;
            }
            const auto now = Clock::now();
            const std::vector<int> reading = m_intake.descriptors();
            std::vector<pollfd> fds;
            fds.push_back({m_wake, POLLIN, 0});
            fds.push_back({m_intake.accepting(now) ? listenFD : -1, POLLIN, 0});
            fds.push_back({watchFD, POLLIN, 0});
            for (int fd : reading)
                fds.push_back({fd, POLLIN, 0});
            // Held connections: only a hang-up matters, which poll always
            // reports; bytes a client sends after its line wake nothing.
            for (const Watched& w : m_watched)
                fds.push_back({w.fd, 0, 0});

            const int ready = ::poll(fds.data(), nfds_t(fds.size()), timeoutMs(now));
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                qCWarning(lcAgentSocket) << "poll failed, the agent socket stops:" << strerror(errno);
                break;
            }
            if (fds[0].revents != 0)
                break;
            if (fds[2].revents & POLLIN) {
                // The listening socket may have been replaced: poll again
                // (what else was ready stays ready).
                socketFileChanged(watchFD);
                continue;
            }
            // Held first (their list only grows at its end below, so the
            // indices of this round stay valid), then reading.
            const size_t readingBase = 3;
            const size_t watchedBase = readingBase + reading.size();
            for (size_t i = m_watched.size(); i-- > 0;) {
                if (fds[watchedBase + i].revents & (POLLHUP | POLLERR | POLLNVAL))
                    hungUp(i);
            }
            const auto later = Clock::now();
            for (size_t i = 0; i < reading.size(); ++i) {
                if (fds[readingBase + i].revents != 0)
                    m_intake.readFrom(reading[i], later);
            }
            m_intake.expire(later);
            if (fds[1].fd >= 0 && (fds[1].revents & (POLLERR | POLLNVAL))) {
                qCWarning(lcAgentSocket) << "the listening socket failed";
                lose(listenFD);
            } else if (fds[1].fd >= 0 && (fds[1].revents & POLLIN)) {
                m_intake.acceptFrom(listenFD, later);
            }
            setReading(m_intake.count());
        }
        for (const Watched& w : m_watched)
            UnixSocket::close(w.fd);
        setReading(0);
    }

private:
    struct Watched {
        int fd; // a copy of the held connection's descriptor
        std::weak_ptr<ReplyOnce> once;
        QString id;
    };

    int timeoutMs(Clock::time_point now) const
    {
        const std::optional<Clock::time_point> next = m_intake.nextDue(now);
        if (!next)
            return -1;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*next - now).count() + 1;
        return int(std::clamp<long long>(ms, 0, 60'000));
    }

    void setReading(int count)
    {
        std::lock_guard guard(m_state->lock);
        m_state->reading = count;
    }

    void dropping(int) override {}

    void lineRead(int fd, QByteArray line) override
    {
        auto request = HookRequest::decode(line);
        line.clear();
        if (!request) {
            UnixSocket::close(fd);
            return;
        }
        if (!request->wait) {
            UnixSocket::close(fd);
            dispatch(m_state, std::move(*request), [](const HookReply&) { return false; });
            return;
        }
        setBlocking(fd);
        UnixSocket::setTimeout(fd, AgentServer::heldTimeout);
        const QString id = request->id;
        {
            std::unique_lock guard(m_state->lock);
            if (m_state->waiting >= AgentServer::mostWaiting || m_state->heldIDs.contains(id)) {
                guard.unlock();
                ReplyOnce(fd, {}).send(HookReply::none());
                return;
            }
            ++m_state->waiting;
            m_state->heldIDs.insert(id);
        }
        const std::weak_ptr<State> weak = m_state;
        auto once = std::make_shared<ReplyOnce>(fd, [weak, id] {
            if (const auto alive = weak.lock())
                alive->release(id);
        });
        const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (copy >= 0)
            m_watched.push_back({copy, once, id});
        dispatch(m_state, std::move(*request), [once](const HookReply& reply) { return once->send(reply); });
    }

    void hungUp(size_t index)
    {
        Watched w = std::move(m_watched[index]);
        m_watched.erase(m_watched.begin() + qsizetype(index));
        UnixSocket::close(w.fd);
        const auto once = w.once.lock();
        if (once && once->abandon() && m_state->gone) {
            const std::shared_ptr<State> state = m_state;
            onServerThread(state, [state, id = w.id] { state->gone(id); });
        }
    }

    /// The socket file's folder changed: take the path back when our file
    /// is no longer there.
    void socketFileChanged(int watchFD)
    {
        const QString name = QFileInfo(m_state->path).fileName();
        bool ours = false;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(watchFD, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if (e->len == 0 || QString::fromUtf8(e->name) == name)
                    ours = true;
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
        if (!ours)
            return;
        int listenFD;
        SocketFile bound;
        {
            std::lock_guard guard(m_state->lock);
            listenFD = m_state->listenFD;
            bound = m_state->boundInode;
        }
        if (listenFD < 0)
            return;
        struct stat info;
        const QByteArray native = m_state->path.toUtf8();
        if (::stat(native.constData(), &info) == 0 && SocketFile::of(info) == bound)
            return;
        const bool present = ::lstat(native.constData(), &info) == 0;
        if (present && S_ISSOCK(info.st_mode) && foreignListener(m_state->path)) {
            qCWarning(lcAgentSocket) << "another program listens on" << m_state->path;
            lose(listenFD);
            return;
        }
        // A path found empty is bound without clearing it first: a copy that
        // takes it over right now keeps its socket, and we give way.
        SocketFile inode;
        const int fresh = bindSocket(m_state->path, &inode, present ? Stale::replace : Stale::keep);
        if (fresh < 0) {
            lose(listenFD);
            return;
        }
        qCInfo(lcAgentSocket) << "the socket file was removed or replaced; listening again";
        {
            std::lock_guard guard(m_state->lock);
            m_state->listenFD = fresh;
            m_state->boundInode = inode;
        }
        UnixSocket::close(listenFD);
    }

    void lose(int listenFD)
    {
        {
            std::lock_guard guard(m_state->lock);
            if (m_state->listenFD != listenFD)
                return;
            m_state->listenFD = -1;
            m_state->boundInode = {};
        }
        UnixSocket::close(listenFD);
        if (m_state->lost) {
            const std::shared_ptr<State> state = m_state;
            onServerThread(state, [state] { state->lost(); });
        }
    }

    std::shared_ptr<State> m_state;
    int m_wake;
    std::vector<Watched> m_watched;
    LineIntake m_intake;
};

} // namespace

AgentServer::AgentServer(const QString& path, Handler handler, GoneHandler gone, LostHandler lost)
    : m_state(std::make_shared<State>())
    , m_context(std::make_unique<QObject>())
{
    m_state->path = path;
    m_state->handler = std::move(handler);
    m_state->gone = std::move(gone);
    m_state->lost = std::move(lost);
    m_state->context = m_context.get();
}

AgentServer::~AgentServer()
{
    stop();
    m_state->closed = true;
    {
        std::lock_guard guard(m_state->contextLock);
        m_state->context = nullptr;
    }
    // Handler calls still queued now do nothing and drop their replies. The
    // context goes later, not now: the server may be dropped from within a
    // handler call that this very object is delivering.
    m_context.release()->deleteLater();
}

bool AgentServer::start()
{
    State& s = *m_state;
    std::lock_guard guard(s.lock);
    if (s.listenFD >= 0)
        return true;
    if (s.loop.joinable())
        return false; // lost its socket; a new server tries again
    if (!UnixSocket::address(s.path))
        return false;
    // A vanished peer must never end the program: every write on this road
    // already uses MSG_NOSIGNAL, and nothing else in it wants the signal.
    std::signal(SIGPIPE, SIG_IGN);

    SocketFile inode;
    int fd = takeEarly(s.path, &inode);
    if (fd < 0) {
        if (servedElsewhere(s.path))
            return false;
        fd = bindSocket(s.path, &inode);
    }
    if (fd < 0)
        return false;
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0) {
        UnixSocket::close(fd);
        return false;
    }
    // Watched after binding, so our own file's creation is not reported.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch >= 0) {
        const QByteArray folder = QFileInfo(s.path).absolutePath().toUtf8();
        if (::inotify_add_watch(watch, folder.constData(),
                                IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE | IN_DELETE_SELF | IN_MOVE_SELF)
            < 0)
            qCWarning(lcAgentSocket) << "cannot watch the socket's folder:" << strerror(errno);
    }
    s.listenFD = fd;
    s.boundInode = inode;
    s.watchFD = watch;
    s.wakeRead = wake[0];
    s.wakeWrite = wake[1];
    try {
        s.loop = std::thread([state = m_state, wakeRead = wake[0]] { Loop(state, wakeRead).run(); });
    } catch (...) {
        UnixSocket::close(fd);
        UnixSocket::close(watch);
        UnixSocket::close(wake[0]);
        UnixSocket::close(wake[1]);
        s.listenFD = s.watchFD = s.wakeRead = s.wakeWrite = -1;
        s.boundInode = {};
        return false;
    }
    return true;
}

bool AgentServer::listenEarly(const QString& path)
{
    if (g_early.fd >= 0)
        return g_early.path == path;
    if (!UnixSocket::address(path) || servedElsewhere(path))
        return false;
    SocketFile file;
    const int fd = bindSocket(path, &file);
    if (fd < 0)
        return false;
    g_early = {path, fd, file};
    return true;
}

void AgentServer::releaseEarly()
{
    if (g_early.fd < 0)
        return;
    const EarlySocket early = std::exchange(g_early, {});
    UnixSocket::close(early.fd);
    const QByteArray native = early.path.toUtf8();
    struct stat info;
    if (::stat(native.constData(), &info) == 0 && SocketFile::of(info) == early.file)
        ::unlink(native.constData());
}

void AgentServer::stop()
{
    State& s = *m_state;
    std::thread loop;
    int wakeWrite = -1;
    {
        std::lock_guard guard(s.lock);
        if (!s.loop.joinable())
            return;
        loop = std::move(s.loop);
        wakeWrite = s.wakeWrite;
    }
    // close() would not wake a thread blocked in poll; the pipe does. The
    // loop takes the lock now and then, so it is not held while waiting.
    const char wake = 'x';
    while (::write(wakeWrite, &wake, 1) < 0 && errno == EINTR) {
    }
    loop.join();

    std::lock_guard guard(s.lock);
    UnixSocket::close(s.listenFD);
    UnixSocket::close(s.watchFD);
    UnixSocket::close(s.wakeRead);
    UnixSocket::close(s.wakeWrite);
    s.listenFD = s.watchFD = s.wakeRead = s.wakeWrite = -1;
    const QByteArray native = s.path.toUtf8();
    struct stat info;
    // Ours by inode and time, and nobody listens there: a copy that took the
    // path over within the same clock tick can get both back.
    if (s.boundInode.made() && ::stat(native.constData(), &info) == 0 && SocketFile::of(info) == s.boundInode &&
        !foreignListener(s.path))
        ::unlink(native.constData());
    s.boundInode = {};
}

bool AgentServer::isListening() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->listenFD >= 0;
}

int AgentServer::waitingCount() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->waiting;
}

int AgentServer::readingCount() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->reading;
}

QString AgentServer::path() const { return m_state->path; }

LineIntake::Limits AgentServer::intakeLimits()
{
    using std::chrono::milliseconds;
    return {mostReading, milliseconds(qint64(readTimeout * 1000)), milliseconds(qint64(pushOutGrace * 1000)),
            HookFraming::lineLimit, ::getuid()};
}
