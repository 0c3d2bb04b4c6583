#include "features/island/tiles/tile_buttons.h"

#include "ui/island_theme.h"
#include "ui/symbols.h"
#include "ui/text_fit.h"
#include "ui/type_style.h"

#include <QPainter>

namespace {
constexpr int symbolGap = 6;
}

TileTextButton::TileTextButton(const QString& text, const QString& symbol, Look look, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_look(look)
{
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(look == Look::row ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&IslandTheme::shared(), &IslandTheme::paletteChanged, this, qOverload<>(&QWidget::update));
}

QFont TileTextButton::font() const
{
    return m_look == Look::row ? TypeStyle::islandBody() : TypeStyle::islandLabel();
}

QSize TileTextButton::sizeHint() const
{
    const QFontMetrics fm(font());
    const int symbolWidth = m_symbol.isEmpty() ? 0 : fm.height() + symbolGap;
    return {symbolWidth + fm.horizontalAdvance(text()) + 2, fm.height() + (m_look == Look::row ? 2 : 0)};
}

QSize TileTextButton::minimumSizeHint() const
{
    return {m_look == Look::row ? 0 : sizeHint().width(), sizeHint().height()};
}

void TileTextButton::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TileTextButton::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TileTextButton::paintEvent(QPaintEvent*)
{
    TextFit::restart(this);
    const IslandPalette p = islandPalette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = m_look == Look::link ? p.accentText : p.primaryText;
    if (m_look == Look::row && (m_hover || isDown())) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(p.cardHover, isDown() ? 1.0 : 0.7));
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
    }
    const QFontMetrics fm(font());
    QRect area = rect();
    if (!m_symbol.isEmpty()) {
        const int size = fm.height() - 2;
        painter.drawPixmap(QPoint(area.left() + 1, area.center().y() - size / 2 + 1),
                           Symbols::pixmap(m_symbol, size, m_look == Look::row ? p.secondaryText : ink, devicePixelRatioF()));
        area.setLeft(area.left() + size + symbolGap);
    }
    painter.setFont(font());
    painter.setPen(m_look == Look::link && m_hover ? ink.lighter(120) : ink);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     TextFit::elided(this, text(), fm, area.width()));
}
