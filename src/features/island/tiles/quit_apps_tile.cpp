#include "features/island/tiles/quit_apps_tile.h"

#include "features/island/tiles/tile_buttons.h"
#include "features/island/tiles/tile_card.h"
#include "ui/content_style.h"
#include "platform/desktop_entries.h"
#include "platform/process_handle.h"
#include "platform/window_system.h"
#include "ui/card_header.h"
#include "ui/confirm_dialog.h"
#include "ui/control_action.h"
#include "ui/island_icon_button.h"
#include "ui/type_style.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QEvent>
#include <QScrollBar>
#include <QSet>
#include <QSysInfo>
#include <QVBoxLayout>

using QuitAppsRules::App;

QuitAppsTile::QuitAppsTile(WindowSystem& windows, DesktopEntries& entries, Frontmost frontmost, Confirm confirm,
                           QWidget* parent)
    : QWidget(parent), m_windows(windows), m_entries(entries), m_frontmost(std::move(frontmost)),
      m_confirm(std::move(confirm))
{
    setObjectName(QStringLiteral("quitAppsTile"));
    QVBoxLayout* column = TileCard::make(this, width, 4);
    QWidget* content = column->parentWidget();
    auto* header = new QHBoxLayout;
    header->addWidget(new CardHeader(QStringLiteral("Apps beenden"), QStringLiteral("xmark.app"), content));
    header->addStretch(1);
    m_others = new TileTextButton(QStringLiteral("Andere"), QString(), TileTextButton::Look::link, content);
    m_others->setObjectName(QStringLiteral("quitOthers"));
    m_others->setToolTip(QStringLiteral("Beendet alle aufgelisteten Apps ausser der vorderen."));
    ControlAction::onClick(m_others, [this] {
        for (const App& app : QuitAppsRules::others(m_apps, m_frontmost ? m_frontmost() : 0))
            quit(app);
    });
    header->addWidget(m_others);
    column->addLayout(header);

    auto* scroll = new QScrollArea(content);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ContentStyle::scrollArea(scroll);
    m_scroll = scroll;
    scroll->viewport()->installEventFilter(this);
    auto* list = new QWidget;
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(4);
    // The list is as tall as its rows: more than fit scroll.
    m_rows->setSizeConstraint(QLayout::SetMinimumSize);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    connect(&m_windows, &WindowSystem::clientsChanged, this, &QuitAppsTile::reload);
    ContentStyle::onPaletteChange(this, [this] { rebuild(); });
    reload();
}

QuitAppsTile::~QuitAppsTile() = default;

bool QuitAppsTile::askForceQuit(QWidget* parent, const QString& name)
{
    const QString question = name + QStringLiteral(" sofort beenden?");
    return ConfirmDialog::askDestructive(parent, question, question,
                                         QStringLiteral("Nicht gesicherte Änderungen gehen verloren."),
                                         QStringLiteral("&Sofort beenden"));
}

void QuitAppsTile::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The list is read again whenever the tile comes into view, in case a
    // change of the client list went unreported.
    reload();
}

void QuitAppsTile::reload()
{
    const QString host = QSysInfo::machineHostName();
    QList<QuitAppsRules::Window> windows;
    QSet<qint64> local;
    for (const ClientWindow& client : m_windows.clients()) {
        QuitAppsRules::Window w;
        w.id = client.id;
        w.pid = client.pid;
        w.taskbar = client.isTaskbarWindow();
        if (const auto entry = m_entries.byWindowClass(client.wmClass, client.wmInstance))
            w.name = entry->name;
        else
            w.name = client.wmClass;
        windows.append(w);
        // A process number means something here only for a client of this machine.
        if (client.machine.isEmpty() || client.machine == host)
            local.insert(client.pid);
    }
    m_apps = QuitAppsRules::listed(windows, QCoreApplication::applicationPid());
    QHash<qint64, std::shared_ptr<ProcessHandle>> handles;
    for (const App& app : std::as_const(m_apps)) {
        if (!local.contains(app.pid))
            continue;
        if (auto held = m_handles.value(app.pid))
            handles.insert(app.pid, held);
        else if (auto opened = ProcessHandle::open(app.pid))
            handles.insert(app.pid, std::shared_ptr<ProcessHandle>(std::move(opened)));
    }
    m_handles = std::move(handles);
    rebuild();
}

