#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/un.h>

QUELLIX_EXPORT_BEGIN

/// The socket calls the hook client and the agent socket server share, over
/// plain descriptors (-1 stands for no socket). Every call blocks the calling
/// thread for at most the socket's time-out; safe from any thread.
namespace UnixSocket {

/// Longest socket path in bytes of UTF-8. Linux would take 107; both ends
/// keep to 103 so that they agree on every path.
inline constexpr int longestPath = 103;

/// An AF_UNIX address for the path, NUL-terminated; nullopt for a path
/// longer than longestPath bytes.
std::optional<sockaddr_un> address(const QString& path);

/// Sets both the receive and the send time-out (whole seconds plus the
/// truncated microseconds of the fraction).
void setTimeout(int fd, double seconds);

/// A connected stream socket (close-on-exec, the given time-out set), or -1
/// with errno set when the path is too long, nothing listens there or the
/// server's queue stays full for the time-out (see afterFailedConnect). The
/// caller closes it.
int connect(const QString& path, double timeout);

/// What stands at a socket path.
enum class Probe {
    /// No socket file (nothing there, or something that is no socket).
    nothing,
    /// A socket file nobody listens on: left behind by a process that ended.
    stale,
    /// A server accepts there, or its queue is full, which only a running
    /// server's is.
    live,
};

/// What a connect() that failed with `error` says stands at the path:
/// refused is a file nobody listens on, a missing file is nothing, and
/// anything else (a queue that stayed full until the time-out) a server that
/// is there but has not taken the connection.
Probe afterFailedConnect(int error);

/// Connects once and hangs up at once, to tell a running server from a
/// leftover file before anyone removes it.
Probe probe(const QString& path, double timeout);

/// Writes every byte, looping over short writes and interruptions; any
/// descriptor (a socket, a pipe, a file). Never raises SIGPIPE: a vanished
/// peer just gives false. On false, errno tells why (EIO when nothing more
/// could be written).
bool writeAll(int fd, const char* data, qint64 size);

/// Writes the bytes and one line feed with writeAll.
bool writeLine(int fd, const QByteArray& bytes);

/// One line of at most about `limit` bytes (see LineReader::readLine);
/// nullopt when nothing arrived before end of file, an error or the time-out.
std::optional<QByteArray> readLine(int fd, qint64 limit);

/// What accepting one connection gave: its descriptor, else -1 with
/// `exhausted` set when the process or the system is out of descriptors or
/// memory (the connection stays queued and the listener readable: asked
/// again at once, a caller would spin, so it rests a moment first).
struct Accepted {
    int fd = -1;
    bool exhausted = false;
};

/// Accepts one connection from a listening socket with accept4() and the
/// given flags (SOCK_CLOEXEC is always added), retrying interruptions and
/// connections aborted before they were taken; -1 when none waits (a
/// non-blocking listener) or on another error (logged).
Accepted accept(int listenFD, int flags = 0);

/// close() that keeps errno and ignores -1.
void close(int fd);

} // namespace UnixSocket

QUELLIX_EXPORT_END
