#include "features/maintenance/service/maintenance_command.h"

#include "core/run.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcessEnvironment>
#include <QThreadPool>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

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
        for (int fd : {out[0], out[1], err[0], err[1]})
            if (fd >= 0)
                ::close(fd);
        return {-1, QStringLiteral("Es konnte keine Verbindung zum Programm angelegt werden.")};
    }

    // Its output is read: the JSON answers and the log.
    QProcessEnvironment env = Run::environment(Run::Locale::c);
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        env.insert(it.key(), it.value());
    std::vector<QByteArray> envBytes;
    for (const QString& entry : env.toStringList())
        envBytes.push_back(entry.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& e : envBytes)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const QByteArray program = QFile::encodeName(path);
    std::vector<QByteArray> argBytes{program};
    for (const QString& a : arguments)
        argBytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, apart ? err[1] : out[1], 2);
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

    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, program.constData(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(out[1]);
    if (apart)
        ::close(err[1]);
    if (spawned != 0) {
        ::close(out[0]);
        if (apart)
            ::close(err[0]);
        return {-1, QStringLiteral("«") + path + QStringLiteral("» liess sich nicht starten: ") +
                        QString::fromLocal8Bit(std::strerror(spawned))};
    }

    QByteArray collected;
    QByteArray errors;
    QElapsedTimer clock;
    clock.start();
    qint64 exitedAt = -1;
    int raw = 0;
    bool reaped = false;
    int status = 0;
    std::vector<pollfd> fds{{out[0], POLLIN, 0}};
    if (apart)
        fds.push_back({err[0], POLLIN, 0});
    char buffer[64 * 1024];
    for (;;) {
        if (!reaped && ::waitpid(child, &raw, WNOHANG) == child) {
            reaped = true;
            exitedAt = clock.elapsed();
        }
        bool open = false;
        for (const pollfd& p : fds)
            open = open || p.fd >= 0;
        if (reaped && !open)
            break;
        if (reaped && clock.elapsed() - exitedAt > qint64(limits.grace * 1000))
            break;
        if (cancel && cancel->load()) {
            endGroup(child, child, &raw, &reaped);
            status = -3;
            break;
        }
        if (clock.elapsed() > qint64(limits.seconds * 1000)) {
            endGroup(child, child, &raw, &reaped);
            status = -2;
            break;
        }
        if (!open) {
            ::usleep(20'000);
            continue;
        }
        if (::poll(fds.data(), fds.size(), 50) < 0 && errno != EINTR)
            break;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            pollfd& p = fds[i];
            if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::read(p.fd, buffer, sizeof buffer);
            if (n > 0) {
                append(i == 0 ? collected : errors, buffer, n, limits.maxOutput);
            } else if (n == 0 || errno != EINTR) {
                ::close(p.fd);
                p.fd = -1;
            }
        }
    }
    for (const pollfd& p : fds)
        if (p.fd >= 0)
            ::close(p.fd);
    if (!reaped && ::waitpid(child, &raw, 0) == child)
        reaped = true;
    if (status == 0)
        status = decodedStatus(raw);
    if (status != 0 && !errors.isEmpty())
        collected += (collected.isEmpty() || collected.endsWith('\n') ? "" : "\n") + errors;
    return {status, QString::fromUtf8(collected)};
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
