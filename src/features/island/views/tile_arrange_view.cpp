#include "features/island/views/tile_arrange_view.h"

#include "core/prefs.h"
#include "features/island/island_model.h"
#include "features/island/rules/tile_arrange.h"
#include "ui/content_style.h"
#include "ui/control_action.h"
#include "ui/island_icon_button.h"
#include "ui/island_theme.h"
#include "ui/motion.h"
#include "ui/symbols.h"
#include "ui/type_style.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

namespace {

/// The dashed cover of a tile in arrange mode; dragging it carries the
/// tile's raw value as plain text.
class ArrangeOverlay final : public QWidget {
public:
    ArrangeOverlay(TileKind tile, TileArrange* owner) : QWidget(owner), m_tile(tile), m_owner(owner) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        const IslandPalette p = IslandTheme::shared().palette();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool targeted = m_owner->targeted();
        const double line = targeted ? 3 : 1.5;
        const QRectF box = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
        painter.setBrush(targeted ? withOpacity(p.accent, 0.3) : withOpacity(p.background, 0.9));
        QPen pen(p.accent, line);
        pen.setDashPattern({5 / line, 4 / line});
        painter.setPen(pen);
        painter.drawRoundedRect(box, 12, 12);
    }
    void mousePressEvent(QMouseEvent* event) override { m_press = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!(event->buttons() & Qt::LeftButton)
            || (event->position().toPoint() - m_press).manhattanLength() < QApplication::startDragDistance())
            return;
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setText(m_tile.rawValue());
        drag->setMimeData(mime);
        drag->setPixmap(m_owner->grab());
        drag->exec(Qt::MoveAction);
    }

private:
    TileKind m_tile;
    TileArrange* m_owner;
    QPoint m_press;
};

} // namespace

TileArrange::TileArrange(TileKind tile, TileList shown, Prefs& prefs, IslandModel& model, QWidget* content, QWidget* parent)
    : QWidget(parent), m_tile(tile), m_shown(std::move(shown)), m_prefs(prefs), m_model(model), m_content(content)
{
    setObjectName(QStringLiteral("tileArrange:") + tile.rawValue());
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content)
        layout->addWidget(content);

    m_overlay = new ArrangeOverlay(tile, this);
    auto* column = new QVBoxLayout(m_overlay);
    column->setContentsMargins(8, 8, 8, 8);
    auto* name = new QHBoxLayout;
    name->setSpacing(4);
    name->addWidget(ContentStyle::symbol(QStringLiteral("line.3.horizontal"), 10, ContentStyle::Role::accentText, m_overlay));
    name->addWidget(ContentStyle::text(tile.title(), TypeStyle::islandLabel(), ContentStyle::Role::accentText, m_overlay));
    name->addStretch(1);
    column->addLayout(name);
    column->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    buttons->addStretch(1);
    auto* left = new IslandIconButton(QStringLiteral("chevron.left"), QStringLiteral("Nach links"), 24, false, m_overlay);
    left->setEnabled(TileArrangeRules::canStepLeft(m_tile, m_shown));
    ControlAction::onClick(left, [this] { step(-1); });
    buttons->addWidget(left);
    if (!TileKind::alwaysWide().contains(tile)) {
        auto* width = new IslandIconButton(TileArrangeRules::widthSymbol(wide()), TileArrangeRules::widthLabel(wide()), 24,
                                           false, m_overlay);
        width->setObjectName(QStringLiteral("widthButton"));
        ControlAction::onClick(width, [this] { m_prefs.toggleWide(m_tile); });
        buttons->addWidget(width);
    }
    auto* right = new IslandIconButton(QStringLiteral("chevron.right"), QStringLiteral("Nach rechts"), 24, false, m_overlay);
    right->setEnabled(TileArrangeRules::canStepRight(m_tile, m_shown));
    ControlAction::onClick(right, [this] { step(+1); });
    buttons->addWidget(right);
    buttons->addStretch(1);
    column->addLayout(buttons);

    connect(&m_model, &IslandModel::arrangingChanged, this, &TileArrange::refresh);
    connect(&m_prefs, &Prefs::wideTilesChanged, this, &TileArrange::refresh);
    refresh();
}

