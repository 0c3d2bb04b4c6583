#include "ui/surface_frame.h"

#include "ui/content_style.h"

#include <QPainter>

SurfaceFrame::SurfaceFrame(IslandSurfaceTone tone, QWidget* parent) : QWidget(parent), m_tone(tone)
{
    ContentStyle::onPaletteChange(this, [this] { update(); });
}

void SurfaceFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const IslandSurface surface = IslandSurface::current(m_tone);
    const QPainterPath shape = IslandSurface::defaultShape(QRectF(rect()), 12);
    surface.paintFill(painter, shape);
    surface.paintHairline(painter, shape);
}
