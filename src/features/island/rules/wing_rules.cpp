#include "features/island/rules/wing_rules.h"

#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>

namespace WingRules {

using Status = AgentStatus;

Layout layout(bool urgent, bool activity, bool quiet, bool near, bool ring)
{
    if (urgent || activity || (near && quiet))
        return Layout::wings;
    if (ring)
        return Layout::progress;
    return near ? Layout::nearArea : Layout::nothing;
}

static bool attention(const State& s)
{
    return s.headline && (*s.headline == Status::needsPermission || *s.headline == Status::asking);
}

static bool working(const State& s)
{
    return s.headline && *s.headline == Status::working;
}

bool downloadRuns(const State& s)
{
    if (!s.downloadsModule)
        return false;
    return std::any_of(s.downloads.cbegin(), s.downloads.cend(), [](const Download& d) {
        return d.state == Download::State::loading || d.state == Download::State::preparing;
    });
}

Left left(const State& s)
{
    if (s.listening)
        return Left::voice;
    if (s.toast)
        return Left::toast;
    if (attention(s))
        return Left::agentAttention;
    if (s.meetingSoon)
        return Left::meeting;
    if (downloadRuns(s))
        return Left::download;
    if (s.zeruBusy)
        return Left::zeru;
    if (working(s))
        return Left::agentWorking;
    if (s.playing && s.cover)
        return Left::cover;
    if (s.playing)
        return Left::music;
    if (s.focusRunning || s.timerRunning)
        return Left::timer;
    return Left::none;
}

Right right(const State& s)
{
    if (s.toast)
        return Right::toast;
    if (attention(s))
        return Right::agentAttention;
    if (s.meetingSoon && s.nextMeeting)
        return Right::meeting;
    if (downloadRuns(s))
        return Right::download;
    if (s.zeruBusy)
        return Right::zeru;
    if (working(s))
        return Right::agentWorking;
    if (s.playing)
        return Right::equalizer;
    if (s.focusRunning)
        return Right::focus;
    if (s.timerRunning)
        return Right::timer;
    return Right::none;
}

std::optional<int> downloadPercent(const QList<Download>& downloads)
{
    for (const Download& d : downloads) {
        if (d.state == Download::State::preparing)
            return std::nullopt;
        if (d.state == Download::State::loading) {
            if (!d.fraction || !std::isfinite(*d.fraction))
                return std::nullopt;
            return static_cast<int>(std::lround(std::clamp(*d.fraction, 0.0, 1.0) * 100.0));
        }
    }
    return std::nullopt;
}

QString attentionText(Status status)
{
    return status == Status::asking ? QStringLiteral("Frage") : QStringLiteral("fragt");
}

double secondsUntil(const QDateTime& start, const QDateTime& now)
{
    return std::max(0.0, now.msecsTo(start) / 1000.0);
}

std::optional<qint64> msUntilMeetingChange(const QDateTime& start, const QDateTime& now)
{
    const qint64 t = now.msecsTo(start);
    // The window is −60 s < t ≤ 300 s: it opens once t is 300 s and closes
    // once t reaches −60 s.
    if (t > 300'000)
        return t - 300'000;
    if (t > -60'000)
        return t + 60'000;
    return std::nullopt;
}

double timerRemaining(const std::optional<QDateTime>& end, const QDateTime& now)
{
    return end ? std::max(0.0, now.msecsTo(*end) / 1000.0) : 0.0;
}

static QString flag(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

QString wingKey(const KeyParts& k)
{
    const QStringList parts = {
        flag(k.near),         flag(k.activity),     flag(k.ring),
        k.headline ? AgentStatuses::rawValue(*k.headline) : QString(),
        flag(k.playing),      flag(k.focusRunning), flag(k.timerRunning),
        k.toastId,            flag(k.meetingSoon),
    };
    return parts.join(QLatin1Char('|'));
}

int tickSeconds(bool focusRunning, bool timerRunning, bool meetingSoon)
{
    return focusRunning || timerRunning || meetingSoon ? 1 : 30;
}

double progress(const Progress& p, const QDateTime& now)
{
    double value = 0;
    if (p.timerRunning && p.timerLength > 0) {
        value = std::max(0.0, 1.0 - timerRemaining(p.timerEnd, now) / p.timerLength);
    } else if (p.focusRunning) {
        value = p.focusLength > 0 ? std::max(0.0, 1.0 - p.focusRemaining / p.focusLength) : 0.0;
    }
    return std::isfinite(value) ? std::min(value, 1.0) : 0.0;
}

double progressTrackWidth(double notchWidth)
{
    return std::max(notchWidth - 16, 24.0);
}

double progressFillWidth(double fraction, double trackWidth)
{
    return std::max(fraction * trackWidth, 2.0);
}

QString progressLabel(bool timerRunning)
{
    return timerRunning ? QStringLiteral("Timer läuft") : QStringLiteral("Fokus läuft");
}

QString percentValue(double fraction)
{
    return QStringLiteral("%1 Prozent").arg(std::lround(fraction * 100.0));
}

double pulseOpacity(Status status, bool on)
{
    return status == Status::working && on ? 0.45 : 1.0;
}

bool pulseWarm(Status status)
{
    return status == Status::needsPermission || status == Status::asking;
}

double voiceBarHeight(double level, double t, int i)
{
    static constexpr std::array<double, 5> shape = {0.45, 0.75, 1.0, 0.75, 0.45};
    const double h = std::min(std::sqrt(std::max(level, 0.0)) * 1.6, 1.0);
    const double factor = shape.at(static_cast<size_t>(std::clamp(i, 0, 4)));
    return h * 11 * factor * (std::abs(std::sin(9 * t + 1.7 * i)) * 0.3 + 0.7) + 3;
}

double equalizerBarHeight(double t, int i)
{
    return std::abs(std::sin(3 * t + 1.3 * i)) * 7 + 5;
}

double referenceSeconds(const QDateTime& now)
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return reference.msecsTo(now) / 1000.0;
}

} // namespace WingRules
