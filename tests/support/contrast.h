#pragma once

// Contrast of two colours as the accessibility guidelines measure it: the
// ratio of their relative luminances, each lifted by 0.05 (1 : 1 to 21 : 1).

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>

namespace Contrast {

inline double luminance(const QColor& c)
{
    const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

inline double ratio(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

/// The strongest contrast against `background` of any pixel in the picture:
/// where a control's edge is drawn, that is its edge's.
inline double strongestAgainst(const QImage& image, const QColor& background)
{
    double best = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            best = std::max(best, ratio(QColor(image.pixel(x, y)), background));
    return best;
}

} // namespace Contrast
