#include "platform/wall_clock_timer.h"

#include "platform/clock_watch.h"
#include "platform/sleep_watch.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcWallTimer, "ch.tarnwick.quellix.clock")

constexpr qint64 nsPerMs = 1'000'000;

} // namespace

WallClockTimer::WallClockTimer(QObject* parent) : QObject(parent)
{
    m_fd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd < 0) {
        qCWarning(lcWallTimer) << "no wall clock timer:" << std::strerror(errno);
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &WallClockTimer::expired);
}

WallClockTimer::WallClockTimer(std::unique_ptr<ClockWatch> clock, std::unique_ptr<SleepWatch> sleep, QObject* parent)
    : WallClockTimer(parent)
{
    watch(std::move(clock), std::move(sleep));
}

WallClockTimer::~WallClockTimer()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void WallClockTimer::watch(std::unique_ptr<ClockWatch> clock, std::unique_ptr<SleepWatch> sleep)
{
    m_clock = std::move(clock);
    m_sleep = std::move(sleep);
    if (m_clock)
        connect(m_clock.get(), &ClockWatch::changed, this, &WallClockTimer::jumped);
    if (m_sleep)
        connect(m_sleep.get(), &SleepWatch::resumed, this, &WallClockTimer::jumped);
}

void WallClockTimer::startAt(const QDateTime& moment, const QDateTime& now)
{
    if (!m_clock && !m_sleep)
        watch(ClockWatch::create(), SleepWatch::create());
    m_moment = moment;
    // Just past the moment, so that what is computed then has changed; as
    // far from the wall clock's now as the owner's moment is from its now.
    const qint64 ms = std::max<qint64>(0, now.msecsTo(moment) + 1);
    timespec wall{};
    ::clock_gettime(CLOCK_REALTIME, &wall);
    const qint64 at = qint64(wall.tv_sec) * 1000 * nsPerMs + wall.tv_nsec + ms * nsPerMs;
    itimerspec spec{};
    spec.it_value.tv_sec = time_t(at / (1000 * nsPerMs));
    spec.it_value.tv_nsec = long(at % (1000 * nsPerMs));
    m_armed = m_fd >= 0 && ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &spec, nullptr) == 0;
    if (!m_armed)
        qCWarning(lcWallTimer) << "cannot wait for" << moment << ":" << std::strerror(errno);
}

void WallClockTimer::stop()
{
    if (m_fd >= 0) {
        const itimerspec off{};
        ::timerfd_settime(m_fd, 0, &off, nullptr);
    }
    m_armed = false;
    m_moment = QDateTime();
}

qint64 WallClockTimer::remainingMs() const
{
    itimerspec spec{};
    if (!m_armed || ::timerfd_gettime(m_fd, &spec) != 0)
        return -1;
    return qint64(spec.it_value.tv_sec) * 1000 + spec.it_value.tv_nsec / nsPerMs;
}

void WallClockTimer::expired()
{
    quint64 expirations = 0;
    const bool ran = ::read(m_fd, &expirations, sizeof expirations) == sizeof expirations;
    if (!ran || !m_armed)
        return;
    m_armed = false;
    m_moment = QDateTime();
    Q_EMIT timeout();
}

void WallClockTimer::jumped()
{
    if (!m_armed)
        return;
    stop();
    Q_EMIT timeout();
}
