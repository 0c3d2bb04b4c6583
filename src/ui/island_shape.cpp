#include "ui/island_shape.h"

#include <algorithm>

double IslandShape::effectiveShoulder(const QRectF& r) const
{
    return std::max(0.0, std::min({shoulder, r.width() * 0.25, r.height() * 0.5}));
}

double IslandShape::effectiveRadius(const QRectF& r) const
{
    const double s = effectiveShoulder(r);
    const double inner = (r.right() - s) - (r.left() + s);
    return std::max(0.0, std::min({radius, inner * 0.5, r.height() - s}));
}

QPainterPath IslandShape::path(const QRectF& r) const
{
    const double x0 = r.left(), x1 = r.right(), y0 = r.top(), y1 = r.bottom();
    const double s = effectiveShoulder(r);
    const double left = x0 + s, right = x1 - s;
    const double c = effectiveRadius(r);
    QPainterPath p;
    p.moveTo(x0, y0);
    p.lineTo(x1, y0);
    p.quadTo(right, y0, right, y0 + s);
    p.lineTo(right, y1 - c);
    p.quadTo(right, y1, right - c, y1);
    p.lineTo(left + c, y1);
    p.quadTo(left, y1, left, y1 - c);
    p.lineTo(left, y0 + s);
    p.quadTo(left, y0, x0, y0);
    p.closeSubpath();
    return p;
}

IslandShape IslandShape::interpolated(const IslandShape& a, const IslandShape& b, double t)
{
    return {a.radius + (b.radius - a.radius) * t, a.shoulder + (b.shoulder - a.shoulder) * t};
}
