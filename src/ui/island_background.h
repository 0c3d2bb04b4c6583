#pragma once

#include "kit/export.h"

#include <QColor>
#include <QPainterPath>

QUELLIX_EXPORT_BEGIN

class QPainter;

/// The one background rule of island surfaces (the island, the shelf
/// palette, the mixer's dial): black while closed; open, a translucent
/// material for the glass style, a fixed near-black or near-white when the
/// user wants less transparency, else the palette's background.
namespace IslandBackground {
struct Look {
    bool glass = false;
    bool reduceTransparency = false;
    bool dark = true;
    QColor paletteBackground = QColor(0, 0, 0);
};
/// The fill for an island surface. Linux has no shared glass material: the
/// glass style is the opaque colour at 88 % opacity, which a compositor
/// blends with what lies below.
QColor fill(bool open, const Look& look);
/// The look of the shared island theme now.
Look currentLook();
/// Fills the shape with that colour.
void paint(QPainter& painter, const QPainterPath& shape, bool open, const Look& look);
/// The island outline: full-width top edge, flared shoulders, rounded bottom.
QPainterPath outline(const QRectF& rect, double radius, double shoulder);
} // namespace IslandBackground

QUELLIX_EXPORT_END
