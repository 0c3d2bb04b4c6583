#include "kit/linara_math.h"

#include <cmath>
#include <limits>

namespace LinaraMath {

namespace {

// The accessors work on the standardised rectangle, as the geometry of the
// desktop does: a negative width reports its absolute value.
double minX(const QRectF& r) { return std::min(r.left(), r.left() + r.width()); }
double maxX(const QRectF& r) { return std::max(r.left(), r.left() + r.width()); }
double minY(const QRectF& r) { return std::min(r.top(), r.top() + r.height()); }
double maxY(const QRectF& r) { return std::max(r.top(), r.top() + r.height()); }
double width(const QRectF& r) { return std::abs(r.width()); }
double height(const QRectF& r) { return std::abs(r.height()); }
double midX(const QRectF& r) { return (minX(r) + maxX(r)) / 2; }
double midY(const QRectF& r) { return (minY(r) + maxY(r)) / 2; }

/// The area shrunk by `by` on every side; nothing when that leaves a negative
/// width or height.
std::optional<QRectF> inset(const QRectF& area, double by)
{
    const double w = width(area) - 2 * by;
    const double h = height(area) - 2 * by;
    if (!(w >= 0) || !(h >= 0))
        return std::nullopt;
    return QRectF(minX(area) + by, minY(area) + by, w, h);
}

/// What an area smaller than two gaps gives: null frames, one per window.
QList<QRectF> nulls(int count) { return QList<QRectF>(count, QRectF()); }

} // namespace

double fraction(Width w)
{
    switch (w) {
    case Width::half: return 0.5;
    case Width::twoThirds: return 2.0 / 3.0;
    case Width::full: return 1.0;
    case Width::third: return 1.0 / 3.0;
    }
    return 0.5;
}

Width next(Width w)
{
    switch (w) {
    case Width::half: return Width::twoThirds;
    case Width::twoThirds: return Width::full;
    case Width::full: return Width::third;
    case Width::third: return Width::half;
    }
    return Width::half;
}

QList<QRectF> row(int count, const QList<Width>& widths, const QRectF& area, double gap, double offset)
{
    QList<QRectF> frames;
    if (count < 1)
        return frames;
    double x = (gap + minX(area)) - offset;
    const double usable = gap + (width(area) - 2 * gap);
    for (int i = 0; i < count; ++i) {
        const double f = i < widths.size() ? fraction(widths.at(i)) : 0.5;
        const double w = std::round(usable * f - gap);
        const QRectF frame(x, gap + minY(area), w, height(area) - 2 * gap);
        frames << frame;
        x = x + gap + std::abs(w);
    }
    return frames;
}

double offset(int index, const QList<QRectF>& frames, const QRectF& area, double current, double gap)
{
    if (index < 0 || index >= frames.size())
        return current;
    const QRectF& f = frames.at(index);
    if (minX(f) < gap + minX(area))
        return current - ((gap + minX(area)) - minX(f));
    if (maxX(f) > maxX(area) - gap)
        return current + (maxX(f) - (maxX(area) - gap));
    return current;
}

QRectF snap(Snap position, const QRectF& area, double gap)
{
    const auto shrunk = inset(area, gap);
    if (!shrunk)
        return {};
    const QRectF r = *shrunk;
    const double half = (width(r) - gap) * 0.5;
    const double third = (width(r) - 2 * gap) / 3;
    const double twoThirds = gap + 2 * third;
    auto column = [&r](double x, double w) { return QRectF(x, minY(r), w, height(r)); };
    switch (position) {
    case Snap::left: return column(minX(r), half);
    case Snap::right: return column(maxX(r) - half, half);
    case Snap::leftTwoThirds: return column(minX(r), twoThirds);
    case Snap::rightTwoThirds: return column(maxX(r) - twoThirds, twoThirds);
    case Snap::leftThird: return column(minX(r), third);
    case Snap::rightThird: return column(maxX(r) - third, third);
    case Snap::full: return r;
    case Snap::center:
        return QRectF(midX(r) - 0.6 * width(r) * 0.5, midY(r) - 0.8 * height(r) * 0.5, 0.6 * width(r), 0.8 * height(r));
    }
    return r;
}

QList<QRectF> grid(int count, const QRectF& area, double gap)
{
    QList<QRectF> frames;
    if (count < 1)
        return frames;
    const int columns = int(std::ceil(std::sqrt(double(count))));
    const int rows = int(std::ceil(double(count) / double(columns)));
    const auto shrunk = inset(area, gap);
    if (!shrunk)
        return nulls(count);
    const QRectF r = *shrunk;
    const double cellWidth = (width(r) - gap * (columns - 1)) / columns;
    const double cellHeight = (height(r) - gap * (rows - 1)) / rows;
    for (int i = 0; i < count; ++i)
        frames << QRectF(minX(r) + (gap + cellWidth) * (i % columns), minY(r) + (gap + cellHeight) * (i / columns),
                         cellWidth, cellHeight);
    return frames;
}

QList<QRectF> stack(int count, const QRectF& area, double gap)
{
    QList<QRectF> frames;
    if (count < 1)
        return frames;
    const auto shrunk = inset(area, gap);
    if (!shrunk)
        return nulls(count);
    const QRectF r = *shrunk;
    if (count == 1)
        return {r};
    const double half = (width(r) - gap) * 0.5;
    frames << QRectF(minX(r), minY(r), half, height(r));
    const QRectF column(maxX(r) - half, minY(r), half, height(r));
    const double h = (height(column) - gap * (count - 2)) / (count - 1);
    for (int j = 0; j < count - 1; ++j)
        frames << QRectF(minX(column), minY(column) + (gap + h) * j, half, h);
    return frames;
}

std::optional<QRect> windowFrame(const QRectF& frame)
{
    const double values[] = {frame.x(), frame.y(), frame.width(), frame.height()};
    for (double v : values) {
        if (!std::isfinite(v))
            return std::nullopt;
    }
    if (frame.isNull() || frame.width() < 1 || frame.height() < 1)
        return std::nullopt;
    auto position = [](double v) { return int(std::clamp(std::round(v), -32768.0, 32767.0)); };
    auto size = [](double v) { return int(std::clamp(std::round(v), 1.0, 32767.0)); };
    return QRect(position(frame.x()), position(frame.y()), size(frame.width()), size(frame.height()));
}

} // namespace LinaraMath
