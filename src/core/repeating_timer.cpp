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
