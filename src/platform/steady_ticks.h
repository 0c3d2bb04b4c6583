#pragma once

#include "kit/export.h"

#include <QtGlobal>

#include <cerrno>
#include <ctime>

QUELLIX_EXPORT_BEGIN

/// Wakes at absolute ticks of CLOCK_MONOTONIC at a fixed rate, so a slow
/// frame does not shift the ones after it. Ticks missed by more than
/// `catchUp` periods are skipped; those within are caught up back to back
/// (a caller that was held up for a moment still gets every tick).
class SteadyTicks final {
public:
    explicit SteadyTicks(int perSecond, int catchUp = 1)
        : m_period(1000000000 / qMax(1, perSecond)), m_catchUp(qMax(1, catchUp)), m_next(nowNs())
    {
    }

    /// The time of the tick waited for (CLOCK_MONOTONIC, nanoseconds).
    qint64 due() const { return m_next; }

    static qint64 nowNs()
    {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }

    /// Sleeps until the next tick.
    void wait() const
    {
        const timespec wake{time_t(m_next / 1000000000), long(m_next % 1000000000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
        }
    }

    /// Moves on to the tick after the one waited for.
    void advance()
    {
        m_next += m_period;
        const qint64 now = nowNs();
        if (m_next < now - qint64(m_catchUp) * m_period)
            m_next += ((now - m_next) / m_period - (m_catchUp - 1)) * m_period;
    }

private:
    qint64 m_period;
    int m_catchUp;
    qint64 m_next;
};

QUELLIX_EXPORT_END
