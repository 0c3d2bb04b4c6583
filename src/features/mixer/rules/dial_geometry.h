#pragma once

#include "kit/export.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

QUELLIX_EXPORT_BEGIN

/// Where the edge dial's tab and panel sit and when the pointer opens or keeps
/// the panel. Screen coordinates with the origin at the top left; a rectangle's
/// right edge is x + width. Pure; any thread.
namespace DialGeometry {

inline constexpr QSizeF tabSize{6, 132};
inline constexpr QSizeF panelSize{300, 420};
inline constexpr double slideDistance = 12;
inline constexpr int closeDelayMs = 400;
inline constexpr int slideOutMs = 180;
inline constexpr int slideBackMs = 140;

/// The tab at the screen edge, centred in height on the visible area.
QRectF tab(const QRectF& visible, bool left);
/// The panel where it rests when out.
QRectF panel(const QRectF& visible, bool left, const QSizeF& size = panelSize);
/// The pointer is pushed against the edge next to the tab: within 2 of the
/// left edge of the whole screen (3 of the right edge) and less than 66 from
/// the tab's middle in height.
bool nearEdge(const QPointF& pointer, const QRectF& screen, const QRectF& tabFrame, bool left);
/// The pointer lies within 16 of the panel.
bool keepsOpen(const QPointF& pointer, const QRectF& panelFrame);
/// The x where a slide starts or ends: the resting x moved towards the edge.
double slidX(double restingX, bool left, double offset);

} // namespace DialGeometry

QUELLIX_EXPORT_END
