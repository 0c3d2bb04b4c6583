#include "features/today/views/shelf_tile.h"

#include "features/island/island_model.h"
#include "features/island/tiles/tile_buttons.h"
#include "features/island/tiles/tile_card.h"
#include "ui/content_style.h"
#include "features/island/views/shelf_file_item.h"
#include "features/today/shelf.h"
#include "ui/card_header.h"
#include "ui/control_action.h"
#include "ui/island_theme.h"
#include "ui/type_style.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

/// The local files a drag carries.
QList<QUrl> localFiles(const QMimeData* data)
{
    QList<QUrl> out;
    if (!data || !data->hasUrls())
        return out;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            out.append(url);
    }
    return out;
}

/// The accent border over the card while files hover over the tile.
class DropBorder final : public QWidget {
public:
    explicit DropBorder(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("dropBorder"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(IslandTheme::shared().palette().accent, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    }
};

} // namespace

ShelfTile::ShelfTile(Shelf& shelf, IslandModel& model, Actions actions, QWidget* parent)
    : QWidget(parent), m_shelf(shelf), m_model(model), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("shelfTile"));
    setAcceptDrops(true);
    QVBoxLayout* column = TileCard::make(this, width, 4);
    QWidget* content = column->parentWidget();
    auto* header = new QHBoxLayout;
    header->addWidget(new CardHeader(QStringLiteral("Ablage"), QStringLiteral("tray"), content));
    header->addStretch(1);
    auto* pointer = new TileTextButton(QStringLiteral("Am Zeiger"), QString(), TileTextButton::Look::link, content);
    pointer->setObjectName(QStringLiteral("atPointer"));
    ControlAction::onClick(pointer, [this] { m_actions.togglePalette(); });
    header->addWidget(pointer);
    m_airDrop = new TileTextButton(QStringLiteral("Senden"), QString(), TileTextButton::Look::link, content);
    m_airDrop->setObjectName(QStringLiteral("airDrop"));
    m_airDrop->setToolTip(QStringLiteral("Alle Dateien per KDE Connect an ein gekoppeltes Gerät senden"));
    ControlAction::onClick(m_airDrop, [this] {
        m_actions.airDrop(m_shelf.files(), this, [this](bool ok) {
            if (!ok)
                m_model.show(Toast(QStringLiteral("exclamationmark.triangle"), QStringLiteral("Kein Gerät über KDE Connect erreichbar"), true), 4);
        });
    });
    header->addWidget(m_airDrop);
    m_clear = new TileTextButton(QStringLiteral("Leeren"), QString(), TileTextButton::Look::link, content);
    m_clear->setObjectName(QStringLiteral("clearShelf"));
    ControlAction::onClick(m_clear, [this] { m_shelf.setFiles({}); });
    header->addWidget(m_clear);
    column->addLayout(header);

    auto* scroll = new QScrollArea(content);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ContentStyle::scrollArea(scroll);
    m_row = new QWidget;
    m_items = new QHBoxLayout(m_row);
    m_items->setContentsMargins(0, 0, 0, 0);
    m_items->setSpacing(8);
    scroll->setWidget(m_row);
    column->addWidget(scroll, 1);
    m_hint = ContentStyle::text(QStringLiteral("Dateien hierher ziehen, später wieder herausziehen."),
                                TypeStyle::islandCaption(), ContentStyle::Role::secondary, content);
    m_hint->setObjectName(QStringLiteral("hint"));
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignCenter);
    column->addWidget(m_hint, 1);

    m_border = new DropBorder(this);
    connect(&m_shelf, &Shelf::filesChanged, this, &ShelfTile::refresh);
    refresh();
}

void ShelfTile::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_actions.airDropReachable)
        return;
    m_actions.airDropReachable(this, [this](bool reachable) {
        m_reachable = reachable;
        refresh();
    });
}

void ShelfTile::refresh()
{
    const QList<QUrl> files = m_shelf.files();
    m_airDrop->setVisible(!files.isEmpty() && m_reachable);
    m_clear->setVisible(!files.isEmpty());
    m_hint->setVisible(files.isEmpty());
    m_row->parentWidget()->parentWidget()->setVisible(!files.isEmpty());
    TileCard::clear(m_items);
    for (const QUrl& url : files)
        m_items->addWidget(item(url));
    m_items->addStretch(1);
}

QWidget* ShelfTile::item(const QUrl& url)
{
    auto* item = new ShelfFileItem(url, 60, 1, m_row);
    item->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(item, &QWidget::customContextMenuRequested, this, [this, item, url](const QPoint& at) {
        QMenu menu(this);
        if (m_reachable)
            menu.addAction(QStringLiteral("Per KDE Connect senden"), this, [this, url] { m_actions.airDrop({url}, this, {}); });
        menu.addAction(QStringLiteral("Im Dateimanager zeigen"), this, [this, url] { m_actions.showInFileManager({url}); });
        menu.addAction(QStringLiteral("Öffnen"), this, [this, url] { m_actions.open(url); });
        menu.addAction(QStringLiteral("Aus der Ablage nehmen"), this, [this, url] { m_shelf.remove(url); });
        menu.exec(item->mapToGlobal(at));
    });
    return item;
}

void ShelfTile::setTargeted(bool on)
{
    if (m_targeted == on)
        return;
    m_targeted = on;
    m_border->setGeometry(rect());
    m_border->setVisible(on);
    m_border->raise();
}

void ShelfTile::dragEnterEvent(QDragEnterEvent* event)
{
    if (localFiles(event->mimeData()).isEmpty())
        return;
    // Parking a file never moves it.
    event->setDropAction(event->proposedAction() == Qt::LinkAction ? Qt::LinkAction : Qt::CopyAction);
    event->accept();
    setTargeted(true);
}

void ShelfTile::dragMoveEvent(QDragMoveEvent* event)
{
    event->setDropAction(event->proposedAction() == Qt::LinkAction ? Qt::LinkAction : Qt::CopyAction);
    event->accept();
}

void ShelfTile::dragLeaveEvent(QDragLeaveEvent*) { setTargeted(false); }

void ShelfTile::dropEvent(QDropEvent* event)
{
    setTargeted(false);
    const QList<QUrl> files = localFiles(event->mimeData());
    event->setDropAction(event->proposedAction() == Qt::LinkAction ? Qt::LinkAction : Qt::CopyAction);
    event->accept();
    if (!files.isEmpty())
        m_shelf.add(files);
}

void ShelfTile::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_border->setGeometry(rect());
}
