#include "features/downloads/service/line_process.h"

#include "core/run.h"

#include <QStringDecoder>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString utf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    return decoder.decode(bytes);
}

/// Whether the child has ended, without reaping it: while it is a zombie its
/// process group id cannot be taken by anyone else.
bool ended(pid_t pid)
{
    siginfo_t info{};
    return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

} // namespace

std::shared_ptr<LineProcess> LineProcess::create(QString path, QStringList arguments, QStringList environment)
{
    return std::shared_ptr<LineProcess>(new LineProcess(std::move(path), std::move(arguments), std::move(environment)));
}

LineProcess::LineProcess(QString path, QStringList arguments, QStringList environment)
    : m_path(std::move(path)), m_arguments(std::move(arguments)), m_environment(std::move(environment))
{
}

LineProcess::~LineProcess() = default;

bool LineProcess::run(OnLine onLine, OnExit onExit, QString* why)
{
    if (m_pid > 0)
        return false;
    int error = 0;
    const auto child = Run::spawn(m_path, m_arguments, m_environment, true, &error);
    if (!child) {
        if (why)
            *why = QString::fromLocal8Bit(std::strerror(error));
        return false;
    }
    m_pid = child->pid;
    m_out = child->out;
    m_err = child->err;
    m_onLine = std::move(onLine);
    m_onExit = std::move(onExit);
    m_running = true;
    std::thread([self = shared_from_this()] { self->pump(self); }).detach();
    return true;
}

void LineProcess::terminate()
{
    if (!m_running.load() || m_terminate.exchange(true))
        return;
    ::kill(-m_pid, SIGTERM);
}

QStringList LineProcess::take(QByteArray& buffer, const QByteArray& bytes, bool* overlong)
{
    QStringList lines;
    qsizetype from = 0;
    for (;;) {
        const qsizetype lf = bytes.indexOf('\n', from);
        const QByteArray piece = bytes.mid(from, lf < 0 ? -1 : lf - from);
        if (!*overlong) {
            buffer += piece;
            if (buffer.size() > maxLine) {
                buffer.clear();
                *overlong = true;
            }
        }
        if (lf < 0)
            break;
        if (!*overlong) {
            const QString line = utf8(buffer).trimmed();
            if (!line.isEmpty())
                lines << line;
        }
        buffer.clear();
        *overlong = false;
        from = lf + 1;
    }
    return lines;
}

void LineProcess::keepErrors(QByteArray& errors, const QByteArray& bytes)
{
    errors += bytes;
    if (errors.size() > 64000)
        errors = errors.right(32000);
}

void LineProcess::pump(std::shared_ptr<LineProcess> self)
{
    using Clock = std::chrono::steady_clock;
    QByteArray buffer;
    QByteArray errors;
    bool overlong = false;
    bool outOpen = true;
    bool errOpen = true;
    bool leaderEnded = false;
    Clock::time_point endedAt;
    std::optional<Clock::time_point> terminatedAt;
    char chunk[65536];
    while (outOpen || errOpen) {
        pollfd fds[2] = {{outOpen ? m_out : -1, POLLIN, 0}, {errOpen ? m_err : -1, POLLIN, 0}};
        const int r = ::poll(fds, 2, 50);
        if (r < 0 && errno != EINTR)
            break;
        for (int i = 0; r > 0 && i < 2; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0) {
                (i == 0 ? outOpen : errOpen) = false;
                continue;
            }
            const QByteArray bytes(chunk, n);
            if (i == 0) {
                for (const QString& line : take(buffer, bytes, &overlong))
                    m_onLine(line);
            } else {
                keepErrors(errors, bytes);
            }
        }
        const auto now = Clock::now();
        if (m_terminate.load() && !terminatedAt)
            terminatedAt = now;
        if (!leaderEnded && ended(m_pid)) {
            leaderEnded = true;
            endedAt = now;
            // What the program started must not outlive it (or hold its pipes).
            ::kill(-m_pid, SIGKILL);
        }
        if (!leaderEnded && terminatedAt && now - *terminatedAt > std::chrono::seconds(2))
            ::kill(-m_pid, SIGKILL);
        // A descendant that left the group may keep a pipe open: stop waiting.
        if (leaderEnded && now - endedAt > std::chrono::seconds(2))
            break;
    }
    ::close(m_out);
    ::close(m_err);
    m_running = false;
    int waitStatus = 0;
    while (::waitpid(m_pid, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    if (!overlong && !buffer.isEmpty())
        m_onLine(utf8(buffer));
    const int status = Run::exitStatus(waitStatus);
    m_onExit(status, utf8(errors));
    // Drop the callbacks here, on this thread, so whatever they hold goes now.
    m_onLine = nullptr;
    m_onExit = nullptr;
    Q_UNUSED(self)
}
