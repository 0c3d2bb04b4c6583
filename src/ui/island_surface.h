#pragma once

#include "kit/export.h"

#include "ui/island_palette.h"
#include "ui/island_theme.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>

QUELLIX_EXPORT_BEGIN

class QPainter;

/// The tone of a card surface: an ordinary card or one that asks for attention.
enum class IslandSurfaceTone { plain, warm };

/// The colour under the open island's shadow.
namespace Shadow {
QColor card();
}

/// The fill and hairline border every island card sits on.
struct IslandSurface {
    QColor fill;
    /// Colour of the 1-point inner border before its top-to-bottom fade;
    /// fully transparent when there is none.
    QColor hairline;

    static IslandSurface resolve(IslandSurfaceTone tone, IslandStyle style, const IslandPalette& palette,
                                 bool increaseContrast);
    /// The surface for the current state of `IslandTheme::shared()`.
    static IslandSurface current(IslandSurfaceTone tone);

    /// The default card shape: a rounded rectangle of corner radius 12.
    static QPainterPath defaultShape(const QRectF& rect, double radius = 12);

    /// Fills the shape.
    void paintFill(QPainter& painter, const QPainterPath& shape) const;
    /// Strokes the inner border: the hairline at opacity 0.1 at the top
    /// fading to 0.02 at the bottom.
    void paintHairline(QPainter& painter, const QPainterPath& shape) const;
};

QUELLIX_EXPORT_END
