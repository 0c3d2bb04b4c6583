#include "features/island/tiles/tile_card.h"

#include "ui/island_card.h"
#include "ui/layouts.h"

#include <QVBoxLayout>

namespace TileCard {

QVBoxLayout* make(QWidget* tile, int width, int spacing)
{
    auto* outer = new QVBoxLayout(tile);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new IslandCard(width, 128, tile);
    outer->addWidget(card);
    auto* content = new QWidget;
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding); // fills its card
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    card->setContent(content);
    return column;
}

void clear(QLayout* layout) { Layouts::clear(layout); }

} // namespace TileCard
