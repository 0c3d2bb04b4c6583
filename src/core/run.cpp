#include "core/run.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStringDecoder>
#include <QtConcurrent>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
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

/// Waits for the child until the deadline; true with its status when it ended.
bool waitUntil(pid_t pid, Clock::time_point deadline, int* status)
{
    for (;;) {
        int ws = 0;
        const pid_t r = ::waitpid(pid, &ws, WNOHANG);
        if (r == pid) {
            *status = statusOf(ws);
            return true;
        }
        if (r < 0 && errno != EINTR) {
            *status = -1;
            return true;
        }
        if (Clock::now() >= deadline)
            return false;
        ::usleep(2000);
    }
}

/// Ends the child's whole process group and reaps the child.
void endChildGroup(pid_t pid)
{
    ::kill(-pid, SIGTERM);
    int ignored = 0;
    if (!waitUntil(pid, Clock::now() + std::chrono::milliseconds(500), &ignored)) {
        ::kill(-pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    } else {
        // The leader is gone; make sure nothing it started stays behind.
        ::kill(-pid, SIGKILL);
    }
}

} // namespace

namespace Run {

std::optional<Child> spawn(const QString& path, const QStringList& arguments,
                           const std::optional<QStringList>& environment, bool keepErrors, int* error)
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

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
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
    if (spawned != 0) {
        if (error)
            *error = spawned;
        ::close(outFds[0]);
        if (keepErrors)
            ::close(errFds[0]);
        return std::nullopt;
    }
    return Child{pid, outFds[0], errFds[0]};
}

int exitStatus(int waitStatus)
{
    return statusOf(waitStatus);
}

void endGroup(pid_t pid)
{
    endChildGroup(pid);
}

Result program(const QString& path, const QStringList& arguments, double timeout, Locale locale)
{
    const std::optional<QStringList> env =
        locale == Locale::user ? std::nullopt : std::optional<QStringList>(environment(locale).toStringList());
    const std::optional<Child> child = spawn(path, arguments, env, false);
    if (!child)
        return {-1, {}};
    const pid_t pid = child->pid;
    const int outFd = child->out;
    const auto deadline = Clock::now()
        + std::chrono::microseconds(static_cast<long long>(std::max(0.0, timeout) * 1e6));
    QByteArray collected;
    bool open = true;
    char buffer[65536];
    while (open) {
        pollfd p{outFd, POLLIN, 0};
        const int wait = remainingMs(deadline);
        const int r = ::poll(&p, 1, wait);
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0 && Clock::now() >= deadline)
            break;
        if (r > 0) {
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
    if (open || !waitUntil(pid, deadline, &status)) {
        endChildGroup(pid);
        return {-2, {}};
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    return {status, utf8.decode(collected)};
}

QFuture<Result> async(const QString& path, const QStringList& arguments, double timeout, Locale locale)
{
    return QtConcurrent::run([path, arguments, timeout, locale] { return program(path, arguments, timeout, locale); });
}

void async(const QString& path, const QStringList& arguments, double timeout, Locale locale, QObject* context,
           std::function<void(const Result&)> done)
{
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([=] {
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
