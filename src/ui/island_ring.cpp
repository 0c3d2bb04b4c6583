#include "ui/island_ring.h"

#include "ui/island_theme.h"
#include "ui/motion.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

IslandRing::IslandRing(QWidget* parent)
    : QWidget(parent), m_tint(islandPalette().accent), m_track(islandPalette().cardHover)
{
    setFixedSize(diameter, diameter);
    connect(&IslandTheme::shared(), &IslandTheme::paletteChanged, this, qOverload<>(&QWidget::update));
}

void IslandRing::setValue(double value)
{
    m_value = value;
    Motion::animate(this, "shownValue", value, Motion::quick());
}

void IslandRing::setShownValue(double value)
{
    m_shown = value;
    update();
}

void IslandRing::setTint(const QColor& tint)
{
    m_tint = tint;
    update();
}

void IslandRing::setTrack(const QColor& track)
{
    m_track = track;
    update();
}

double IslandRing::arcSpan(double value)
{
    const double v = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    return 360.0 * v;
}

void IslandRing::paint(QPainter& painter, const QRectF& rect, double value, const QColor& tint, const QColor& track)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke is centred on the circle; keep it inside the frame.
    const QRectF circle = rect.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    QPen trackPen(track, lineWidth, Qt::SolidLine, Qt::FlatCap);
    painter.setPen(trackPen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
    const double span = arcSpan(value);
    if (span > 0) {
        QPen arcPen(tint, lineWidth, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(arcPen);
        // Qt angles run counter-clockwise from 3 o'clock in 1/16 degree.
        painter.drawArc(circle, 90 * 16, -qRound(span * 16));
    }
    painter.restore();
}

void IslandRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_shown, m_tint, m_track);
}
