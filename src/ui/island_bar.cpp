#include "ui/island_bar.h"

#include "ui/island_theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

IslandBar::IslandBar(QWidget* parent) : QWidget(parent), m_tint(islandPalette().accent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(thickness);
    connect(&IslandTheme::shared(), &IslandTheme::paletteChanged, this, qOverload<>(&QWidget::update));
}

void IslandBar::setValue(double value)
{
    m_value = value;
    update();
}

void IslandBar::setTint(const QColor& tint)
{
    m_tint = tint;
    update();
}

double IslandBar::fillWidth(double width, double value)
{
    const double v = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    return std::max(double(thickness), width * v);
}

void IslandBar::paint(QPainter& painter, const QRectF& rect, double value, const QColor& tint)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double r = rect.height() / 2;
    painter.setBrush(islandPalette().cardHover);
    painter.drawRoundedRect(rect, r, r);
    painter.setBrush(tint);
    painter.drawRoundedRect(QRectF(rect.left(), rect.top(), std::min(rect.width(), fillWidth(rect.width(), value)), rect.height()), r, r);
    painter.restore();
}

void IslandBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(0, (height() - thickness) / 2.0, width(), thickness), m_value, m_tint);
}
