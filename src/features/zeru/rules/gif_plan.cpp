#include "features/zeru/rules/gif_plan.h"

#include <algorithm>
#include <cmath>

namespace GIFPlan {

Range clampedRange(double duration, std::optional<double> start, std::optional<double> end)
{
    double d = std::isfinite(duration) ? duration : 0;
    if (d < 0)
        d = 0;
    double s = start.value_or(0);
    if (!std::isfinite(s) || s < 0)
        s = 0;
    double e = end && *end < d ? *end : d;
    if (!std::isfinite(e))
        e = d;
    if (e <= s)
        e = std::min(s + 0.1, d);
    if (e - s > 12)
        e = s + 12;
    return {s, e};
}

QList<double> frameTimes(double duration, std::optional<double> start, std::optional<double> end)
{
    const Range r = clampedRange(duration, start, end);
    QList<double> times;
    if (!(r.start < r.end))
        return times;
    const double limit = r.end - 0.0001;
    if (r.start < limit) {
        // Accumulated by addition; the margin keeps a time a hair short of
        // the end from adding one frame too many.
        for (double t = r.start; t < limit; t += 0.1)
            times.append(t);
    } else {
        times.append(r.start);
    }
    return times;
}

Size scaledSize(int width, int height)
{
    const int w = std::max(1, width);
    const int h = std::max(1, height);
    const int longSide = std::max(w, h);
    if (longSide <= 480)
        return {w, h};
    const double scale = 480.0 / longSide;
    return {std::max(1, static_cast<int>(std::round(scale * w))), std::max(1, static_cast<int>(std::round(scale * h)))};
}

} // namespace GIFPlan
