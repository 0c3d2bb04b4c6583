#include "features/island/rules/island_geometry.h"

#include <algorithm>
#include <cmath>

namespace IslandGeom {

bool contains(const QRectF& r, const QPointF& p)
{
    if (r.width() <= 0 || r.height() <= 0)
        return false;
    return p.x() >= r.x() && p.x() < r.x() + r.width() && p.y() >= minY(r) && p.y() < maxY(r);
}

double roundPoint(double v)
{
    return std::round(v);
}

} // namespace IslandGeom

using namespace IslandGeom;

namespace NotchGeometry {

double closedRadius(double notchHeight)
{
    return roundPoint(notchHeight * 0.32);
}

double shoulder(double notchHeight, bool open)
{
    if (open)
        return std::min(roundPoint(notchHeight * 0.4), 12.0);
    return roundPoint(notchHeight * 0.22);
}

double pillWidth(double menuBarHeight)
{
    return roundPoint(menuBarHeight * 7);
}

bool isOnTopEdge(const QPointF& mouse, const QRectF& screen, double notchWidth, double edge)
{
    const double top = maxY(screen);
    if (mouse.y() < top - edge || mouse.y() > top)
        return false;
    return std::abs(mouse.x() - midX(screen)) <= std::max(notchWidth / 2 - triggerInset, 0.0);
}

Notch measureNotch(const QRectF& frame, const QRectF& visibleFrame, double topInset,
                   std::optional<QRectF> topLeftArea, std::optional<QRectF> topRightArea)
{
    if (topInset > 0 && topLeftArea && topRightArea) {
        const double width = topRightArea->x() - (topLeftArea->x() + topLeftArea->width());
        return {true, QSizeF(width, topInset)};
    }
    const double menuBar = std::max(maxY(frame) - maxY(visibleFrame), 24.0);
    return {false, QSizeF(pillWidth(menuBar), menuBar)};
}

QRectF notchRect(const QRectF& screen, const QSizeF& notch)
{
    const double w = notch.width(), h = notch.height();
    return {midX(screen) - (w + 8) / 2, maxY(screen) - h, w + 8, h + 1};
}

QRectF openRect(const QRectF& screen, double openWidth, double openHeight)
{
    return {midX(screen) - (openWidth + 24) / 2, maxY(screen) - (openHeight + 24), openWidth + 24,
            openHeight + 24 + shadowMargin};
}

QRectF panelFrame(const QRectF& screen)
{
    return {midX(screen) - panelWidth / 2, maxY(screen) - panelHeight, panelWidth, panelHeight};
}

QRectF dragZone(const QRectF& r)
{
    return r.adjusted(-40, -30, 40, 30);
}

ToastWings toastWings(std::optional<double> toastTextWidth, double notchWidth)
{
    ToastWings out;
    if (!toastTextWidth)
        return out;
    const double widest = std::max(92.0, (widestWingRow - notchWidth) / 2);
    // The text sits toastInset in from the outer edge and keeps 4 points
    // from the notch.
    const double needs = *toastTextWidth + toastInset;
    if (needs <= widest) {
        out.halfWidth = std::max(92.0, needs);
        return out;
    }
    out.halfWidth = widest;
    out.belowWidth = notchWidth + 2 * widest - 2 * toastInset;
    return out;
}

double wingHalfWidth(std::optional<double> toastTextWidth, double notchWidth)
{
    return toastWings(toastTextWidth, notchWidth).halfWidth;
}

QRectF closedRect(const QRectF& screen, const QSizeF& notch, const ClosedState& s)
{
    const double w = notch.width(), h = notch.height();
    double cw = 0, ch = 0;
    if (!s.hasNotch && !s.urgentWings && !s.activityWings && !s.hasRing && !s.near)
        return {};
    if (s.urgentWings || s.activityWings || (s.near && s.quietWings)) {
        const ToastWings toast = toastWings(s.toastTextWidth, w);
        ch = toast.belowWidth > 0 ? h + s.toastTextHeight + toastBelowPadding : h;
        cw = w + 2 * toast.halfWidth;
    } else if (s.hasRing) {
        ch = h + 4;
        cw = w + 8;
    } else if (s.near) {
        ch = h + 8;
        cw = w + 40;
    } else {
        ch = h;
        cw = w + 16;
    }
    return {midX(screen) - cw / 2, maxY(screen) - ch, cw, ch + 1};
}

QPointF mascotAnchor(const QRectF& screen, const QSizeF& notch, double openWidth, double openHeight, bool open,
                     double dx, double dy)
{
    if (open)
        return {midX(screen) + openWidth / 2 - 23 + dx, maxY(screen) - openHeight - dy + 19};
    return {midX(screen), maxY(screen) - notch.height() - 19};
}

} // namespace NotchGeometry

namespace ScreenPick {

std::optional<int> topCenterScreen(const QPointF& mouse, const QList<QRectF>& frames, double zoneWidth,
                                   double zoneHeight)
{
    for (int i = 0; i < frames.size(); ++i) {
        const QRectF& f = frames.at(i);
        const QRectF zone(midX(f) - zoneWidth / 2, maxY(f) - zoneHeight, zoneWidth, zoneHeight);
        if (contains(zone, mouse))
            return i;
    }
    return std::nullopt;
}

std::optional<int> screen(const QPointF& p, const QList<QRectF>& frames)
{
    for (int i = 0; i < frames.size(); ++i) {
        const QRectF& f = frames.at(i);
        if (f.x() <= p.x() && p.x() <= f.x() + f.width() && minY(f) <= p.y() && p.y() <= maxY(f))
            return i;
    }
    return std::nullopt;
}

} // namespace ScreenPick
