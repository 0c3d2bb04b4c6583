#include "ui/island_press_style.h"

#include "ui/island_theme.h"
#include "ui/motion.h"

#include <QEnterEvent>
#include <QPainter>

#include <algorithm>

namespace IslandPressStyle {

void begin(QPainter& painter, const QRectF& rect, double pressed, bool enabled, bool reduceMotion)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(enabled ? 1.0 : 0.55);
    if (!reduceMotion && pressed > 0) {
        const double scale = 1.0 - 0.03 * pressed;
        const QPointF c = rect.center();
        painter.translate(c);
        painter.scale(scale, scale);
        painter.translate(-c);
    }
}

QColor adjust(const QColor& color, double pressed)
{
    if (pressed <= 0)
        return color;
    const double shift = 0.06 * std::clamp(pressed, 0.0, 1.0);
    const auto down = [shift](float c) { return float(std::clamp(double(c) - shift, 0.0, 1.0)); };
    QColor out = color.toRgb();
    out.setRgbF(down(out.redF()), down(out.greenF()), down(out.blueF()), out.alphaF());
    return out;
}

} // namespace IslandPressStyle

IslandButton::IslandButton(QWidget* parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    connect(&IslandTheme::shared(), &IslandTheme::paletteChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::pressed, this, [this] { Motion::animate(this, "pressProgress", 1.0, Motion::press(), true); });
    connect(this, &QAbstractButton::released, this, [this] { Motion::animate(this, "pressProgress", 0.0, Motion::press(), true); });
}

void IslandButton::setPressProgress(double value)
{
    m_press = value;
    update();
}

void IslandButton::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IslandButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void IslandButton::beginFace(QPainter& painter) const
{
    IslandPressStyle::begin(painter, QRectF(rect()), m_press, isEnabled(), Motion::reduceMotion());
}
