#include "core/thread_priority.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFile>
#include <QLoggingCategory>
#include <QThreadPool>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcPriority, "ch.tarnwick.quellix.core.priority")

namespace ThreadPriority {

namespace {

const QString rtkitService = QStringLiteral("org.freedesktop.RealtimeKit1");
const QString rtkitPath = QStringLiteral("/org/freedesktop/RealtimeKit1");
// RealtimeKit answers within milliseconds; an encoder's opening waits for it
// (ScopedLevelForNewThreads), so one that hangs holds up a recording's start no longer.
constexpr int rtkitTimeoutMs = 1500;

/// Refusals are told once a run: every recording would repeat the same one.
void tellRefused(const QString& why)
{
    static std::atomic<bool> told{false};
    if (told.exchange(true))
        qCDebug(lcPriority).noquote() << "priority not raised:" << why;
    else
        qCInfo(lcPriority).noquote() << "priority of time-keeping threads not raised:" << why;
}

} // namespace

pid_t currentThread()
{
    return ::gettid();
}

bool kernelGrants(int nice)
{
    rlimit limit{};
    return ::geteuid() == 0 || (::getrlimit(RLIMIT_NICE, &limit) == 0 && limit.rlim_cur >= rlim_t(20 - nice));
}

std::optional<int> niceOf(pid_t tid)
{
    // -1 is a level as well: only errno tells a failure.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, id_t(tid));
    return errno == 0 ? std::optional(nice) : std::nullopt;
}

QByteArray nameOf(pid_t tid)
{
    // Every thread has a folder of its own under /proc, listed or not.
    QFile comm(QStringLiteral("/proc/%1/comm").arg(tid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return comm.readAll().trimmed();
}

Granted askRealtimeKit(pid_t tid, int nice, QString* why)
{
    const auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return Granted::refused;
    };
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return refuse(QStringLiteral("kein Systembus"));
    // RealtimeKit grants down to its own lowest level; asked for more it refuses.
    QDBusMessage least = QDBusMessage::createMethodCall(rtkitService, rtkitPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                        QStringLiteral("Get"));
    least << rtkitService << QStringLiteral("MinNiceLevel");
    const QDBusReply<QDBusVariant> leastReply = bus.call(least, QDBus::Block, rtkitTimeoutMs);
    if (!leastReply.isValid())
        return refuse(QStringLiteral("RealtimeKit: %1").arg(leastReply.error().message()));
    bool ok = false;
    const int lowest = leastReply.value().variant().toInt(&ok);
    const int level = ok ? std::max(nice, lowest) : nice;
    QDBusMessage ask = QDBusMessage::createMethodCall(rtkitService, rtkitPath, rtkitService, QStringLiteral("MakeThreadHighPriority"));
    ask << QVariant::fromValue(quint64(tid)) << qint32(level);
    const QDBusMessage answer = bus.call(ask, QDBus::Block, rtkitTimeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage)
        return refuse(QStringLiteral("RealtimeKit: %1").arg(answer.errorMessage()));
    return Granted::realtimeKit;
}

namespace {

/// The kernel's part: `refused` with `why` set, or `kernel`, or nothing
/// when RealtimeKit is to be asked.
std::optional<Granted> byKernel(pid_t tid, int nice, QString* why)
{
    const auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return Granted::refused;
    };
    const std::optional<int> now = niceOf(tid);
    if (!now)
        return refuse(QStringLiteral("Thread %1 nicht gefunden").arg(tid));
    if (*now <= nice)
        return Granted::kernel;
    if (*now > 0)
        return refuse(QStringLiteral("das Programm läuft auf Wunsch mit Nice-Stufe %1").arg(*now));
    if (::setpriority(PRIO_PROCESS, id_t(tid), nice) == 0)
        return Granted::kernel;
    if (errno != EACCES && errno != EPERM)
        return refuse(QString::fromLocal8Bit(std::strerror(errno)));
    return std::nullopt;
}

} // namespace

void lowerCurrent(int nice)
{
    const pid_t self = currentThread();
    if (niceOf(self).value_or(nice) < nice)
        ::setpriority(PRIO_PROCESS, id_t(self), nice);
}

Granted raise(pid_t tid, int nice, QString* why)
{
    QString reason;
    if (const std::optional<Granted> done = byKernel(tid, nice, &reason)) {
        if (*done == Granted::refused)
            tellRefused(reason);
        if (why)
            *why = reason;
        return *done;
    }
    QThreadPool::globalInstance()->start([tid, nice] {
        QString refusal;
        if (askRealtimeKit(tid, nice, &refusal) == Granted::refused)
            tellRefused(refusal);
        else
            qCDebug(lcPriority) << "thread" << tid << "raised by RealtimeKit";
    });
    return Granted::asked;
}

Granted raiseNow(pid_t tid, int nice, QString* why)
{
    if (const std::optional<Granted> done = byKernel(tid, nice, why))
        return *done;
    return askRealtimeKit(tid, nice, why);
}

ScopedLevelForNewThreads::ScopedLevelForNewThreads(const char* name, int nice)
{
    pthread_getname_np(pthread_self(), m_ownName, sizeof m_ownName);
    pthread_setname_np(pthread_self(), name);
    const pid_t self = currentThread();
    m_ownNice = niceOf(self);
    QString why;
    if (raiseNow(self, nice, &why) == Granted::refused)
        tellRefused(why);
}

ScopedLevelForNewThreads::~ScopedLevelForNewThreads()
{
    pthread_setname_np(pthread_self(), m_ownName);
    // A higher level is always allowed back.
    if (m_ownNice)
        ::setpriority(PRIO_PROCESS, id_t(currentThread()), *m_ownNice);
}

} // namespace ThreadPriority