bool TileArrange::wide() const
{
    return m_prefs.wideTiles().contains(m_tile);
}

void TileArrange::refresh()
{
    const bool arranging = m_model.arranging();
    if (m_content)
        m_content->setAttribute(Qt::WA_TransparentForMouseEvents, arranging);
    m_overlay->setVisible(arranging);
    m_overlay->raise();
    if (auto* width = m_overlay->findChild<IslandIconButton*>(QStringLiteral("widthButton"))) {
        width->setSymbol(TileArrangeRules::widthSymbol(wide()));
        width->setLabel(TileArrangeRules::widthLabel(wide()));
    }
    m_overlay->update();
}

IslandIconButton* TileArrange::overlayButton(const QString& label) const
{
    for (auto* b : m_overlay->findChildren<IslandIconButton*>()) {
        if (b->label() == label)
            return b;
    }
    return nullptr;
}

void TileArrange::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_overlay->setGeometry(rect());
}

void TileArrange::step(int delta)
{
    if (const auto order = TileArrangeRules::step(m_tile, m_shown, m_prefs.tileOrder(), delta))
        m_prefs.setTileOrder(*order);
}

bool TileArrange::drop(const QStringList& items)
{
    const std::function<std::optional<TileKind>(const QString&)> parse = [](const QString& raw) {
        return TileKind::fromRawValue(raw);
    };
    const auto order = TileArrangeRules::drop(m_model.arranging(), items, m_tile, m_prefs.tileOrder(), parse);
    if (!order)
        return false;
    m_prefs.setTileOrder(*order);
    return true;
}

void TileArrange::hideTile()
{
    m_prefs.updateTilesOn([this](TileSet& on) { on.remove(m_tile); });
}

QMenu* TileArrange::makeMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const Symbols::Ink ink = Symbols::Ink::role(QPalette::Text);
    const auto symbol = [menu, &ink](QAction* action, const QString& name) {
        Symbols::setIcon(action, menu, name, ink);
        return action;
    };
    QAction* left = symbol(menu->addAction(QStringLiteral("Nach links"), this, [this] { step(-1); }), QStringLiteral("arrow.left"));
    left->setEnabled(TileArrangeRules::canStepLeft(m_tile, m_shown));
    QAction* right = symbol(menu->addAction(QStringLiteral("Nach rechts"), this, [this] { step(+1); }), QStringLiteral("arrow.right"));
    right->setEnabled(TileArrangeRules::canStepRight(m_tile, m_shown));
    if (!TileKind::alwaysWide().contains(m_tile))
        symbol(menu->addAction(TileArrangeRules::widthLabel(wide()), this, [this] { m_prefs.toggleWide(m_tile); }),
               TileArrangeRules::widthSymbol(wide()));
    menu->addSeparator();
    symbol(menu->addAction(TileArrangeRules::arrangeTitle(m_model.arranging()), this,
                           [this] { m_model.setArranging(!m_model.arranging()); }),
           QStringLiteral("square.grid.2x2"));
    symbol(menu->addAction(QStringLiteral("Ausblenden"), this, [this] { hideTile(); }), QStringLiteral("eye.slash"));
    return menu;
}

void TileArrange::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = makeMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TileArrange::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_targeted = true;
    m_overlay->update();
}

void TileArrange::dragLeaveEvent(QDragLeaveEvent* event)
{
    QWidget::dragLeaveEvent(event);
    m_targeted = false;
    m_overlay->update();
}

void TileArrange::dropEvent(QDropEvent* event)
{
    m_targeted = false;
    m_overlay->update();
    if (drop({event->mimeData()->text()}))
        event->acceptProposedAction();
    else
        event->ignore();
}
