#include "features/mixer/rules/dial_geometry.h"

#include <cmath>

namespace DialGeometry {

QRectF tab(const QRectF& visible, bool left)
{
    const double x = left ? visible.left() : visible.left() + visible.width() - tabSize.width();
    return {x, visible.center().y() - tabSize.height() / 2, tabSize.width(), tabSize.height()};
}

QRectF panel(const QRectF& visible, bool left, const QSizeF& size)
{
    const double x = left ? visible.left() + 4 : visible.left() + visible.width() - size.width() - 4;
    return {x, visible.center().y() - size.height() / 2, size.width(), size.height()};
}

bool nearEdge(const QPointF& pointer, const QRectF& screen, const QRectF& tabFrame, bool left)
{
    const bool horizontal = left ? pointer.x() <= screen.left() + 2
                                 : pointer.x() >= screen.left() + screen.width() - 3;
    return horizontal && std::fabs(pointer.y() - tabFrame.center().y()) < 66;
}

bool keepsOpen(const QPointF& pointer, const QRectF& panelFrame)
{
    const QRectF area = panelFrame.adjusted(-16, -16, 16, 16);
    return pointer.x() >= area.left() && pointer.x() <= area.left() + area.width() && pointer.y() >= area.top()
        && pointer.y() <= area.top() + area.height();
}

double slidX(double restingX, bool left, double offset)
{
    return left ? restingX - offset : restingX + offset;
}

} // namespace DialGeometry
