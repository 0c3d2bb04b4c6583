#include "features/today/quick_timer.h"

#include "core/repeating_timer.h"
#include "core/system_sound.h"

#include <QTimer>

#include <cmath>

std::unique_ptr<QuickTimer> QuickTimer::makeForTesting(Clock clock)
{
    // A test's timer that no one listens to.
    struct Silent final : Reactions {
        void done() override {}
    };
    static Silent silent;
    return makeForTesting(silent, std::move(clock));
}

std::unique_ptr<QuickTimer> QuickTimer::makeForTesting(Reactions& reactions, Clock clock)
{
    return std::make_unique<QuickTimer>(reactions, std::move(clock));
}

QuickTimer::QuickTimer(Reactions& reactions, Clock clock)
    : m_reactions(reactions), m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
}

QuickTimer::~QuickTimer() = default;

void QuickTimer::start(double minutes)
{
    const double length = std::isfinite(minutes) ? minutes * 60 : 0;
    setLength(length);
    setEnd(m_clock().addMSecs(qint64(std::llround(std::clamp(length, -1e12, 1e12) * 1000))));
    delete m_timer;
    m_timer = RepeatingTimer::every(checkMs / 1000.0, this, [this] { check(); });
}

void QuickTimer::cancel()
{
    delete m_timer;
    m_timer = nullptr;
    setEnd(std::nullopt);
}

void QuickTimer::setEnd(const std::optional<QDateTime>& end)
{
    if (m_end == end)
        return;
    m_end = end;
    Q_EMIT endChanged();
}

void QuickTimer::setLength(double length)
{
    if (m_length == length)
        return;
    m_length = length;
    Q_EMIT lengthChanged();
}

double QuickTimer::remaining(const QDateTime& at) const
{
    return m_end ? std::max(0.0, double(at.msecsTo(*m_end)) / 1000.0) : 0.0;
}

void QuickTimer::check()
{
    if (!m_end || *m_end > m_clock())
        return;
    cancel();
    SystemSound::play(QStringLiteral("complete"));
    m_reactions.done();
}
