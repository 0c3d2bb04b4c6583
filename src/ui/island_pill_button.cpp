#include "ui/island_pill_button.h"

#include "ui/island_theme.h"
#include "ui/type_style.h"

#include <QFontMetrics>
#include <QPainter>

IslandPillButton::IslandPillButton(const QString& title, Kind kind, QWidget* parent)
    : IslandButton(parent), m_kind(kind)
{
    setTitle(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void IslandPillButton::setTitle(const QString& title)
{
    m_title = title;
    setText(title);
    setAccessibleName(title);
    updateGeometry();
    update();
}

void IslandPillButton::setKind(Kind kind)
{
    m_kind = kind;
    update();
}

QFont IslandPillButton::font()
{
    QFont f = TypeStyle::islandCaption();
    f.setWeight(QFont::DemiBold);
    return f;
}

IslandPillButton::Face IslandPillButton::face(Kind kind, bool hovering)
{
    const IslandPalette p = islandPalette();
    Face f;
    switch (kind) {
    case Kind::primary: f = {p.onAccent, p.accent}; break;
    case Kind::secondary: f = {p.primaryText, p.cardHover}; break;
    case Kind::warm: f = {p.onWarm, p.warmFill}; break;
    case Kind::danger: f = {p.primaryText, withOpacity(p.danger, 0.35)}; break;
    }
    if (hovering)
        f.fill = withOpacity(f.fill, 0.85);
    return f;
}

QSize IslandPillButton::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(m_title) + 2 * horizontalInset, fm.height() + 2 * verticalInset};
}

void IslandPillButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    beginFace(painter);
    const Face f = face(m_kind, hovering());
    const QRectF r(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(IslandPressStyle::adjust(f.fill, pressProgress()));
    painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    painter.setFont(font());
    painter.setPen(IslandPressStyle::adjust(f.text, pressProgress()));
    painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, m_title);
}
