#include "core/run.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStringDecoder>
#include <QtConcurrent>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <set>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60'000));
}

int statusOf(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return 128 + WTERMSIG(waitStatus);
    return -1;
}

/// One look at the child: true with its status once it has ended (it is
/// reaped then).
bool reaped(pid_t pid, int* status)
{
    int ws = 0;
    pid_t r = 0;
    do {
        r = ::waitpid(pid, &ws, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0)
        return false;
    *status = r == pid ? statusOf(ws) : -1;
    return true;
}

/// Asks `reap` until the child has ended or the deadline has passed; true
/// when it ended.
template<typename Reap>
bool waitUntil(Clock::time_point deadline, Reap reap)
{
    for (;;) {
        if (reap())
            return true;
        if (Clock::now() >= deadline)
            return false;
        ::usleep(2000);
    }
}

/// SIGTERM to the child's whole group, SIGKILL half a second later or once
/// the leader is gone (for what it left behind), and the child reaped.
template<typename Signal, typename Reap>
void endChildGroup(pid_t pid, Signal signal, Reap reap)
{
    signal(SIGTERM);
    if (waitUntil(Clock::now() + std::chrono::milliseconds(500), reap)) {
        ::kill(-pid, SIGKILL);
        return;
    }
    signal(SIGKILL);
    while (!reap())
        ::usleep(2000);
}

/// The children program() waits for. A child is signalled and reaped under
/// the lock, so its group is signalled only while the leader is ours, never
/// once its number may have gone to a stranger.
class Children {
public:
    Children() : m_closingFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    static Children& shared();

    /// Started and recorded; nothing once the program is ending.
    std::optional<Run::Child> start(const QString& path, const QStringList& arguments,
                                    const std::optional<QStringList>& environment)
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        if (m_closing)
            return std::nullopt;
        std::optional<Run::Child> child = Run::spawn(path, arguments, environment, false);
        if (child)
            m_live.insert(child->pid);
        return child;
    }

    /// Waits for the child until the deadline; true with its status when it
    /// ended.
    bool waitFor(pid_t pid, Clock::time_point deadline, int* status)
    {
        return waitUntil(deadline, [&] { return reap(pid, status); });
    }

    void end(pid_t pid)
    {
        int ignored = 0;
        endChildGroup(
            pid,
            [&](int number) {
                const std::lock_guard<std::mutex> hold(m_lock);
                if (m_live.count(pid))
                    ::kill(-pid, number);
            },
            [&] { return reap(pid, &ignored); });
    }

    /// Readable from the first call of endAll() on: wakes every waiter.
    int closingFd() const { return m_closingFd; }

    void endAll()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_closing = true;
        const eventfd_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_closingFd, &one, sizeof one);
        for (const pid_t pid : m_live)
            ::kill(-pid, SIGTERM);
        // Their waiters reap them; what has not ended by then is killed.
        m_changed.wait_for(hold, std::chrono::milliseconds(500), [this] { return m_live.empty(); });
        for (const pid_t pid : m_live)
            ::kill(-pid, SIGKILL);
    }

private:
    bool reap(pid_t pid, int* status)
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        if (!reaped(pid, status))
            return false;
        m_live.erase(pid);
        m_changed.notify_all();
        return true;
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::set<pid_t> m_live;
    bool m_closing = false;
    const int m_closingFd;
};

// Made as the library loads, with its descriptor: never in the middle of a
// caller's count of open files; never destroyed, as a waiter may outlive
// main().
Children* const g_children = new Children;

Children& Children::shared()
{
    return *g_children;
}

} // namespace

