#include "features/today/views/today_card.h"

#include "ui/card_header.h"
#include "ui/text_fit.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {
const char* const kSymbols[] = {"checklist", "scope", "note.text", "calendar"};
}

TodayCard::TodayCard(TodayData::Card card, QWidget* parent) : SurfaceFrame(IslandSurfaceTone::plain, parent)
{
    setObjectName(card.rawValue() + QStringLiteral("Card"));
    setFixedSize(cardWidth, cardHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(4);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    column->addWidget(new CardHeader(card.title(), symbol(card), this));
    m_content = new QVBoxLayout;
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(4);
    column->addLayout(m_content, 1);
}

QString TodayCard::symbol(TodayData::Card card) { return QString::fromLatin1(kSymbols[card]); }

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QWidget(parent), m_text(text)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setToolTip(QString());
}

void ElidedLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void ElidedLabel::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void ElidedLabel::setStrikeOut(bool on)
{
    QFont f = font();
    f.setStrikeOut(on);
    setFont(f);
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_text), metrics.height()};
}

QSize ElidedLabel::minimumSizeHint() const { return {0, QFontMetrics(font()).height()}; }

void ElidedLabel::paintEvent(QPaintEvent*)
{
    TextFit::restart(this);
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(m_color.isValid() ? m_color : palette().color(QPalette::WindowText));
    const QString shown = TextFit::elided(this, m_text, QFontMetrics(font()), width());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}
