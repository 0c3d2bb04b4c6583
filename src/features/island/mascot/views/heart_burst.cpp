#include "features/island/mascot/views/heart_burst.h"

#include "features/island/mascot/rules/mascot_rules.h"

#include <QPainter>
#include <QPainterPath>

namespace HeartBurstPaint {

namespace {

const QColor heartColour(214, 60, 122);
const QColor sparkleColour(253, 253, 252);

QPainterPath heart(const QPointF& c, double size)
{
    // Two lobes and a point, about `size` wide.
    const double s = size / 2;
    QPainterPath path(c + QPointF(0, s * 0.9));
    path.cubicTo(c + QPointF(-s * 1.3, 0), c + QPointF(-s * 0.9, -s * 1.1), c + QPointF(0, -s * 0.35));
    path.cubicTo(c + QPointF(s * 0.9, -s * 1.1), c + QPointF(s * 1.3, 0), c + QPointF(0, s * 0.9));
    return path;
}

QPainterPath sparkle(const QPointF& c, double size)
{
    // A four-pointed star with drawn-in sides.
    const double r = size / 2;
    const double k = r * 0.22;
    QPainterPath path(c + QPointF(0, -r));
    path.quadTo(c + QPointF(k, -k), c + QPointF(r, 0));
    path.quadTo(c + QPointF(k, k), c + QPointF(0, r));
    path.quadTo(c + QPointF(-k, k), c + QPointF(-r, 0));
    path.quadTo(c + QPointF(-k, -k), c + QPointF(0, -r));
    return path;
}

} // namespace

void paint(QPainter& p, const QPointF& topCentre, double progress)
{
    const double opacity = HeartBurst::opacity(progress);
    if (opacity <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setOpacity(opacity);
    for (int i = 0; i < HeartBurst::items; ++i) {
        const QPointF at = topCentre + HeartBurst::offset(i, progress);
        const bool isHeart = i % 2 == 0;
        p.setBrush(isHeart ? heartColour : sparkleColour);
        p.drawPath(isHeart ? heart(at, 10) : sparkle(at, 9));
    }
    p.restore();
}

} // namespace HeartBurstPaint
