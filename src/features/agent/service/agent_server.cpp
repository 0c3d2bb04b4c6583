#include "features/agent/service/agent_server.h"

#include "core/unix_socket.h"

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcAgentSocket, "ch.tarnwick.quellix.agent")

// ReplyOnce

ReplyOnce::ReplyOnce(int fd, std::function<void()> finished)
    : m_fd(fd)
    , m_finished(std::move(finished))
{
}

ReplyOnce::~ReplyOnce()
{
    bool gaveUp = false;
    {
        std::lock_guard guard(m_lock);
        if (!m_done) {
            m_done = true;
            UnixSocket::close(m_fd);
            m_fd = -1;
            gaveUp = true;
        }
    }
    if (gaveUp && m_finished)
        m_finished();
}

bool ReplyOnce::send(const HookReply& reply)
{
    bool written = false;
    {
        std::lock_guard guard(m_lock);
        if (m_done)
            return false;
        m_done = true;
        written = UnixSocket::writeLine(m_fd, reply.encode());
        UnixSocket::close(m_fd);
        m_fd = -1;
    }
    // Outside the lock: the server's lock is never taken while this one is
    // held.
    if (m_finished)
        m_finished();
    return written;
}

bool ReplyOnce::isDone() const
{
    std::lock_guard guard(m_lock);
    return m_done;
}

// AgentServer

struct AgentServer::State {
    QString path;
    Handler handler;

    /// Guards listenFD, boundInode, waiting and the accept thread.
    mutable std::mutex lock;
    int listenFD = -1;
    ino_t boundInode = 0;
    int waiting = 0;
    int wakeRead = -1;
    int wakeWrite = -1;
    std::thread acceptThread;

    /// Guards context. Taken before `lock` where both are needed, never after.
    std::mutex contextLock;
    QPointer<QObject> context;
    /// Set when the server is destroyed; queued handler calls then do nothing.
    std::atomic<bool> closed{false};

    void release()
    {
        std::lock_guard guard(lock);
        if (waiting > 0)
            --waiting;
    }
};

namespace {

using State = AgentServer::State;

/// Workers that read request lines. A read blocks for up to 5 s, so a few
/// silent clients must neither hold up each other for long nor the program's
/// other background work: the workers are plain threads of their own, started
/// as connections need them (at most 64 at once) and ended after 10 s idle.
/// Plain threads own no descriptors, so an idle server holds none beyond its
/// listening socket and wake pipe. Never destroyed, like a global queue.
class ConnectionWorkers {
public:
    static ConnectionWorkers& shared()
    {
        static auto* workers = new ConnectionWorkers;
        return *workers;
    }

    void run(std::function<void()> job)
    {
        std::lock_guard guard(m_lock);
        m_jobs.push_back(std::move(job));
        if (static_cast<int>(m_jobs.size()) > m_idle && m_threads < mostThreads) {
            try {
                std::thread(&ConnectionWorkers::work, this).detach();
                ++m_threads;
            } catch (...) {
                // No new thread now: the job waits for one that is running.
            }
        }
        m_wake.notify_one();
    }

private:
    static constexpr int mostThreads = 64;
    static constexpr std::chrono::seconds idleLife{10};

    void work()
    {
        std::unique_lock guard(m_lock);
        for (;;) {
            ++m_idle;
            const bool got = m_wake.wait_for(guard, idleLife, [this] { return !m_jobs.empty(); });
            --m_idle;
            if (!got) {
                --m_threads;
                return;
            }
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            guard.unlock();
            job();
            job = nullptr; // its captures go before the lock is taken again
            guard.lock();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    int m_threads = 0;
    int m_idle = 0;
};

/// Reads the request line within one deadline for the whole line, so that a
/// client trickling a byte now and then cannot hold a worker for longer than
/// the time-out.
std::optional<QByteArray> readRequestLine(int fd)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<int>(AgentServer::readTimeout * 1000));
    return HookFraming::readLine(
        [fd, deadline](char* buffer, qint64 size) -> qint64 {
            for (;;) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
                if (left.count() <= 0)
                    return -1;
                pollfd p{fd, POLLIN, 0};
                const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
                if (ready < 0 && errno == EINTR)
                    continue;
                if (ready <= 0)
                    return -1;
                const ssize_t n = ::read(fd, buffer, static_cast<size_t>(size));
                if (n < 0 && (errno == EINTR || errno == EAGAIN))
                    continue;
                return n;
            }
        },
        HookFraming::lineLimit);
}

/// Hands the request to the handler on the server's own thread. When the
/// server is gone the reply function is simply dropped, which closes a
/// waiting connection.
void dispatch(const std::shared_ptr<State>& state, HookRequest request, HookReplyFunction reply)
{
    std::lock_guard guard(state->contextLock);
    if (!state->context)
        return;
    QMetaObject::invokeMethod(
        state->context.data(),
        [state, request = std::move(request), reply = std::move(reply)]() mutable {
            // The handler gets its own reference; once it lets go, nothing of
            // the call is left here.
            HookReplyFunction handed = std::move(reply);
            if (!state->closed)
                state->handler(request, std::move(handed));
        },
        Qt::QueuedConnection);
}

