#include "features/mixer/views/dial_knob.h"

#include "features/mixer/rules/dial_knob_math.h"
#include "ui/island_theme.h"
#include "ui/symbols.h"
#include "ui/type_style.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace {
constexpr int faceSize = 92;
constexpr int captionGap = 4;
} // namespace

DialKnob::DialKnob(std::function<double()> value, std::function<void(double)> setValue, std::function<void()> action,
                   QWidget* parent)
    : QWidget(parent), m_value(std::move(value)), m_set(std::move(setValue)), m_action(std::move(action))
{
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
    connect(&IslandTheme::shared(), &IslandTheme::paletteChanged, this, qOverload<>(&QWidget::update));
}

QSize DialKnob::sizeHint() const
{
    return {faceSize + 8, faceSize + captionGap + QFontMetrics(TypeStyle::islandCaption()).height()};
}

QRect DialKnob::face() const
{
    return {(width() - faceSize) / 2, 0, faceSize, faceSize};
}

void DialKnob::setSymbol(const QString& symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

void DialKnob::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleDescription(text);
    update();
}

void DialKnob::setLabel(const QString& label)
{
    setAccessibleName(label);
}

bool DialKnob::inCentre(const QPointF& p) const
{
    const QPointF c = QRectF(face()).center();
    return std::hypot(p.x() - c.x(), p.y() - c.y()) <= 22;
}

void DialKnob::paintEvent(QPaintEvent*)
{
    const IslandPalette pal = islandPalette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = QRectF(face()).adjusted(4, 4, -4, -4);
    p.setPen(QPen(pal.card, 8, Qt::SolidLine, Qt::FlatCap));
    p.drawEllipse(ring);
    // The arc starts at the lower left (126° clockwise from three o'clock)
    // and runs clockwise; Qt counts angles anticlockwise in 1/16°.
    const double fraction = DialKnobMath::arcFraction(m_value());
    p.setPen(QPen(pal.accent, 8, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(ring, static_cast<int>(-126 * 16), static_cast<int>(std::lround(-fraction * 360 * 16)));
    const QPointF c = QRectF(face()).center();
    p.setPen(Qt::NoPen);
    p.setBrush(pal.cardHover);
    p.drawEllipse(c, 22, 22);
    const QPixmap symbol = Symbols::pixmap(m_symbol, 18, pal.primaryText, devicePixelRatioF());
    p.drawPixmap(QPointF(c.x() - 9, c.y() - 9), symbol);
    p.setFont(TypeStyle::islandCaption());
    p.setPen(pal.secondaryText);
    p.drawText(QRect(0, faceSize + captionGap, width(), height() - faceSize - captionGap), Qt::AlignHCenter | Qt::AlignTop,
               m_text);
}

void DialKnob::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    m_dragging = false;
    m_pressAt = event->position();
    event->accept();
}

void DialKnob::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    const QPointF d = event->position() - m_pressAt;
    if (!m_dragging && std::hypot(d.x(), d.y()) < 2)
        return;
    m_dragging = true;
    if (!m_dragStart)
        m_dragStart = m_value();
    m_set(DialKnobMath::dragged(*m_dragStart, d.y()));
    update();
}

void DialKnob::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    m_dragStart.reset();
    if (!m_dragging && inCentre(event->position()) && inCentre(m_pressAt) && m_action)
        m_action();
    m_dragging = false;
    update();
}

void DialKnob::wheelEvent(QWheelEvent* event)
{
    // A wheel notch (120 eighths of a degree) counts as a scroll of 30.
    const double delta = !event->pixelDelta().isNull() ? event->pixelDelta().y() : event->angleDelta().y() / 4.0;
    m_set(DialKnobMath::scrolled(m_value(), delta));
    update();
    event->accept();
}

void DialKnob::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right: m_set(DialKnobMath::adjusted(m_value(), true)); break;
    case Qt::Key_Down:
    case Qt::Key_Left: m_set(DialKnobMath::adjusted(m_value(), false)); break;
    case Qt::Key_Space:
        if (m_action)
            m_action();
        break;
    default: return QWidget::keyPressEvent(event);
    }
    update();
}
