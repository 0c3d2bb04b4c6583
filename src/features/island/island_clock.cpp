#include "features/island/island_clock.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTimer>

struct SystemIslandClock::Impl {
    QElapsedTimer elapsed;
    QHash<int, QTimer*> timers;
    int next = 1;
};

SystemIslandClock::SystemIslandClock()
    : d(new Impl)
{
    d->elapsed.start();
}

SystemIslandClock::~SystemIslandClock()
{
    delete d;
}

qint64 SystemIslandClock::nowMs() const
{
    return d->elapsed.elapsed();
}

int SystemIslandClock::after(int ms, std::function<void()> callback)
{
    const int token = d->next++;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    d->timers.insert(token, timer);
    connect(timer, &QTimer::timeout, this, [this, token, timer, cb = std::move(callback)] {
        d->timers.remove(token);
        timer->deleteLater();
        cb();
    });
    timer->start(std::max(0, ms));
    return token;
}

void SystemIslandClock::cancel(int token)
{
    if (QTimer* t = d->timers.take(token)) {
        t->stop();
        t->deleteLater();
    }
}
