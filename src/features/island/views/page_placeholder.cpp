#include "features/island/views/page_placeholder.h"

#include "ui/content_style.h"
#include "ui/card_header.h"
#include "ui/island_card.h"
#include "ui/type_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

PagePlaceholder::PagePlaceholder(const QString& title, const QString& symbol, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pagePlaceholder"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* card = new IslandCard(632, 108, this);
    auto* content = new QWidget;
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding); // fills its card
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new CardHeader(title, symbol, content));
    column->addWidget(ContentStyle::text(QStringLiteral("Noch nichts zu zeigen."), TypeStyle::islandBody(),
                                         ContentStyle::Role::secondary, content));
    column->addStretch(1);
    card->setContent(content);
    row->addWidget(card);
}
