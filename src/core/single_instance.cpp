#include "core/single_instance.h"

#include "core/unix_socket.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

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

/// The lock of a copy that is quitting: never closed, the kernel lets go of
/// it as the process ends.
int g_heldToExit = -1;

} // namespace

SingleInstance::SingleInstance(QStringList servedSockets, QObject* parent)
    : QObject(parent), m_served(std::move(servedSockets))
{
}

SingleInstance::~SingleInstance()
{
    // The notifiers go before the descriptors they watch are closed.
    qDeleteAll(m_readers);
    m_readers.clear();
    m_intake.reset();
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

void SingleInstance::holdUntilExit()
{
    if (m_fd < 0 || g_heldToExit >= 0)
        return;
    // No more listening: a connection queued now would never be read, and
    // the copy that made it would leave, taking it for handed over. The
    // name goes while the lock is still ours, so it is never a new
    // holder's socket that goes.
    if (m_due)
        m_due->stop();
    qDeleteAll(m_readers);
    m_readers.clear();
    m_intake.reset();
    if (m_listenFd >= 0) {
        delete std::exchange(m_notifier, nullptr);
        UnixSocket::close(std::exchange(m_listenFd, -1));
        ::unlink(QFile::encodeName(socketPath(runtimeDirectory())).constData());
    }
    g_heldToExit = std::exchange(m_fd, -1);
}

void SingleInstance::releaseHeld()
{
    if (g_heldToExit >= 0)
        ::close(std::exchange(g_heldToExit, -1));
}

bool SingleInstance::lockHeldElsewhere()
{
    if (m_fd >= 0)
        return false;
    const int fd = openLock(runtimeDirectory());
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd); // closing drops a lock we may just have taken
    return held;
}

bool SingleInstance::otherCopyIsRunning()
{
    if (m_fd >= 0)
        return false;
    return lockHeldElsewhere() || anotherServes(m_served);
}

SingleInstance::Handed SingleInstance::activateOther(int timeoutMs) { return sendLine("activate", timeoutMs); }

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

SingleInstance::Handed SingleInstance::sendAction(const QString& name, int timeoutMs, QString* why)
{
    const QByteArray raw = name.toUtf8();
    if (!plainName(raw))
        return Handed::refused;
    const QByteArray line = QByteArray("action ") + raw;
    return sendLine(line.constData(), timeoutMs, why);
}

SingleInstance::Handed SingleInstance::sendLine(const char* line, int timeoutMs, QString* why)
{
    const QString dir = runtimeDirectory();
    if (dir.isEmpty())
        return Handed::nobody;
    const int fd = UnixSocket::connect(socketPath(dir), timeoutMs / 1000.0);
    if (fd < 0)
        return UnixSocket::afterFailedConnect(errno) == UnixSocket::Probe::live ? Handed::busy : Handed::nobody;
    // Written into the connection while it still waits in the holder's
    // queue; a holder that closes it unread has not taken the line.
    const bool written = UnixSocket::writeLine(fd, line);
    // The verdict: "ok", or "no" and the reason. End of file or nothing in
    // time is a holder that took the line and says no more.
    const std::optional<QByteArray> verdict = written && why ? UnixSocket::readLine(fd, verdictLimit) : std::nullopt;
    UnixSocket::close(fd);
    if (!written)
        return Handed::busy;
    if (verdict && verdict->startsWith("no ")) {
        *why = QString::fromUtf8(verdict->mid(3).trimmed());
        return Handed::declined;
    }
    return Handed::taken;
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
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0
        || ::listen(fd, LineIntake::backlog(intakeLimits())) != 0) {
        qCWarning(lcInstance) << "cannot listen for activation on" << path;
        UnixSocket::close(fd);
        return;
    }
    ::chmod(QFile::encodeName(path).constData(), 0600);
    m_listenFd = fd;
    LineIntake::Receiver& receiver = *this;
    m_intake = std::make_unique<LineIntake>(intakeLimits(), receiver);
    m_due = new QTimer(this);
    m_due->setSingleShot(true);
    connect(m_due, &QTimer::timeout, this, [this] {
        m_intake->expire(LineIntake::Clock::now());
        rearm();
    });
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::accept);
}

LineIntake::Limits SingleInstance::intakeLimits()
{
    using std::chrono::milliseconds;
    // "activate" or "action <name>", one line in one short write right after
    // connecting; the grace covers a client held up in between.
    return {mostReading, milliseconds(qint64(readTimeout * 1000)), milliseconds(100), 8 + maxActionName + 8,
            ::geteuid()};
}

void SingleInstance::accept()
{
    m_intake->acceptFrom(m_listenFd, LineIntake::Clock::now());
    rearm();
}

void SingleInstance::read(int fd)
{
    m_intake->readFrom(fd, LineIntake::Clock::now());
    rearm();
}

void SingleInstance::rearm()
{
    // The requests are read when they arrive, never waited for on the main
    // thread.
    for (int fd : m_intake->descriptors()) {
        if (m_readers.contains(fd))
            continue;
        auto* reader = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(reader, &QSocketNotifier::activated, this, [this, fd] { read(fd); });
        m_readers.insert(fd, reader);
    }
    const auto now = LineIntake::Clock::now();
    m_notifier->setEnabled(m_intake->accepting(now));
    if (const auto due = m_intake->nextDue(now)) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*due - now).count() + 1;
        m_due->start(int(std::clamp<long long>(ms, 0, 60'000)));
    } else {
        m_due->stop();
    }
}

void SingleInstance::forget(int fd)
{
    // Possibly from within this notifier's own signal: it goes later, and
    // stops watching now, before the descriptor is closed and its number
    // given to the next connection.
    if (QSocketNotifier* reader = m_readers.take(fd)) {
        reader->setEnabled(false);
        reader->deleteLater();
    }
}

void SingleInstance::dropping(int fd) { forget(fd); }

void SingleInstance::lineRead(int fd, QByteArray line)
{
    forget(fd);
    // An action's caller may wait for the verdict; any other line is done
    // with once read.
    int replyTo = fd;
    if (!line.trimmed().startsWith("action ")) {
        UnixSocket::close(fd);
        replyTo = -1;
    }
    // Handled once the intake is done: a receiver of the signals may well
    // run an event loop of its own.
    QMetaObject::invokeMethod(this, [this, replyTo, line = std::move(line)] { handle(line, replyTo); }, Qt::QueuedConnection);
}

void SingleInstance::handle(const QByteArray& raw, int replyTo)
{
    const QByteArray line = raw.trimmed();
    ActionVerdict verdict;
    if (line == "activate") {
        Q_EMIT activationRequested();
    } else if (line.startsWith("action ")) {
        const QByteArray name = line.mid(7);
        if (plainName(name))
            Q_EMIT actionRequested(QString::fromLatin1(name), &verdict);
    }
    if (replyTo < 0)
        return;
    // One line in one short write; a caller that stopped waiting just does
    // not read it.
    const QByteArray answer = verdict.declined.isEmpty()
        ? QByteArray("ok")
        : QByteArray(QByteArray("no ") + verdict.declined.simplified().toUtf8().left(verdictLimit - 8));
    UnixSocket::writeLine(replyTo, answer);
    UnixSocket::close(replyTo);
}
