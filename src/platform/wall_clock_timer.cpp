#include "platform/wall_clock_timer.h"

#include "platform/clock_watch.h"
#include "platform/sleep_watch.h"

#include <QTimer>

#include <algorithm>

WallClockTimer::WallClockTimer(QObject* parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    // One wake-up at the moment itself, not a coarse one minutes early.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_moment = QDateTime();
        Q_EMIT timeout();
    });
}

WallClockTimer::~WallClockTimer() = default;

void WallClockTimer::startAt(const QDateTime& moment, const QDateTime& now)
{
    if (!m_sleep) {
        m_sleep = SleepWatch::create();
        m_clock = ClockWatch::create();
        connect(m_sleep.get(), &SleepWatch::resumed, this, &WallClockTimer::jumped);
        connect(m_clock.get(), &ClockWatch::changed, this, &WallClockTimer::jumped);
    }
    m_moment = moment;
    // Just past the moment, so that what is computed then has changed.
    const qint64 ms = now.msecsTo(moment) + 1;
    m_timer->start(int(std::clamp<qint64>(ms, 0, 24LL * 3600 * 1000)));
}

void WallClockTimer::stop()
{
    m_timer->stop();
    m_moment = QDateTime();
}

bool WallClockTimer::isActive() const { return m_timer->isActive(); }

void WallClockTimer::jumped()
{
    if (!m_timer->isActive())
        return;
    stop();
    Q_EMIT timeout();
}
