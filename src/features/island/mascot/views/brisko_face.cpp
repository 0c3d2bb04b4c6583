#include "features/island/mascot/views/brisko_face.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

using BriskoMascot::Mood;

namespace BriskoFace {

namespace {

const QColor bodyTop(214, 60, 122);
const QColor bodyBottom(201, 50, 111);
const QColor snow(253, 253, 252);
const QColor ink(9, 10, 10);

QRectF box(const QPointF& centre, double w, double h)
{
    return {centre.x() - w / 2, centre.y() - h / 2, w, h};
}

QPainterPath pulseLine(const QRectF& r)
{
    static const QPointF points[] = {{0, 0.5}, {0.25, 0.5}, {0.36, 0}, {0.5, 1}, {0.62, 0.25}, {0.72, 0.5}, {1, 0.5}};
    QPainterPath path;
    for (const QPointF& f : points) {
        const QPointF p(r.left() + f.x() * r.width(), r.top() + f.y() * r.height());
        if (path.isEmpty())
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    return path;
}

QPainterPath smile(const QRectF& r)
{
    // The control point sits at 1.6 × the bottom, so the curve dips to
    // 0.8 of the height below the top.
    QPainterPath path(r.topLeft());
    path.quadTo(QPointF(r.center().x(), r.top() + 1.6 * r.height()), r.topRight());
    return path;
}

QPainterPath happyEye(const QRectF& r)
{
    QPainterPath path(r.bottomLeft());
    path.quadTo(QPointF(r.center().x(), r.top() - 0.6 * r.height()), r.bottomRight());
    return path;
}

void ear(QPainter& p, const QPointF& centre, double degrees)
{
    p.save();
    p.translate(centre);
    p.rotate(degrees);
    p.setPen(Qt::NoPen);
    p.setBrush(bodyBottom);
    p.drawRoundedRect(box({0, 0}, 10, 11), 4, 4);
    p.restore();
}

void eye(QPainter& p, const QPointF& centre, const Pose& pose)
{
    if (pose.mood == Mood::happy) {
        QPen pen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(happyEye(box(centre, 9, 5)));
        return;
    }
    const double w = BriskoMascot::eyeWidth(pose.mood);
    p.setPen(Qt::NoPen);
    p.setBrush(snow);
    p.drawEllipse(box(centre, w, pose.blink ? 1.5 : w));
    if (!pose.blink) {
        p.setBrush(ink);
        p.drawEllipse(box(centre + BriskoMascot::pupilOffset(pose.look), 5, 5));
    }
}

void mouth(QPainter& p, const QPointF& centre, Mood mood)
{
    QColor colour = ink;
    colour.setAlphaF(0.75);
    switch (mood) {
    case Mood::normal:
        p.setPen(QPen(colour, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(smile(box(centre, 8, 3)));
        break;
    case Mood::happy:
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPath(smile(box(centre, 11, 5)));
        break;
    case Mood::lifted:
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(box(centre, 5, 6));
        break;
    }
}

} // namespace

void paint(QPainter& p, const QPointF& c, const Pose& pose)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The ears lean outward behind the body; only their tops show.
    ear(p, c + QPointF(-15, -15), -14);
    ear(p, c + QPointF(15, -15), 14);

    QLinearGradient fill(c + QPointF(0, -16), c + QPointF(0, 16));
    fill.setColorAt(0, bodyTop);
    fill.setColorAt(1, bodyBottom);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box(c, 40, 32), 16, 16);

    QColor line = snow;
    line.setAlphaF(0.9);
    p.setPen(QPen(line, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(pulseLine(box(c + QPointF(0, -9), 16, 6)));

    const double w = pose.mood == Mood::happy ? 11 : BriskoMascot::eyeWidth(pose.mood);
    const double apart = 7 / 2.0 + w / 2;
    eye(p, c + QPointF(-apart, 1), pose);
    eye(p, c + QPointF(apart, 1), pose);
    mouth(p, c + QPointF(0, 10), pose.mood);
    p.restore();
}

QPainterPath silhouette(const QPointF& c)
{
    QPainterPath face;
    face.addRoundedRect(QRectF(c.x() - 20, c.y() - 16, 40, 32), 16, 16);
    face.addRect(QRectF(c.x() - 22, c.y() - 22, 44, 10));
    QPainterPath bobbed = face.translated(0, -1.5);
    bobbed.addPath(face.translated(0, 1.5));
    return bobbed;
}

QPainterPath earGlyph(const QRectF& r)
{
    QPainterPath path;
    path.moveTo(r.left() + r.width() * 0.25, r.top() + r.height() * 0.35);
    path.cubicTo(r.left() + r.width() * 0.25, r.top(), r.right(), r.top(), r.right() - r.width() * 0.1,
                 r.top() + r.height() * 0.45);
    path.cubicTo(r.right() - r.width() * 0.2, r.top() + r.height() * 0.7, r.center().x(), r.top() + r.height() * 0.7,
                 r.center().x(), r.bottom() - r.height() * 0.1);
    path.cubicTo(r.center().x(), r.bottom(), r.left() + r.width() * 0.2, r.bottom(), r.left() + r.width() * 0.2,
                 r.bottom() - r.height() * 0.2);
    path.moveTo(r.left() + r.width() * 0.45, r.top() + r.height() * 0.4);
    path.cubicTo(r.left() + r.width() * 0.45, r.top() + r.height() * 0.2, r.right() - r.width() * 0.3,
                 r.top() + r.height() * 0.25, r.right() - r.width() * 0.35, r.top() + r.height() * 0.5);
    return path;
}

} // namespace BriskoFace