namespace Run {

std::optional<Child> spawn(const QString& path, const QStringList& arguments,
                           const std::optional<QStringList>& environment, bool keepErrors, int* error, int* input)
{
    const QByteArray file = QFile::encodeName(path);
    std::vector<QByteArray> storage;
    storage.reserve(arguments.size() + 1);
    storage.push_back(file);
    for (const QString& a : arguments)
        storage.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> envStorage;
    std::vector<char*> envp;
    if (environment) {
        for (const QString& e : *environment)
            envStorage.push_back(e.toUtf8());
        for (QByteArray& e : envStorage)
            envp.push_back(e.data());
        envp.push_back(nullptr);
    }

    int outFds[2];
    int errFds[2] = {-1, -1};
    if (::pipe2(outFds, O_CLOEXEC) != 0) {
        if (error)
            *error = errno;
        return std::nullopt;
    }
    if (keepErrors && ::pipe2(errFds, O_CLOEXEC) != 0) {
        if (error)
            *error = errno;
        ::close(outFds[0]);
        ::close(outFds[1]);
        return std::nullopt;
    }
    int inFds[2] = {-1, -1};
    if (input && ::pipe2(inFds, O_CLOEXEC) != 0) {
        if (error)
            *error = errno;
        ::close(outFds[0]);
        ::close(outFds[1]);
        if (keepErrors) {
            ::close(errFds[0]);
            ::close(errFds[1]);
        }
        return std::nullopt;
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    if (input)
        posix_spawn_file_actions_adddup2(&actions, inFds[0], 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outFds[1], 1);
    if (keepErrors)
        posix_spawn_file_actions_adddup2(&actions, errFds[1], 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Nothing else of ours reaches the child, whatever flags it was opened with.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, file.constData(), &actions, &attr, argv.data(),
                                      environment ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(outFds[1]);
    if (keepErrors)
        ::close(errFds[1]);
    if (input)
        ::close(inFds[0]);
    if (spawned != 0) {
        if (error)
            *error = spawned;
        ::close(outFds[0]);
        if (keepErrors)
            ::close(errFds[0]);
        if (input)
            ::close(inFds[1]);
        return std::nullopt;
    }
    if (input)
        *input = inFds[1];
    return Child{pid, outFds[0], errFds[0]};
}

int exitStatus(int waitStatus)
{
    return statusOf(waitStatus);
}

void endGroup(pid_t pid)
{
    int ignored = 0;
    endChildGroup(
        pid, [pid](int number) { ::kill(-pid, number); }, [&] { return reaped(pid, &ignored); });
}

Result program(const QString& path, const QStringList& arguments, double timeout, Locale locale)
{
    const std::optional<QStringList> env =
        locale == Locale::user ? std::nullopt : std::optional<QStringList>(environment(locale).toStringList());
    Children& children = Children::shared();
    const std::optional<Child> child = children.start(path, arguments, env);
    if (!child)
        return {-1, {}};
    const pid_t pid = child->pid;
    const int outFd = child->out;
    const auto deadline = Clock::now()
        + std::chrono::microseconds(static_cast<long long>(std::max(0.0, timeout) * 1e6));
    QByteArray collected;
    bool open = true;
    bool closing = false;
    char buffer[65536];
    while (open && !closing) {
        pollfd p[2] = {{outFd, POLLIN, 0}, {children.closingFd(), POLLIN, 0}};
        const int wait = remainingMs(deadline);
        const int r = ::poll(p, 2, wait);
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0 && Clock::now() >= deadline)
            break;
        // The program is ending and ends the child's group: what is still
        // on the way is not waited for.
        closing = p[1].revents != 0;
        if (r > 0 && !closing) {
            const ssize_t n = ::read(outFd, buffer, sizeof buffer);
            if (n > 0)
                collected.append(buffer, n);
            else if (n == 0 || (errno != EINTR && errno != EAGAIN))
                open = false;
        }
    }
    ::close(outFd);

    int status = -1;
    // The limit also bounds the wait for a tool that closed its output early.
    if ((open && !closing) || !children.waitFor(pid, deadline, &status)) {
        children.end(pid);
        return {-2, {}};
    }
    if (closing)
        return {status, {}};
    QStringDecoder utf8(QStringDecoder::Utf8);
    return {status, utf8.decode(collected)};
}

QThreadPool& waiters()
{
    static QThreadPool* pool = [] {
        auto* threads = new QThreadPool;
        // A child mostly sleeps in poll(): many may wait side by side, and a
        // shortcut or a conversion queued behind others would start late.
        threads->setMaxThreadCount(64);
        return threads;
    }();
    return *pool;
}

void endAll()
{
    Children::shared().endAll();
}

QFuture<Result> async(const QString& path, const QStringList& arguments, double timeout, Locale locale)
{
    return QtConcurrent::run(&waiters(),
                             [path, arguments, timeout, locale] { return program(path, arguments, timeout, locale); });
}

void async(const QString& path, const QStringList& arguments, double timeout, Locale locale, QObject* context,
           std::function<void(const Result&)> done)
{
    QPointer<QObject> guard(context);
    waiters().start([=] {
        const Result result = program(path, arguments, timeout, locale);
        if (!guard)
            return;
        QMetaObject::invokeMethod(
            guard.data(), [guard, done, result] {
                if (guard)
                    done(result);
            },
            Qt::QueuedConnection);
    });
}

QString which(const QString& name)
{
    if (name.contains(QLatin1Char('/')))
        return QFileInfo(name).isExecutable() ? name : QString();
    const QString path = qEnvironmentVariable("PATH", QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
    for (const QString& dir : path.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QFileInfo candidate(dir + QLatin1Char('/') + name);
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.absoluteFilePath();
    }
    return {};
}

} // namespace Run

namespace Script {

QString Failure::description() const
{
    if (kind == Kind::notAllowed)
        return QStringLiteral("Die Steuerung dieser App ist nicht erlaubt.");
    return message.isEmpty() ? QStringLiteral("Das Skript ist fehlgeschlagen.") : message;
}

QString wrapped(const QString& source, int timeout)
{
    const int n = timeout < 1 ? 1 : timeout;
    return QStringLiteral("with timeout of ") + QString::number(n) + QStringLiteral(" seconds\n") + source
        + QStringLiteral("\nend timeout");
}

Result run(const QString& source, int timeout)
{
    Q_UNUSED(wrapped(source, timeout));
    Result r;
    r.failure = Failure{Failure::Kind::failed, -1,
                        QStringLiteral("Automatisierung per AppleScript ist auf diesem System nicht verfügbar.")};
    return r;
}

} // namespace Script
