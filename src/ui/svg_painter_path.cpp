#include "ui/svg_painter_path.h"

QPainterPath toPainterPath(const SVGPath::Path& path)
{
    QPainterPath out;
    out.setFillRule(Qt::WindingFill);
    for (const SVGPath::Segment& s : path) {
        switch (s.kind) {
        case SVGPath::Segment::Kind::move: out.moveTo(s.to); break;
        case SVGPath::Segment::Kind::line: out.lineTo(s.to); break;
        case SVGPath::Segment::Kind::quad: out.quadTo(s.control, s.to); break;
        case SVGPath::Segment::Kind::arc: {
            const QRectF box(s.center.x() - s.radius, s.center.y() - s.radius, 2 * s.radius, 2 * s.radius);
            out.arcTo(box, s.startAngle, s.sweepAngle);
            break;
        }
        case SVGPath::Segment::Kind::close: out.closeSubpath(); break;
        }
    }
    return out;
}
