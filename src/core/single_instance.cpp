#include "core/single_instance.h"

#include "core/unix_socket.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcInstance, "ch.tarnwick.quellix.instance")

namespace {

const QString folderName = QStringLiteral("/ch.tarnwick.quellix");

QString lockPath(const QString& dir) { return dir + QStringLiteral("/instance.lock"); }
QString socketPath(const QString& dir) { return dir + QStringLiteral("/activate.sock"); }

int openLock(const QString& dir)
{
    if (dir.isEmpty())
        return -1;
    return ::open(QFile::encodeName(lockPath(dir)).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

/// The lock claimed before the application came up, until tryAcquire()
/// takes it over.
int g_claimedLock = -1;

bool samePeerUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && size == sizeof credentials
        && credentials.uid == ::geteuid();
}

} // namespace

SingleInstance::SingleInstance(QStringList servedSockets, QObject* parent)
    : QObject(parent), m_served(std::move(servedSockets))
{
}

SingleInstance::~SingleInstance()
{
    if (m_listenFd >= 0) {
        delete m_notifier;
        UnixSocket::close(m_listenFd);
    }
    if (m_fd >= 0)
        ::close(m_fd);
}

bool SingleInstance::isPrivateFolder(const QString& path, bool create)
{
    const QByteArray native = QFile::encodeName(path);
    if (create && ::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    // Our own folders are narrowed to 0700; a given one (the session's
    // runtime folder) is taken as it is.
    if (create && (info.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

QString SingleInstance::runtimeDirectory()
{
    // Someone else's folder (made first in /tmp to block us, or a link into
    // theirs) is never used; the next candidate is.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime, false)
        && isPrivateFolder(runtime + folderName, true))
        return runtime + folderName;
    const QString temp = QDir::tempPath() + QStringLiteral("/quellix-") + QString::number(::geteuid());
    if (isPrivateFolder(temp, true) && isPrivateFolder(temp + folderName, true))
        return temp + folderName;
    static bool told = false;
    if (!std::exchange(told, true))
        qCWarning(lcInstance) << "runtime folder" << temp << "is not this user's own; using the cache folder";
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty() && QDir().mkpath(cache) && isPrivateFolder(cache + QStringLiteral("/quellix"), true)
        && isPrivateFolder(cache + QStringLiteral("/quellix/runtime"), true))
        return cache + QStringLiteral("/quellix/runtime");
    return {};
}

bool SingleInstance::anotherServes(const QStringList& served)
{
    for (const QString& path : served) {
        if (UnixSocket::probe(path, 0.5) == UnixSocket::Probe::live)
            return true;
    }
    return false;
}

int SingleInstance::takeLock(const QStringList& served)
{
    const int fd = openLock(runtimeDirectory());
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    // A copy started with another runtime folder holds a lock of its own;
    // the socket it serves tells.
    if (anotherServes(served)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SingleInstance::claimEarly(const QStringList& servedSockets)
{
    if (g_claimedLock < 0)
        g_claimedLock = takeLock(servedSockets);
    return g_claimedLock >= 0;
}

bool SingleInstance::tryAcquire()
{
    if (m_fd >= 0)
        return true;
    // Claimed before the sockets this process serves came up: asking them
    // now would find this very process.
    const int fd = g_claimedLock >= 0 ? std::exchange(g_claimedLock, -1) : takeLock(m_served);
    if (fd < 0)
        return false;
    m_fd = fd;
    listen();
    return true;
}

bool SingleInstance::otherCopyIsRunning()
{
    if (m_fd >= 0)
        return false;
    const int fd = openLock(runtimeDirectory());
    if (fd >= 0) {
        const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::close(fd); // closing drops a lock we may just have taken
        if (held)
            return true;
    }
    return anotherServes(m_served);
}

bool SingleInstance::activateOther(int timeoutMs) { return sendLine("activate", timeoutMs); }

namespace {

/// An action name is one word of ASCII letters and digits.
bool plainName(const QByteArray& name)
{
    return !name.isEmpty() && name.size() <= SingleInstance::maxActionName
        && std::all_of(name.cbegin(), name.cend(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}

} // namespace

bool SingleInstance::sendAction(const QString& name, int timeoutMs)
{
    const QByteArray raw = name.toUtf8();
    if (!plainName(raw))
        return false;
    const QByteArray line = QByteArray("action ") + raw;
    return sendLine(line.constData(), timeoutMs);
}

bool SingleInstance::sendLine(const char* line, int timeoutMs)
{
    const QString dir = runtimeDirectory();
    if (dir.isEmpty())
        return false;
    const int fd = UnixSocket::connect(socketPath(dir), timeoutMs / 1000.0);
    if (fd < 0)
        return false;
    const bool written = UnixSocket::writeLine(fd, line);
    UnixSocket::close(fd);
    return written;
}

void SingleInstance::listen()
{
    const QString path = socketPath(runtimeDirectory());
    const auto address = UnixSocket::address(path);
    if (!address)
        return;
    // Only the lock holder gets here, so a socket file left there is stale.
    ::unlink(QFile::encodeName(path).constData());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 || ::listen(fd, 4) != 0) {
        qCWarning(lcInstance) << "cannot listen for activation on" << path;
        UnixSocket::close(fd);
        return;
    }
    ::chmod(QFile::encodeName(path).constData(), 0600);
    m_listenFd = fd;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::accept);
}

void SingleInstance::accept()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        if (!samePeerUser(fd)) {
            UnixSocket::close(fd);
            continue;
        }
        // The request is one short line; it is read when it arrives, never
        // waited for on the main thread.
        auto* reader = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(reader, &QSocketNotifier::activated, this, [this, reader, fd] {
            // "activate" or "action <name>", one line in one short write.
            char buffer[8 + maxActionName + 2];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                return;
            const QByteArray line = n > 0 ? QByteArray(buffer, int(n)).trimmed() : QByteArray();
            if (line == "activate") {
                Q_EMIT activationRequested();
            } else if (line.startsWith("action ")) {
                const QByteArray name = line.mid(7);
                if (plainName(name))
                    Q_EMIT actionRequested(QString::fromLatin1(name));
            }
            reader->setEnabled(false);
            reader->deleteLater();
            UnixSocket::close(fd);
        });
    }
}
