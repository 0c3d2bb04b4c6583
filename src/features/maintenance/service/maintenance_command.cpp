#include "features/maintenance/service/maintenance_command.h"

#include "core/run.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcessEnvironment>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using MaintenanceCommand::Cancel;
using MaintenanceCommand::Limits;
using MaintenanceCommand::Result;

int decodedStatus(int raw)
{
    if (WIFEXITED(raw))
        return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw))
        return 128 + WTERMSIG(raw);
    return -1;
}

void append(QByteArray& to, const char* data, qsizetype n, qint64 cap)
{
    to.append(data, n);
    if (to.size() > cap)
        to.remove(0, to.size() - cap);
}

/// Ends the group: asked first, then forced.
void endGroup(pid_t group, pid_t child, int* raw, bool* reaped)
{
    ::kill(-group, SIGTERM);
    for (int i = 0; i < 20 && !*reaped; ++i) {
        if (::waitpid(child, raw, WNOHANG) == child)
            *reaped = true;
        else
            ::usleep(50'000);
    }
    ::kill(-group, SIGKILL);
    if (!*reaped && ::waitpid(child, raw, 0) == child)
        *reaped = true;
}

/// Closes each descriptor that is open (not -1).
void closeOpen(std::initializer_list<int> fds)
{
    for (int fd : fds)
        if (fd >= 0)
            ::close(fd);
}

/// "NAME=value" entries of the application's environment with `overrides`
/// laid over it.
std::vector<QByteArray> environmentEntries(const QHash<QString, QString>& overrides)
{
    // Its output is read: the JSON answers and the log.
    QProcessEnvironment env = Run::environment(Run::Locale::c);
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
        env.insert(it.key(), it.value());
    std::vector<QByteArray> entries;
    for (const QString& entry : env.toStringList())
        entries.push_back(entry.toLocal8Bit());
    return entries;
}

/// The strings as the NULL-ended array of pointers posix_spawn takes; valid
/// while `strings` is left as it is.
std::vector<char*> pointersTo(std::vector<QByteArray>& strings)
{
    std::vector<char*> pointers;
    for (QByteArray& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

/// Starts the tool in a process group of its own, with standard input
/// /dev/null, standard output and error on the given descriptors, no signal
/// blocked and SIGPIPE as by default. Returns posix_spawn's answer.
int spawnInOwnGroup(const QString& path, const QStringList& arguments, const QHash<QString, QString>& environment,
                    int stdoutFd, int stderrFd, pid_t* child)
{
    std::vector<QByteArray> envBytes = environmentEntries(environment);
    const std::vector<char*> envp = pointersTo(envBytes);
    const QByteArray program = QFile::encodeName(path);
    std::vector<QByteArray> argBytes{program};
    for (const QString& a : arguments)
        argBytes.push_back(a.toLocal8Bit());
    const std::vector<char*> argv = pointersTo(argBytes);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    posix_spawn_file_actions_adddup2(&actions, stderrFd, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);

    const int spawned = ::posix_spawn(child, program.constData(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return spawned;
}

/// A started tool: its process, the read ends of its pipes and what came
/// through them, and how it ended.
struct Started {
    pid_t child = 0;
    /// Standard output, then standard error where it is kept apart; -1 once
    /// closed.
    std::vector<pollfd> pipes;
    QByteArray output;
    QByteArray errors;
    /// waitpid's status, once `reaped`.
    int raw = 0;
    bool reaped = false;
    /// -2 or -3 once the time limit or a cancel ended the run; 0 before.
    int status = 0;
};

bool anyOpen(const std::vector<pollfd>& pipes)
{
    return std::any_of(pipes.begin(), pipes.end(), [](const pollfd& p) { return p.fd >= 0; });
}

/// Reads what the pipes that poll() marked have; closes a pipe at its end or
/// on an error.
void readReadyPipes(Started& run, qint64 maxOutput)
{
    char buffer[64 * 1024];
    for (std::size_t i = 0; i < run.pipes.size(); ++i) {
        pollfd& p = run.pipes[i];
        if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        const ssize_t n = ::read(p.fd, buffer, sizeof buffer);
        if (n > 0) {
            append(i == 0 ? run.output : run.errors, buffer, n, maxOutput);
        } else if (n == 0 || errno != EINTR) {
            ::close(p.fd);
            p.fd = -1;
        }
    }
}

/// Collects the output until the tool has exited and its pipes are closed
/// or their grace is over, or until a cancel or the time limit ends the
/// group.
void readUntilEnd(Started& run, const Limits& limits, const Cancel& cancel)
{
    QElapsedTimer clock;
    clock.start();
    qint64 exitedAt = -1;
    for (;;) {
        if (!run.reaped && ::waitpid(run.child, &run.raw, WNOHANG) == run.child) {
            run.reaped = true;
            exitedAt = clock.elapsed();
        }
        const bool open = anyOpen(run.pipes);
        if (run.reaped && !open)
            break;
        if (run.reaped && clock.elapsed() - exitedAt > qint64(limits.grace * 1000))
            break;
        if (cancel && cancel->load()) {
            endGroup(run.child, run.child, &run.raw, &run.reaped);
            run.status = -3;
            break;
        }
        if (clock.elapsed() > qint64(limits.seconds * 1000)) {
            endGroup(run.child, run.child, &run.raw, &run.reaped);
            run.status = -2;
            break;
        }
        if (!open) {
            ::usleep(20'000);
            continue;
        }
        if (::poll(run.pipes.data(), run.pipes.size(), 50) < 0 && errno != EINTR)
            break;
        readReadyPipes(run, limits.maxOutput);
    }
}

/// Closes what is left of the pipes, waits for the tool if it has not
/// exited yet, and tells its status and output.
Result resultOf(Started& run)
{
    for (const pollfd& p : run.pipes)
        if (p.fd >= 0)
            ::close(p.fd);
    if (!run.reaped && ::waitpid(run.child, &run.raw, 0) == run.child)
        run.reaped = true;
    const int status = run.status != 0 ? run.status : decodedStatus(run.raw);
    QByteArray output = run.output;
    if (status != 0 && !run.errors.isEmpty())
        output += (output.isEmpty() || output.endsWith('\n') ? "" : "\n") + run.errors;
    return {status, QString::fromUtf8(output)};
}

} // namespace

namespace MaintenanceCommand {

bool isMachineReadable(const QStringList& arguments)
{
    for (const QString& a : arguments) {
        if (a.startsWith(QLatin1String("--json")) || a == QLatin1String("-plist"))
            return true;
    }
    return false;
}

Result runBlocking(const QString& path, const QStringList& arguments, const QHash<QString, QString>& environment,
                   const Limits& limits, const Cancel& cancel)
{
    const bool apart = isMachineReadable(arguments);
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) != 0 || (apart && ::pipe2(err, O_CLOEXEC) != 0)) {
        closeOpen({out[0], out[1], err[0], err[1]});
        return {-1, QStringLiteral("Es konnte keine Verbindung zum Programm angelegt werden.")};
    }
    Started run;
    const int spawned = spawnInOwnGroup(path, arguments, environment, out[1], apart ? err[1] : out[1], &run.child);
    closeOpen({out[1], err[1]});
    if (spawned != 0) {
        closeOpen({out[0], err[0]});
        return {-1, QStringLiteral("«") + path + QStringLiteral("» liess sich nicht starten: ") +
                        QString::fromLocal8Bit(std::strerror(spawned))};
    }
    run.pipes.push_back({out[0], POLLIN, 0});
    if (apart)
        run.pipes.push_back({err[0], POLLIN, 0});
    readUntilEnd(run, limits, cancel);
    return resultOf(run);
}

void run(const QString& path, const QStringList& arguments, const QHash<QString, QString>& environment,
         QObject* context, std::function<void(const Result&)> done, const Limits& limits, const Cancel& cancel)
{
    QPointer<QObject> guard(context);
    // A tool may run for many minutes: on a waiter, not on the global pool.
    Run::waiters().start([=] {
        const Result result = runBlocking(path, arguments, environment, limits, cancel);
        if (!guard)
            return;
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, done, result] {
                if (guard && done)
                    done(result);
            },
            Qt::QueuedConnection);
    });
}

} // namespace MaintenanceCommand
