#include "features/mixer/rules/dial_knob_math.h"

#include <algorithm>
#include <cmath>

namespace DialKnobMath {

namespace {
double unit(double v)
{
    return std::max(std::min(v, 1.0), 0.0);
}
} // namespace

double arcFraction(double value)
{
    return value < 1 ? 0.8 * std::max(value, 0.001) : 0.8;
}

double dragged(double start, double translationY)
{
    return unit(start - translationY / 160.0);
}

double scrolled(double value, double deltaY)
{
    return unit(deltaY / 300.0 + value);
}

double adjusted(double value, bool increment)
{
    return unit(value + (increment ? 0.05 : -0.05));
}

QString volumeText(double volume)
{
    return QString::number(static_cast<long long>(std::trunc(volume * 100))) + QStringLiteral(" %");
}

double timerMinutes(double value)
{
    return std::max(std::round(value * 60), 1.0);
}

QString minutesText(double minutes)
{
    return QString::number(static_cast<long long>(std::trunc(minutes))) + QStringLiteral(" Min.");
}

int mixerPercent(float gain)
{
    return static_cast<int>(std::lround(std::cbrt(std::max(0.0, static_cast<double>(gain))) * 100.0));
}

float gainForPercent(int percent)
{
    const double share = std::clamp(percent, 0, maxMixerPercent) / 100.0;
    return static_cast<float>(std::min(share * share * share, 2.0));
}

QString levelText(float level)
{
    return QString::number(mixerPercent(level)) + QStringLiteral(" %");
}

} // namespace DialKnobMath
