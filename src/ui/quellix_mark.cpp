#include "ui/quellix_mark.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <cmath>

namespace QuellixMark {

const QPainterPath& outline()
{
    static const QPainterPath path = [] {
        QPainterPath trace;
        trace.moveTo(153, 548);
        for (const QPointF p : {QPointF(376, 548), QPointF(417, 197), QPointF(543, 834), QPointF(629, 431),
                                QPointF(700, 548), QPointF(873, 548)})
            trace.lineTo(p);
        QPainterPathStroker stroker;
        stroker.setWidth(100);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        stroker.setMiterLimit(10);
        QPainterPath filled = stroker.createStroke(trace).simplified();
        filled.setFillRule(Qt::WindingFill);
        return filled;
    }();
    return path;
}

QPainterPath path(const QRectF& rect)
{
    const QRectF b = outline().boundingRect();
    if (b.width() <= 0 || b.height() <= 0)
        return outline();
    const double k = std::min(rect.height() / b.height(), rect.width() / b.width());
    QTransform t;
    t.translate(rect.center().x() - b.center().x() * k, rect.center().y() - b.center().y() * k);
    t.scale(k, k);
    return t.map(outline());
}

double widthFor(double height)
{
    const QRectF b = outline().boundingRect();
    const double ratio = b.height() > 0 ? b.width() / b.height() : 1.0;
    return height * ratio;
}

QImage menuBarPixels(double height, qreal devicePixelRatio, const QColor& colour)
{
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const double width = widthFor(height);
    QImage image(std::max(1, int(std::ceil(width * dpr))), std::max(1, int(std::ceil(height * dpr))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(dpr);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath mark = path(QRectF(0, 0, width, height));
    mark.setFillRule(Qt::WindingFill);
    painter.fillPath(mark, colour);
    painter.end();
    image.setText(QStringLiteral("Description"), QStringLiteral("Quellix"));
    return image;
}

QIcon menuBarImage(double height)
{
    QIcon icon;
    for (const qreal dpr : {1.0, 2.0})
        icon.addPixmap(QPixmap::fromImage(menuBarPixels(height, dpr)));
    icon.setIsMask(true);
    return icon;
}

QIcon trayPicture(const QColor& colour)
{
    QIcon icon;
    for (const int side : {16, 22, 24, 32, 48, 64}) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // A little room around it, as panels set their icons edge to edge.
        const double inset = side / 8.0;
        QPainterPath mark = path(QRectF(inset, inset, side - 2 * inset, side - 2 * inset));
        mark.setFillRule(Qt::WindingFill);
        painter.fillPath(mark, colour);
        painter.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace QuellixMark
