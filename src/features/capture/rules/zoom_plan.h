#pragma once

#include "kit/export.h"

#include <QPointF>
#include <QRectF>
#include <QSize>

QUELLIX_EXPORT_BEGIN

/// Which part of a display a screen recording takes and how large the movie
/// is. Pure; any thread.
namespace ZoomPlan {

/// The region of `fraction` of the display's width and height centred on the
/// pointer and pushed inside the display near its edges. `display` and
/// `mouse` are global with the origin at the bottom left and y growing
/// upward; the result lies in the display's own coordinates, origin at its
/// top-left corner, y growing downward. The fraction is held to 0.2 … 1
/// (0.5 when it is not a number); the result is at least 2 × 2.
QRectF sourceRect(const QRectF& display, const QPointF& mouse, double fraction);

/// The same for a desktop whose y grows downward (X11 root pixels).
QRectF sourceRectTopDown(const QRectF& display, const QPointF& mouse, double fraction);

/// The movie's size in pixels for a region of `points` at `scale`: each side
/// truncated, at least 2 and rounded down to even (4:2:0 video has no odd
/// sides).
QSize outputSize(const QSizeF& points, double scale);

} // namespace ZoomPlan

QUELLIX_EXPORT_END
