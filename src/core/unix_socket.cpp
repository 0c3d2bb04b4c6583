#include "core/unix_socket.h"

#include "kit/line_reader.h"

#include <QDateTime>
#include <QLoggingCategory>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSocket, "ch.tarnwick.quellix.socket")

namespace UnixSocket {

std::optional<sockaddr_un> address(const QString& path)
{
    const QByteArray bytes = path.toUtf8();
    sockaddr_un addr;
    static_assert(sizeof addr.sun_path > longestPath);
    if (bytes.size() > longestPath)
        return std::nullopt;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, bytes.constData(), static_cast<size_t>(bytes.size()));
    addr.sun_path[bytes.size()] = '\0';
    return addr;
}

void setTimeout(int fd, double seconds)
{
    if (!(seconds >= 0))
        seconds = 0;
    timeval tv;
    const double whole = std::floor(seconds);
    tv.tv_sec = static_cast<time_t>(whole);
    tv.tv_usec = static_cast<suseconds_t>((seconds - whole) * 1000000.0);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

int connect(const QString& path, double timeout)
{
    const auto addr = address(path);
    if (!addr) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Linux has no per-socket "no SIGPIPE" switch; writeLine sends with
    // MSG_NOSIGNAL instead. The send time-out also bounds connect() when the
    // server's backlog is full.
    setTimeout(fd, timeout);
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

Probe probe(const QString& path, double timeout)
{
    struct stat info;
    if (!address(path) || ::lstat(path.toUtf8().constData(), &info) != 0 || !S_ISSOCK(info.st_mode))
        return Probe::nothing;
    errno = 0;
    const int fd = connect(path, timeout);
    if (fd >= 0) {
        close(fd);
        return Probe::live;
    }
    return afterFailedConnect(errno);
}

Probe afterFailedConnect(int error)
{
    // Refused means nobody listens; a vanished file raced us.
    if (error == ECONNREFUSED)
        return Probe::stale;
    if (error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG)
        return Probe::nothing;
    return Probe::live;
}

bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        ssize_t n = ::send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK)
            n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = EIO;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

bool writeLine(int fd, const QByteArray& bytes)
{
    // One buffer, so that a small line leaves in one segment.
    QByteArray line;
    line.reserve(bytes.size() + 1);
    line.append(bytes);
    line.append('\n');
    return writeAll(fd, line.constData(), line.size());
}

std::optional<QByteArray> readLine(int fd, qint64 limit)
{
    return LineReader::readLine(
        [fd](char* buffer, qint64 size) -> qint64 {
            ssize_t n;
            do {
                n = ::read(fd, buffer, static_cast<size_t>(size));
            } while (n < 0 && errno == EINTR);
            return n;
        },
        limit);
}

Accepted accept(int listenFD, int flags)
{
    for (;;) {
        const int fd = ::accept4(listenFD, nullptr, nullptr, flags | SOCK_CLOEXEC);
        if (fd >= 0)
            return {fd, false};
        if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO)
            continue;
        const int error = errno;
        if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) {
            // Said when it begins, not at every retry of the caller.
            static std::atomic<qint64> told{0};
            const qint64 now = QDateTime::currentSecsSinceEpoch();
            if (now - told.exchange(now) >= 60)
                qCWarning(lcSocket) << "out of descriptors, accepting rests:" << strerror(error);
            return {-1, true};
        }
        if (error != EAGAIN && error != EWOULDBLOCK)
            qCWarning(lcSocket) << "accept failed:" << strerror(error);
        return {-1, false};
    }
}

void close(int fd)
{
    if (fd < 0)
        return;
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

} // namespace UnixSocket
