#include "kit/accent_color.h"

#include <algorithm>
#include <cmath>

namespace AccentColor {
namespace {

// std::round rounds halves away from zero, which is the rule the shades use.
int channel(double value) { return std::clamp(int(std::round(value)), 0, 255); }

template <class F>
quint32 map(quint32 value, F f)
{
    return rgb(channel(f(red(value))), channel(f(green(value))), channel(f(blue(value))));
}

double unit(double v)
{
    if (std::isnan(v))
        return 0;
    return std::clamp(v, 0.0, 1.0);
}

} // namespace

quint32 lighter(quint32 value)
{
    return map(value, [](int c) { return c + (255 - c) * 0.35; });
}

quint32 deeper(quint32 value)
{
    return map(value, [](int c) { return c - c * 0.35; });
}

Shades customShades(quint32 value)
{
    value &= 0xFFFFFF;
    return {lighter(value), value, deeper(value)};
}

bool needsDarkText(quint32 value)
{
    const double luminance = (0.2126 * red(value) + 0.7152 * green(value) + 0.0722 * blue(value)) / 255.0;
    return luminance > 0.6;
}

quint32 hex(double r, double g, double b)
{
    return rgb(channel(unit(r) * 255), channel(unit(g) * 255), channel(unit(b) * 255));
}

} // namespace AccentColor
