#include "features/island/views/island_background.h"

#include "ui/island_theme.h"

#include <QPainter>

#include <algorithm>

namespace IslandBackground {

QColor fill(bool open, const Look& look)
{
    if (!open)
        return QColor(0, 0, 0);
    const QColor solid = look.dark ? QColor(9, 10, 10) : QColor(253, 253, 252);
    if (look.glass && !look.reduceTransparency) {
        QColor glass = solid;
        glass.setAlphaF(0.88f);
        return glass;
    }
    if (look.glass)
        return solid;
    return look.paletteBackground;
}

Look currentLook()
{
    const IslandTheme& theme = IslandTheme::shared();
    const IslandPalette palette = theme.palette();
    Look look;
    look.glass = theme.style() == IslandStyle::glass;
    // The desktop portals report no "reduce transparency"; the glass style
    // therefore always gets its translucent fill.
    look.reduceTransparency = false;
    look.dark = palette.scheme == IslandPalette::Scheme::dark;
    look.paletteBackground = palette.background;
    return look;
}

void paint(QPainter& painter, const QPainterPath& shape, bool open, const Look& look)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, fill(open, look));
    painter.restore();
}

QPainterPath outline(const QRectF& r, double radius, double shoulder)
{
    const double w = r.width(), h = r.height();
    const double s = std::min({w * 0.25, shoulder, h * 0.5});
    const double left = r.left() + s, right = r.right() - s;
    const double rr = std::max(0.0, std::min({radius, (right - left) / 2, h - s}));
    QPainterPath p;
    p.moveTo(r.left(), r.top());
    p.lineTo(r.right(), r.top());
    p.quadTo(QPointF(right, r.top()), QPointF(right, r.top() + s));
    p.lineTo(right, r.bottom() - rr);
    p.quadTo(QPointF(right, r.bottom()), QPointF(right - rr, r.bottom()));
    p.lineTo(left + rr, r.bottom());
    p.quadTo(QPointF(left, r.bottom()), QPointF(left, r.bottom() - rr));
    p.lineTo(left, r.top() + s);
    p.quadTo(QPointF(left, r.top()), QPointF(r.left(), r.top()));
    p.closeSubpath();
    return p;
}

} // namespace IslandBackground
