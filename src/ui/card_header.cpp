#include "ui/card_header.h"

#include "ui/island_theme.h"
#include "ui/symbols.h"
#include "ui/text_fit.h"
#include "ui/type_style.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {
constexpr int spacing = 4;
int symbolSize() { return QFontMetrics(TypeStyle::islandLabel()).height() - 2; }
} // namespace

CardHeader::CardHeader(const QString& title, const QString& symbol, QWidget* parent)
    : QWidget(parent), m_title(title), m_symbol(symbol)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(title);
    connect(&IslandTheme::shared(), &IslandTheme::paletteChanged, this, qOverload<>(&QWidget::update));
}

void CardHeader::setTitle(const QString& title)
{
    m_title = title;
    setAccessibleName(title);
    updateGeometry();
    update();
}

void CardHeader::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    update();
}

QSize CardHeader::sizeHint() const
{
    const QFontMetrics fm(TypeStyle::islandLabel());
    return {symbolSize() + spacing + fm.horizontalAdvance(m_title) + 1, fm.height()};
}

void CardHeader::paint(QPainter& painter, const QRectF& rect, const QString& title, const QString& symbol, QWidget* owner)
{
    const QColor color = islandPalette().secondaryText;
    const int size = symbolSize();
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.save();
    const QPixmap icon = Symbols::pixmap(symbol, size, color, dpr);
    painter.drawPixmap(QPointF(rect.left(), rect.center().y() - size / 2.0), icon);
    painter.setFont(TypeStyle::islandLabel());
    painter.setPen(color);
    const QRectF text = rect.adjusted(size + spacing, 0, 0, 0);
    const QString shown = TextFit::elided(owner, title, QFontMetricsF(painter.font()), text.width());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    painter.restore();
}

void CardHeader::paintEvent(QPaintEvent*)
{
    TextFit::restart(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, QRectF(rect()), m_title, m_symbol, this);
}
