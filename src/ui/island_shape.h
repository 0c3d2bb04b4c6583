#pragma once

#include "kit/export.h"

#include <QPainterPath>
#include <QRectF>

QUELLIX_EXPORT_BEGIN

/// The outline of the notch island: as wide as its rectangle along the top,
/// narrowing through two concave shoulders, with rounded lower corners.
/// Both values interpolate linearly when animated (`interpolated`).
struct IslandShape {
    double radius = 0;   ///< lower corner radius
    double shoulder = 0; ///< size of the upper shoulders

    QPainterPath path(const QRectF& rect) const;
    /// The shoulder and corner sizes `path` actually uses in `rect`.
    double effectiveShoulder(const QRectF& rect) const;
    double effectiveRadius(const QRectF& rect) const;

    static IslandShape interpolated(const IslandShape& from, const IslandShape& to, double progress);
};

QUELLIX_EXPORT_END
