#include "features/capture/rules/zoom_plan.h"

#include <algorithm>
#include <cmath>

QRectF ZoomPlan::sourceRect(const QRectF& display, const QPointF& mouse, double fraction)
{
    if (!std::isfinite(fraction))
        fraction = 0.5;
    fraction = std::clamp(fraction, 0.2, 1.0);
    const double w = fraction * display.width();
    const double h = fraction * display.height();
    // QRectF's bottom() is its largest y, which is the top edge here.
    const double maxY = display.y() + display.height();
    double x = (mouse.x() - display.x()) - w / 2;
    x = std::min(std::max(x, 0.0), std::max(display.width() - w, 0.0));
    double y = (maxY - mouse.y()) - h / 2;
    y = std::min(std::max(y, 0.0), std::max(display.height() - h, 0.0));
    return {x, y, std::max(w, 2.0), std::max(h, 2.0)};
}

QRectF ZoomPlan::sourceRectTopDown(const QRectF& display, const QPointF& mouse, double fraction)
{
    // Mirrored about y = 0, a top-down desktop is a bottom-up one.
    const QRectF flipped(display.x(), -(display.y() + display.height()), display.width(), display.height());
    return sourceRect(flipped, QPointF(mouse.x(), -mouse.y()), fraction);
}

QSize ZoomPlan::outputSize(const QSizeF& points, double scale)
{
    auto side = [scale](double length) {
        const double scaled = std::trunc(length * scale);
        if (!std::isfinite(scaled) || scaled < 2)
            return 2;
        const int whole = scaled > 1 << 15 ? 1 << 15 : int(scaled);
        return whole & ~1;
    };
    return {side(points.width()), side(points.height())};
}
