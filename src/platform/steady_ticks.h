#pragma once

#include "kit/export.h"

#include <QtGlobal>

#include <cerrno>
#include <ctime>

QUELLIX_EXPORT_BEGIN

/// Wakes at absolute ticks of CLOCK_MONOTONIC at a fixed rate, so a slow
/// frame does not shift the ones after it; ticks missed by more than one
/// period are skipped rather than caught up back to back.
class SteadyTicks final {
public:
    explicit SteadyTicks(int perSecond) : m_period(1000000000 / qMax(1, perSecond)), m_next(nowNs()) {}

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
        if (m_next < now - m_period)
            m_next += ((now - m_next) / m_period) * m_period;
    }

private:
    qint64 m_period;
    qint64 m_next;
};

QUELLIX_EXPORT_END
