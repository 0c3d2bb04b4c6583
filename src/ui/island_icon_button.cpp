#include "ui/island_icon_button.h"

#include "ui/island_theme.h"
#include "ui/symbols.h"

#include <QPainter>

IslandIconButton::IslandIconButton(const QString& symbol, const QString& label, int diameter, bool prominent,
                                   QWidget* parent)
    : IslandButton(parent), m_symbol(symbol), m_diameter(diameter), m_prominent(prominent)
{
    setLabel(label);
    setFixedSize(diameter, diameter);
}

void IslandIconButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    update();
}

void IslandIconButton::setLabel(const QString& label)
{
    m_label = label;
    setToolTip(label);
    setAccessibleName(label);
}

void IslandIconButton::setDiameter(int diameter)
{
    m_diameter = diameter;
    setFixedSize(diameter, diameter);
    update();
}

void IslandIconButton::setProminent(bool prominent)
{
    m_prominent = prominent;
    update();
}

IslandIconButton::Face IslandIconButton::face(bool prominent, bool hovering)
{
    const IslandPalette p = islandPalette();
    if (prominent)
        return {p.onAccent, p.accent};
    return {p.primaryText, hovering ? p.cardHover : p.card};
}

void IslandIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    beginFace(painter);
    const Face f = face(m_prominent, hovering());
    painter.setPen(Qt::NoPen);
    painter.setBrush(IslandPressStyle::adjust(f.fill, pressProgress()));
    painter.drawEllipse(QRectF(rect()));
    const int glyph = std::max(1, qRound(m_diameter * 0.42));
    const QPixmap icon = Symbols::pixmap(m_symbol, glyph, IslandPressStyle::adjust(f.symbol, pressProgress()),
                                         devicePixelRatioF());
    painter.drawPixmap(QPointF((width() - glyph) / 2.0, (height() - glyph) / 2.0), icon);
}
