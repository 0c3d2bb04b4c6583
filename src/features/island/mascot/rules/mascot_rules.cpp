#include "features/island/mascot/rules/mascot_rules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace BriskoMascot {

QSizeF look(const QPointF& anchor, const QPointF& pointer)
{
    const double dx = pointer.x() - anchor.x();
    const double dy = anchor.y() - pointer.y();
    const double d = std::hypot(dx, dy);
    const double scale = std::max(d, 120.0);
    return {dx / scale, dy / scale};
}

bool blinks(double t)
{
    double phase = std::fmod(t, 4.2);
    if (phase < 0)
        phase += 4.2;
    return phase < 0.12;
}

double bob(double t, bool reduceMotion)
{
    return reduceMotion ? 0 : 1.2 * std::sin(2.2 * t);
}

double referenceSeconds(qint64 msecsSinceEpoch)
{
    // 2001-01-01 00:00 UTC is 978,307,200 s after 1970.
    return double(msecsSinceEpoch) / 1000.0 - 978307200.0;
}

double eyeWidth(Mood mood)
{
    return mood == Mood::lifted ? 12 : 11;
}

QPointF pupilOffset(const QSizeF& look)
{
    return {2.6 * look.width(), 2.6 * look.height()};
}

} // namespace BriskoMascot

namespace HeartBurst {

QPointF offset(int i, double progress)
{
    using std::numbers::pi;
    const double a = ((i + 0.5) / items) * pi - pi;
    return {std::cos(a) * 34 * progress, std::sin(a) * 38 * progress - 4};
}

double opacity(double progress)
{
    return std::clamp(1 - progress, 0.0, 1.0);
}

double easeOut(double fraction)
{
    const double f = std::clamp(fraction, 0.0, 1.0);
    return 1 - (1 - f) * (1 - f);
}

} // namespace HeartBurst

namespace HangingRules {

Mood displayedMood(bool dragging, bool talking, Mood tapMood)
{
    if (dragging)
        return Mood::lifted;
    if (talking)
        return Mood::happy;
    return tapMood;
}

Reaction reaction(int taps)
{
    switch (((taps % 3) + 3) % 3) {
    case 1:
        return Reaction::jump;
    case 2:
        return Reaction::shake;
    default:
        return Reaction::pop;
    }
}

QPointF dropped(const QPointF& saved, const QSizeF& translation, double openWidth, double openHeight)
{
    // std::clamp needs lo <= hi; a tiny island puts the lower bound above
    // the upper one, and then the upper one wins as min(max(…)) does.
    const double x = std::min(std::max(saved.x() + translation.width(), 46 - openWidth), 8.0);
    const double y = std::min(std::max(saved.y() + translation.height(), 38 - openHeight), 36.0);
    return {x, y};
}

bool dragCries(double secondsSinceLast, const QSizeF& translation, const QSizeF& lastPoint)
{
    const double moved = std::hypot(translation.width() - lastPoint.width(), translation.height() - lastPoint.height());
    return secondsSinceLast > 0.22 && moved > 10;
}

QPointF centre(double containerWidth, double openWidth, double openHeight, const QPointF& offset, double hop)
{
    return {containerWidth * 0.5 + openWidth * 0.5 - 23 + offset.x(), openHeight - 19 + offset.y() + hop};
}

} // namespace HangingRules

namespace BriskoSpeech {

std::optional<QString> line(const QString& text, bool mascotOn, bool speaks)
{
    const QString trimmed = text.trimmed();
    if (!mascotOn || !speaks || trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

float wordsPerMinute(double rate)
{
    return float((rate - 0.35) * 4 * 120 + 120);
}

} // namespace BriskoSpeech
