#include "features/island/tiles/tile_card.h"

#include "ui/island_card.h"
#include "ui/layouts.h"

#include <QEvent>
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

namespace {
class KeyboardAsker final : public QObject {
public:
    KeyboardAsker(QObject* parent, std::function<void()> ask) : QObject(parent), m_ask(std::move(ask)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && m_ask)
            m_ask();
        return false;
    }

private:
    std::function<void()> m_ask;
};
} // namespace

void asksForKeyboard(QWidget* input, std::function<void()> wantKeyboard)
{
    if (wantKeyboard)
        input->installEventFilter(new KeyboardAsker(input, std::move(wantKeyboard)));
}

} // namespace TileCard
