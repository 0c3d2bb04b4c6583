#include "features/today/views/today_card.h"

#include "ui/card_header.h"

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