void QuitAppsTile::rebuild()
{
    TileCard::clear(m_rows);
    m_others->setVisible(!m_apps.isEmpty());
    if (m_apps.isEmpty()) {
        auto* none = ContentStyle::text(QStringLiteral("Keine App offen."), TypeStyle::islandCaption(),
                                        ContentStyle::Role::secondary);
        none->setObjectName(QStringLiteral("noApps"));
        m_rows->addWidget(none);
        m_rows->addStretch(1);
        return;
    }
    for (const App& app : std::as_const(m_apps)) {
        const QString name = app.shownName();
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("app:") + QString::number(app.pid));
        row->setToolTip(ContentStyle::plainToolTip(
            name + QStringLiteral(": × beendet, Blitz erzwingt das Beenden (nicht Gesichertes geht verloren)")));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* icon = new QLabel(row);
        icon->setFixedSize(20, 20);
        const QImage image = app.windows.isEmpty() ? QImage() : m_windows.icon(app.windows.first(), 20);
        if (!image.isNull())
            icon->setPixmap(QPixmap::fromImage(image.scaled(20, 20, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        line->addWidget(icon);
        QLabel* label = ContentStyle::elided(name, TypeStyle::islandBody(), ContentStyle::Role::primary, 1, row);
        // In line with the buttons beside it.
        line->addWidget(label, 1, Qt::AlignVCenter);
        auto* close = new IslandIconButton(QStringLiteral("xmark"), name + QStringLiteral(" beenden"), 22, false, row);
        close->setObjectName(QStringLiteral("quit"));
        ControlAction::onClick(close, [this, app] { quit(app); });
        line->addWidget(close);
        // Only a process held when it was listed can be ended at once.
        if (m_handles.contains(app.pid)) {
            auto* force = new IslandIconButton(QStringLiteral("bolt.fill"), name + QStringLiteral(" sofort beenden"), 22,
                                               false, row);
            force->setObjectName(QStringLiteral("forceQuit"));
            ControlAction::onClick(force, [this, app] { forceQuit(app); });
            line->addWidget(force);
        }
        // Each row at its height: a long list scrolls rather than squeezing them.
        row->setFixedHeight(row->sizeHint().height());
        m_rows->addWidget(row);
    }
    m_rows->addStretch(1);
    fitRows();
}

bool QuitAppsTile::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        fitRows();
    return QWidget::eventFilter(watched, event);
}

void QuitAppsTile::fitRows()
{
    QWidget* viewport = m_scroll->viewport();
    QWidget* first = m_apps.isEmpty() || m_rows->count() == 0 ? nullptr : m_rows->itemAt(0)->widget();
    if (!first) {
        viewport->clearMask();
        m_rows->setContentsMargins(0, 0, 0, 0);
        return;
    }
    // A row cut at the list's foot reads as a broken one: the foot of the
    // list ends below the last whole row, and the scroll goes by rows. The
    // list ends with the room below that foot, so that scrolled to its end
    // it shows its last row whole too.
    const int pitch = first->sizeHint().height() + m_rows->spacing();
    const int whole = std::max(1, (viewport->height() + m_rows->spacing()) / pitch);
    const int shown = whole * pitch - m_rows->spacing();
    const int below = std::max(0, viewport->height() - shown);
    m_rows->setContentsMargins(0, 0, 0, below);
    if (below == 0)
        viewport->clearMask();
    else
        viewport->setMask(QRect(0, 0, viewport->width(), shown));
    m_scroll->verticalScrollBar()->setSingleStep(pitch);
}

void QuitAppsTile::quit(const App& app)
{
    // The row stays until the windows are really gone; an application that
    // asks about unsaved work stays listed.
    for (quint32 id : app.windows)
        m_windows.close(id);
}

void QuitAppsTile::forceQuit(const App& app)
{
    const std::shared_ptr<ProcessHandle> handle = m_handles.value(app.pid);
    if (!handle || !m_confirm(this, app.shownName()))
        return;
    handle->kill();
}