void serve(const std::shared_ptr<State>& state, int fd)
{
    UnixSocket::setTimeout(fd, AgentServer::readTimeout);
    const auto line = readRequestLine(fd);
    if (!line) {
        UnixSocket::close(fd);
        return;
    }
    auto request = HookRequest::decode(*line);
    if (!request) {
        UnixSocket::close(fd);
        return;
    }
    if (!request->wait) {
        UnixSocket::close(fd);
        dispatch(state, std::move(*request), [](const HookReply&) { return false; });
        return;
    }

    UnixSocket::setTimeout(fd, AgentServer::heldTimeout);
    {
        std::unique_lock guard(state->lock);
        if (state->waiting >= AgentServer::mostWaiting) {
            guard.unlock();
            ReplyOnce(fd, {}).send(HookReply::none());
            return;
        }
        ++state->waiting;
    }
    const std::weak_ptr<State> weak = state;
    auto once = std::make_shared<ReplyOnce>(fd, [weak] {
        if (const auto alive = weak.lock())
            alive->release();
    });
    dispatch(state, std::move(*request), [once](const HookReply& reply) { return once->send(reply); });
}

bool samePeerUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return false;
    return credentials.uid == ::getuid();
}

void acceptLoop(const std::shared_ptr<State>& state, int listenFD, int wakeRead)
{
    // "Quellix agent socket", cut to the 15 bytes Linux keeps of a name.
    ::pthread_setname_np(::pthread_self(), "Quellix agent s");
    int pauseMs = -1;
    for (;;) {
        pollfd fds[2] = {{listenFD, POLLIN, 0}, {wakeRead, POLLIN, 0}};
        const int ready = ::poll(fds, 2, pauseMs);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents != 0)
            break;
        pauseMs = -1;
        if (fds[0].revents & (POLLERR | POLLNVAL | POLLHUP))
            break;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int fd = ::accept4(listenFD, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN || errno == EPROTO)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors for now: waiting beats giving up the
                // socket for good; held connections will free some.
                pauseMs = 100;
                continue;
            }
            qCWarning(lcAgentSocket) << "accept failed, the agent socket stops:" << strerror(errno);
            break;
        }
        if (!samePeerUser(fd)) {
            UnixSocket::close(fd);
            continue;
        }
        ConnectionWorkers::shared().run([state, fd] { serve(state, fd); });
    }
}

} // namespace

AgentServer::AgentServer(const QString& path, Handler handler)
    : m_state(std::make_shared<State>())
    , m_context(std::make_unique<QObject>())
{
    m_state->path = path;
    m_state->handler = std::move(handler);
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
    const auto addr = UnixSocket::address(s.path);
    if (!addr)
        return false;
    // A vanished peer must never end the program: every write on this road
    // already uses MSG_NOSIGNAL, and nothing else in it wants the signal.
    std::signal(SIGPIPE, SIG_IGN);

    const QByteArray native = s.path.toUtf8();
    // Only a socket nobody answers on is ours to replace: one that answers
    // belongs to another running copy, which would lose its hooks for good.
    if (UnixSocket::probe(s.path, 0.5) == UnixSocket::Probe::live) {
        qCWarning(lcAgentSocket) << "another copy already serves" << s.path;
        return false;
    }
    ::unlink(native.constData()); // a stale socket of an earlier run

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0
        || ::listen(fd, backlog) != 0) {
        qCWarning(lcAgentSocket) << "cannot listen on" << s.path << strerror(errno);
        UnixSocket::close(fd);
        return false;
    }
    ::chmod(native.constData(), fileMode);
    struct stat info;
    s.boundInode = ::stat(native.constData(), &info) == 0 ? info.st_ino : 0;

    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0) {
        UnixSocket::close(fd);
        return false;
    }
    try {
        s.acceptThread = std::thread(acceptLoop, m_state, fd, wake[0]);
    } catch (...) {
        UnixSocket::close(fd);
        UnixSocket::close(wake[0]);
        UnixSocket::close(wake[1]);
        return false;
    }
    s.listenFD = fd;
    s.wakeRead = wake[0];
    s.wakeWrite = wake[1];
    return true;
}

void AgentServer::stop()
{
    State& s = *m_state;
    std::lock_guard guard(s.lock);
    if (s.listenFD < 0)
        return;
    // close() would not wake a thread blocked on the socket; the pipe does.
    // The accept thread never takes the lock, so waiting for it here is safe.
    const char wake = 'x';
    while (::write(s.wakeWrite, &wake, 1) < 0 && errno == EINTR) {
    }
    if (s.acceptThread.joinable())
        s.acceptThread.join();
    UnixSocket::close(s.listenFD);
    UnixSocket::close(s.wakeRead);
    UnixSocket::close(s.wakeWrite);
    s.listenFD = s.wakeRead = s.wakeWrite = -1;

    const QByteArray native = s.path.toUtf8();
    struct stat info;
    if (::stat(native.constData(), &info) == 0 && s.boundInode != 0 && info.st_ino == s.boundInode)
        ::unlink(native.constData());
    s.boundInode = 0;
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

QString AgentServer::path() const { return m_state->path; }
