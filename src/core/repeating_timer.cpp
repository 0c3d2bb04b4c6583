#include "core/repeating_timer.h"

namespace RepeatingTimer {
QTimer* every(double seconds, QObject* owner, std::function<void()> tick)
{
    auto* timer = new QTimer(owner);
    timer->setInterval(static_cast<int>(seconds * 1000));
    // Coarse timers may fire up to 5 % early or late: within the tenth allowed.
    timer->setTimerType(seconds >= 1 ? Qt::CoarseTimer : Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, owner, [tick = std::move(tick)] { tick(); });
    timer->start();
    return timer;
}
} // namespace RepeatingTimer

RepeatWhileShown::RepeatWhileShown(double seconds, QObject* owner, std::function<void()> tick)
    : m_seconds(seconds), m_owner(owner), m_tick(std::move(tick))
{
}

bool RepeatWhileShown::setStarted(bool started)
{
    if (started == m_started)
        return false;
    m_started = started;
    follow();
    return true;
}

bool RepeatWhileShown::setShown(bool shown)
{
    if (shown == m_shown)
        return false;
    m_shown = shown;
    follow();
    return true;
}

void RepeatWhileShown::follow()
{
    const bool run = m_started && m_shown;
    if (run && !m_timer) {
        m_timer = RepeatingTimer::every(m_seconds, m_owner, m_tick);
    } else if (!run && m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
}
