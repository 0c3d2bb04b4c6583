#include "ui/island_surface.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>

namespace Shadow {
QColor card() { return QColor(0, 0, 0, qRound(0.32 * 255)); }
} // namespace Shadow

IslandSurface IslandSurface::resolve(IslandSurfaceTone tone, IslandStyle style, const IslandPalette& palette,
                                     bool increaseContrast)
{
    const bool dark = palette.scheme == IslandPalette::Scheme::dark;
    IslandSurface s;
    if (style == IslandStyle::glass)
        s.fill = withOpacity(dark ? QColor(Qt::white) : QColor(Qt::black), tone == IslandSurfaceTone::warm ? 0.14 : 0.09);
    else
        s.fill = tone == IslandSurfaceTone::warm ? palette.cardWarm : palette.card;
    if (style == IslandStyle::glass || increaseContrast)
        s.hairline = QColor(0, 0, 0, 0);
    else
        s.hairline = dark ? QColor(Qt::white) : QColor(Qt::black);
    return s;
}

IslandSurface IslandSurface::current(IslandSurfaceTone tone)
{
    const IslandTheme& theme = IslandTheme::shared();
    return resolve(tone, theme.style(), theme.palette(), theme.increaseContrast());
}

QPainterPath IslandSurface::defaultShape(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void IslandSurface::paintFill(QPainter& painter, const QPainterPath& shape) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, fill);
    painter.restore();
}

void IslandSurface::paintHairline(QPainter& painter, const QPainterPath& shape) const
{
    if (hairline.alpha() == 0)
        return;
    const QRectF bounds = shape.boundingRect();
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomLeft());
    gradient.setColorAt(0, withOpacity(hairline, 0.1));
    gradient.setColorAt(1, withOpacity(hairline, 0.02));
    // The inner border: a 2-point stroke of the outline, kept inside it.
    QPainterPathStroker stroker;
    stroker.setWidth(2);
    const QPainterPath ring = stroker.createStroke(shape).intersected(shape);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ring, gradient);
    painter.restore();
}
