#include "features/island/shelf_palette.h"

#include "core/prefs.h"
#include "features/island/rules/island_geometry.h"
#include "ui/island_background.h"
#include "features/island/views/island_panel.h"
#include "features/island/views/shelf_file_item.h"
#include "kit/module.h"
#include "ui/content_style.h"
#include "ui/control_action.h"
#include "ui/island_theme.h"
#include "ui/type_style.h"

#include <QCursor>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using ContentStyle::Role;

class ShelfPaletteView final : public QWidget {
public:
    explicit ShelfPaletteView(ShelfPalette& palette)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_palette(palette)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        // Shown without ever being the active window: its help texts too.
        setAttribute(Qt::WA_AlwaysShowToolTips);
        setAttribute(Qt::WA_DeleteOnClose);
        setAcceptDrops(true);
        setWindowTitle(QStringLiteral("Ablage"));
        setFixedSize(static_cast<int>(ShelfPalette::width), static_cast<int>(ShelfPalette::height));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(8);
        auto* header = new QHBoxLayout;
        // The island's colours, whatever the desktop's window colours are.
        auto* title = ContentStyle::text(QStringLiteral("Ablage"), TypeStyle::islandLabel(), Role::primary, this);
        title->setObjectName(QStringLiteral("title"));
        auto* close = new QPushButton(QStringLiteral("Schliessen"), this);
        close->setObjectName(QStringLiteral("close"));
        ContentStyle::textButton(close, islandPalette().accentText);
        close->setCursor(Qt::PointingHandCursor);
        ControlAction::onClick(close, [this] { m_palette.hide(); });
        header->addWidget(title);
        header->addStretch(1);
        header->addWidget(close);
        column->addLayout(header);
        m_body = new QWidget(this);
        column->addWidget(m_body, 1);
        connect(&m_palette, &ShelfPalette::filesChanged, this, [this] { refresh(); });
        refresh();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);
        IslandBackground::paint(p, shape, true, IslandBackground::currentLook());
        const IslandPalette palette = islandPalette();
        p.setPen(QPen(m_targeted ? palette.accent : palette.separator, 1));
        p.drawPath(shape);
    }
    void dragEnterEvent(QDragEnterEvent* e) override
    {
        if (IslandDrop::acceptSafely(e, e->mimeData()->hasUrls()))
            setTargeted(true);
    }
    void dragLeaveEvent(QDragLeaveEvent*) override { setTargeted(false); }
    void dropEvent(QDropEvent* e) override
    {
        setTargeted(false);
        if (!IslandDrop::acceptSafely(e))
            return;
        // Only file urls are kept; anything else in the drop is skipped.
        QList<QUrl> files;
        const QList<QUrl> urls = e->mimeData()->urls();
        for (const QUrl& u : urls)
            if (u.isLocalFile())
                files.append(u);
        m_palette.shelf().add(files);
    }

private:
    void setTargeted(bool t)
    {
        m_targeted = t;
        update();
    }
    void refresh()
    {
        delete m_body->layout();
        qDeleteAll(m_body->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
        auto* layout = new QVBoxLayout(m_body);
        layout->setContentsMargins(0, 0, 0, 0);
        const QList<QUrl> files = m_palette.shelf().files();
        if (files.isEmpty()) {
            auto* hint = ContentStyle::text(QStringLiteral("Dateien hierher ziehen, später wieder herausziehen."),
                                            TypeStyle::islandCaption(), Role::secondary, m_body);
            hint->setObjectName(QStringLiteral("hint"));
            hint->setWordWrap(true);
            hint->setAlignment(Qt::AlignCenter);
            layout->addWidget(hint);
            return;
        }
        auto* scroll = new QScrollArea(m_body);
        scroll->setObjectName(QStringLiteral("files"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The grid lies on the palette's own surface, not on the window colour.
        ContentStyle::scrollArea(scroll);
        auto* grid = new QWidget;
        grid->setObjectName(QStringLiteral("grid"));
        auto* g = new QGridLayout(grid);
        g->setSpacing(8);
        g->setContentsMargins(0, 0, 0, 0);
        const int columns = std::max(1, static_cast<int>((ShelfPalette::width - 24 + 8) / (64 + 8)));
        // The columns share the row (at least 64 each) beside room for the
        // scroll bar; a name has all of its column.
        const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
        m_cell = std::max(64, static_cast<int>((ShelfPalette::width - 24 - bar - 8 * (columns - 1)) / columns));
        for (int i = 0; i < files.size(); ++i)
            g->addWidget(item(files.at(i), grid), i / columns, i % columns, Qt::AlignHCenter | Qt::AlignTop);
        scroll->setWidget(grid);
        layout->addWidget(scroll);
    }
    /// One parked file, dragged out as its URL; a right click offers what
    /// the shelf tile's files offer.
    QWidget* item(const QUrl& url, QWidget* grid)
    {
        auto* item = new ShelfFileItem(url, m_cell, 2, grid);
        item->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(item, &QWidget::customContextMenuRequested, this, [this, item, url](const QPoint& at) {
            IslandShelf& shelf = m_palette.shelf();
            QMenu menu(this);
            menu.addAction(QStringLiteral("Im Dateimanager zeigen"), this, [&shelf, url] { shelf.showInFileManager(url); });
            menu.addAction(QStringLiteral("Öffnen"), this, [&shelf, url] { shelf.open(url); });
            // Taken off once the menu is gone: the grid is built anew then.
            menu.addAction(QStringLiteral("Aus der Ablage nehmen"), this, [this, &shelf, url] {
                QMetaObject::invokeMethod(this, [&shelf, url] { shelf.remove(url); }, Qt::QueuedConnection);
            });
            menu.exec(item->mapToGlobal(at));
        });
        return item;
    }

    ShelfPalette& m_palette;
    QWidget* m_body;
    bool m_targeted = false;
    int m_cell = 64;
};

} // namespace

ShelfPalette::ShelfPalette(IslandShelf& shelf) : m_shelf(shelf)
{
    m_shelf.watch(this, [this] { Q_EMIT filesChanged(); });
}

QPointF ShelfPalette::origin(const QPointF& pointer, const QRectF& f)
{
    auto clampOr = [](double v, double lo, double hi) { return hi < lo ? lo : std::clamp(v, lo, hi); };
    const double x = clampOr(pointer.x() - 16, f.x(), f.x() + f.width() - width);
    const double y = clampOr(pointer.y() - 204, IslandGeom::minY(f), IslandGeom::maxY(f) - height);
    return {x, y};
}

void ShelfPalette::toggle()
{
    if (m_panel && m_panel->isVisible()) {
        hide();
        return;
    }
    if (!Prefs::shared().modules().contains(Module::island))
        return;
    m_shelf.prune();
    auto* view = new ShelfPaletteView(*this);
    connect(view, &QObject::destroyed, this, [this, view] {
        if (m_panel == view)
            m_panel = nullptr;
    });
    // The screen under the pointer, else the primary one.
    const QPoint cursor = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(cursor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect primary = QGuiApplication::primaryScreen()->geometry();
        const YFlip flip{static_cast<double>(primary.y() + primary.height())};
        const QPointF o = origin(flip.pointFromQt(QPointF(cursor)), flip.rectFromQt(QRectF(screen->availableGeometry())));
        const QRectF qt = flip.rectToQt(QRectF(o.x(), o.y(), width, height));
        view->move(qt.topLeft().toPoint());
    }
    m_panel = view;
    view->show();
}

void ShelfPalette::hide()
{
    if (!m_panel)
        return;
    QWidget* w = m_panel;
    m_panel = nullptr;
    w->close();
}
