#include "features/windowtools/window_tools.h"

#include "features/windowtools/spaces_order_controller.h"

#include "core/prefs.h"
#include "core/toasts.h"
#include "features/windowtools/rules/window_tool_rules.h"
#include "features/windowtools/views/window_tool_list_view.h"
#include "features/windowtools/window_tool_collection.h"
#include "features/windowtools/window_tool_preferences.h"
#include "kit/toast.h"
#include "platform/desktop_entries.h"
#include "platform/pointer_watch.h"
#include "platform/window_system.h"

#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace {

constexpr qint64 kMoveThrottleMs = 80;
constexpr double kEdgeThreshold = 12;
const QString kNoX11 = QStringLiteral("Fensterwerkzeuge brauchen eine X11-Sitzung.");

qint64 monotonicMs()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

QWidget* makePanel(const QString& title, WindowToolListView* view, Qt::WindowFlags flags)
{
    auto* panel = new QWidget(nullptr, flags);
    panel->setWindowTitle(title);
    panel->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    view->setParent(panel);
    panel->adjustSize();
    return panel;
}

} // namespace

WindowTools& WindowTools::shared()
{
    static auto* instance = new WindowTools(WindowSystem::shared(), DesktopEntries::shared(),
                                            WindowToolPreferences::shared(), Prefs::shared(),
                                            SpacesOrderController::shared(), PointerWatch::create(), &monotonicMs);
    return *instance;
}

WindowTools::WindowTools(WindowSystem& windows, DesktopEntries& entries, WindowToolPreferences& tools, Prefs& prefs,
                         SpacesOrderController& spaces, std::unique_ptr<PointerWatch> pointer,
                         std::function<qint64()> clock, QObject* parent)
    : QObject(parent), m_ws(windows), m_entries(entries), m_tools(tools), m_prefs(prefs), m_spaces(spaces),
      m_pointer(std::move(pointer)),
      m_clock(std::move(clock))
{
    auto here = [this] { return m_pointer ? m_pointer->position() : QCursor::pos(); };
    m_switcher = new WindowToolCollection(windows, entries, tools, prefs, here, this);
    m_dock = new WindowToolCollection(windows, entries, tools, prefs, here, this);
    m_hover = new QTimer(this);
    m_hover->setSingleShot(true);
    m_focus = new QTimer(this);
    m_focus->setSingleShot(true);
    // Alt + drag moves the window at most once per screen frame.
    m_frame = new QTimer(this);
    m_frame->setInterval(16);
    connect(m_frame, &QTimer::timeout, this, &WindowTools::applyDrag);
    if (m_pointer) {
        connect(m_pointer.get(), &PointerWatch::moved, this, [this] { pointerMoved(m_pointer->position()); });
        connect(m_pointer.get(), &PointerWatch::leftPressed, this, [this] { leftPressed(m_pointer->position()); });
        connect(m_pointer.get(), &PointerWatch::leftReleased, this, [this] { leftReleased(m_pointer->position()); });
    }
    connect(&m_ws, &WindowSystem::grabPressed, this, &WindowTools::grabPressed);
    connect(&m_ws, &WindowSystem::grabMoved, this, [this](const QPoint& at) {
        if (m_drag)
            m_dragTo = at;
    });
    connect(&m_ws, &WindowSystem::grabReleased, this, [this](const QPoint& at) {
        if (!m_drag)
            return;
        m_dragTo = at;
        applyDrag();
        const quint32 window = m_drag->window;
        m_drag.reset();
        m_dragTo.reset();
        m_frame->stop();
        if (m_tools.edgeSnapEnabled())
            edgeSnap(window, at);
    });
    // Every change of the settings re-applies them, once, on the next turn.
    connect(&m_tools, &WindowToolPreferences::changed, this, [this] {
        QTimer::singleShot(0, this, [this] {
            if (m_active)
                configure();
        });
    });
}

WindowTools::~WindowTools()
{
    delete m_switcherPanel;
    delete m_dockPanel;
}

void WindowTools::setMessage(const std::optional<QString>& text)
{
    if (text == m_message)
        return;
    m_message = text;
    Q_EMIT messageChanged();
}

bool WindowTools::needsPointerTap() const { return m_active && m_tools.modifierDragEnabled(); }

void WindowTools::start()
{
    if (m_active)
        return;
    m_active = true;
    Q_EMIT activeChanged();
    configure();
}

void WindowTools::stop()
{
    if (!m_active)
        return;
    m_active = false;
    Q_EMIT activeChanged();
    // The desktop gets its own workspace setting back while the tools are
    // off, even with the fixed order still chosen.
    m_spaces.restore();
    m_ws.setMoveGrab(false);
    m_pictures.reset();
    if (m_pointer)
        m_pointer->stop();
    m_hover->stop();
    m_focus->stop();
    m_frame->stop();
    if (m_switcherPanel)
        m_switcherPanel->deleteLater();
    hideDock();
    m_hoverPID.reset();
    m_focusedHoverWindow = 0;
    m_drag.reset();
    m_draggedWindow.reset();
    m_switcher->clear();
    m_dock->clear();
}

void WindowTools::configure()
{
    if (!m_active)
        return;
    if (!m_tools.switcherEnabled()) {
        if (m_switcherPanel)
            m_switcherPanel->hide();
        m_switcher->clear();
    } else if (m_message == switcherOffText()) {
        // Said until the switcher is on; then it would only stand in the
        // pane as a stray line.
        setMessage(std::nullopt);
    }
    if (!m_tools.dockPreviewEnabled()) {
        m_hover->stop();
        m_hoverPID.reset();
        hideDock();
    }
    if (!m_tools.focusFollowsMouse()) {
        m_focus->stop();
        m_focusedHoverWindow = 0;
    }
    if (!m_tools.modifierDragEnabled())
        m_drag.reset();
    m_spaces.setEnabled(m_tools.fixedSpaces());
    if (!m_tools.previewImagesEnabled())
        m_pictures.reset();
    else if (!m_pictures)
        m_pictures = m_ws.keepPictures();
    m_switcher->loadPreview();
    m_dock->loadPreview();

    const bool pointerFeatures = m_tools.dockPreviewEnabled()
        || m_tools.dockClickAction() != WindowToolPreferences::DockClickAction::none || m_tools.focusFollowsMouse()
        || m_tools.edgeSnapEnabled();
    const bool wanted = pointerFeatures || m_tools.modifierDragEnabled();
    if (wanted && !m_ws.available()) {
        setMessage(kNoX11);
        return;
    }
    if (m_pointer) {
        if (pointerFeatures)
            m_pointer->start();
        else
            m_pointer->stop();
    }
    m_grabRefused = !m_ws.setMoveGrab(m_tools.modifierDragEnabled());
    if (m_grabRefused)
        setMessage(QStringLiteral("Alt und Ziehen ist schon von einem anderen Programm belegt."));
    else if (wanted)
        setMessage(std::nullopt);
}

QString WindowTools::switcherOffText()
{
    return QStringLiteral("Den App- und Fensterwechsler zuerst unter Einstellungen › Fenster und Leiste einschalten.");
}

void WindowTools::openSwitcher()
{
    if (!m_active || !m_tools.switcherEnabled()) {
        // Asked from the tray or a shortcut, the pane's line is not in
        // sight: the island says where the switcher is switched on.
        const QString text = switcherOffText();
        setMessage(text);
        Toasts::show(Toast(QStringLiteral("rectangle.on.rectangle"), text, false), 5);
        return;
    }
    m_switcher->setQuery(QString());
    m_switcher->reload();
    if (!m_switcherPanel) {
        auto* view = new WindowToolListView(*m_switcher, m_tools, false, [this] {
            if (m_switcherPanel)
                m_switcherPanel->hide();
        });
        m_switcherPanel = makePanel(QStringLiteral("Apps und Fenster"), view, Qt::Window | Qt::WindowStaysOnTopHint);
    }
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame = m_switcherPanel->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        m_switcherPanel->move(frame.topLeft());
    }
    m_switcherPanel->show();
    m_switcherPanel->raise();
    m_switcherPanel->activateWindow();
    if (auto* view = m_switcherPanel->findChild<WindowToolListView*>(); view && view->search())
        view->search()->setFocus();
}

bool WindowTools::excluded(const QString& wmClass, const QString& wmInstance)
{
    const QString id = m_entries.appId(wmClass, wmInstance);
    return !id.isEmpty() && WindowToolRules::excludedIdentifiers(m_tools.excludedApps()).contains(id);
}

// ---- pointer -----------------------------------------------------------------

bool WindowTools::available() const { return m_ws.available(); }

bool WindowTools::taskbarFound()
{
    for (const ClientWindow& c : m_ws.clients()) {
        if (!c.iconGeometry.isEmpty())
            return true;
    }
    return false;
}

std::optional<qint64> WindowTools::dockApplication(const QPoint& at)
{
    for (const ClientWindow& c : m_ws.clients()) {
        if (c.pid != 0 && !c.iconGeometry.isEmpty() && c.iconGeometry.contains(at))
            return c.pid;
    }
    return std::nullopt;
}

void WindowTools::pointerMoved(const QPoint& at)
{
    if (!m_active || !m_ws.available())
        return;
    const qint64 now = m_clock();
    if (m_lastMove && now - *m_lastMove < kMoveThrottleMs)
        return;
    m_lastMove = now;
    if (m_dockPanel && m_dockPanel->isVisible() && m_dockPanel->frameGeometry().contains(at))
        return;
    const auto app = m_tools.dockPreviewEnabled() ? dockApplication(at) : std::nullopt;
    if (app) {
        if (m_hoverPID != app) {
            m_hoverPID = app;
            m_hover->disconnect();
            connect(m_hover, &QTimer::timeout, this, [this, pid = *app, at] {
                if (m_active && m_hoverPID == pid)
                    showDock(pid, at);
            });
            m_hover->start(int(m_tools.hoverDelay() * 1000));
        }
    } else {
        m_hover->stop();
        m_hoverPID.reset();
        hideDock();
    }
    if (m_tools.focusFollowsMouse())
        scheduleFocus(at);
}

void WindowTools::scheduleFocus(const QPoint& at)
{
    const quint32 id = m_ws.clientAt(at);
    const auto c = id ? m_ws.client(id) : std::nullopt;
    if (!c || excluded(c->wmClass, c->wmInstance) || c->pid == QCoreApplication::applicationPid()) {
        m_focus->stop();
        m_focusedHoverWindow = 0;
        return;
    }
    if (m_focusedHoverWindow == id)
        return;
    m_focusedHoverWindow = id;
    m_focus->disconnect();
    connect(m_focus, &QTimer::timeout, this, [this, id] {
        if (!m_active || !m_tools.focusFollowsMouse())
            return;
        const QPoint now = m_pointer ? m_pointer->position() : QCursor::pos();
        if (m_ws.clientAt(now) == id)
            m_ws.activate(id);
    });
    m_focus->start(int(m_tools.hoverDelay() * 1000));
}

void WindowTools::leftPressed(const QPoint& at)
{
    if (!m_active || !m_ws.available())
        return;
    m_dockMouseDownPID.reset();
    if (m_tools.dockClickAction() != WindowToolPreferences::DockClickAction::none) {
        for (const ClientWindow& c : m_ws.clients()) {
            if (c.pid == 0 || c.iconGeometry.isEmpty() || !c.iconGeometry.contains(at))
                continue;
            if (!excluded(c.wmClass, c.wmInstance)) {
                m_dockMouseDownPID = c.pid;
                const auto active = m_ws.client(m_ws.activeWindow());
                m_dockWasFrontmost = active && active->pid == c.pid;
            }
            break;
        }
    }
    if (!m_tools.edgeSnapEnabled() || m_drag)
        return;
    const quint32 id = m_ws.clientAt(at);
    const auto c = id ? m_ws.client(id) : std::nullopt;
    if (c && !excluded(c->wmClass, c->wmInstance) && c->pid != QCoreApplication::applicationPid())
        m_draggedWindow = Dragged{id, c->frame};
}

void WindowTools::leftReleased(const QPoint& at)
{
    if (!m_active || !m_ws.available())
        return;
    if (m_dockMouseDownPID && m_dockWasFrontmost)
        performDockClick(*m_dockMouseDownPID);
    m_dockMouseDownPID.reset();
    if (m_tools.edgeSnapEnabled() && m_draggedWindow && !m_drag) {
        // The window manager ends its own move at the same release; the
        // snap comes just after it, or the manager would put the window back.
        const Dragged dragged = *m_draggedWindow;
        QTimer::singleShot(snapDelayMs, this, [this, dragged, at] {
            const auto now = m_ws.client(dragged.window);
            if (!m_active || !now)
                return;
            const QPoint moved = now->frame.topLeft() - dragged.frame.topLeft();
            if (std::abs(moved.x()) + std::abs(moved.y()) > 8)
                edgeSnap(dragged.window, at);
        });
    }
    m_draggedWindow.reset();
}

void WindowTools::edgeSnap(quint32 id, const QPoint& at)
{
    for (const ScreenArea& s : m_ws.screens()) {
        const QRectF frame(s.geometry);
        if (!frame.adjusted(-kEdgeThreshold, -kEdgeThreshold, kEdgeThreshold, kEdgeThreshold).contains(QPointF(at)))
            continue;
        const auto edge = WindowToolRules::edge(QPointF(at), frame, kEdgeThreshold);
        if (!edge)
            return;
        if (const auto target = LinaraMath::windowFrame(LinaraMath::snap(*edge, QRectF(s.available), m_prefs.rowGap())))
            m_ws.move(id, *target);
        return;
    }
}

// ---- Alt + drag --------------------------------------------------------------

void WindowTools::grabPressed(const QPoint& at, quint32 client)
{
    if (!m_active || !m_tools.modifierDragEnabled() || client == 0)
        return;
    const auto c = m_ws.client(client);
    if (!c || !c->movable || excluded(c->wmClass, c->wmInstance) || c->pid == QCoreApplication::applicationPid())
        return; // the press goes on to the window
    m_ws.acceptGrab();
    m_drag = Drag{client, at, c->frame};
    m_dragTo.reset();
    m_draggedWindow.reset();
    m_frame->start();
}

void WindowTools::applyDrag()
{
    if (!m_drag || !m_dragTo)
        return;
    const QPoint delta = *m_dragTo - m_drag->origin;
    m_dragTo.reset();
    if (const auto target = LinaraMath::windowFrame(QRectF(m_drag->original.translated(delta))))
        m_ws.move(m_drag->window, *target);
}

// ---- task bar ----------------------------------------------------------------

void WindowTools::hideDock()
{
    if (m_dockPanel)
        m_dockPanel->deleteLater();
    m_dockPanel = nullptr;
    m_dock->clear();
}

void WindowTools::showDock(qint64 pid, const QPoint& at)
{
    m_dock->reload(pid);
    if (m_dock->items().isEmpty())
        return;
    if (m_dockPanel)
        m_dockPanel->deleteLater();
    auto* view = new WindowToolListView(*m_dock, m_tools, true, [this] {
        if (m_dockPanel)
            m_dockPanel->hide();
    });
    m_dockPanel = makePanel(QStringLiteral("Leisten-Fenster"), view,
                            Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    m_dockPanel->setAttribute(Qt::WA_ShowWithoutActivating);
    QRect area;
    for (const ScreenArea& s : m_ws.screens()) {
        if (s.geometry.contains(at)) {
            area = s.available;
            break;
        }
    }
    if (area.isEmpty())
        return;
    const QSize size = m_dockPanel->sizeHint();
    // Centred on the pointer, 24 pixels from it, inside the free area; a
    // panel at the top edge puts the preview below the button.
    const int x = std::max(area.left(), std::min(at.x() - size.width() / 2, area.right() + 1 - size.width()));
    int y = at.y() - 24 - size.height();
    if (y < area.top())
        y = at.y() + 24;
    y = std::max(area.top(), std::min(y, area.bottom() + 1 - size.height()));
    m_dockPanel->move(x, y);
    m_dockPanel->show();
}

void WindowTools::performDockClick(qint64 pid)
{
    using A = WindowToolPreferences::DockClickAction;
    m_dock->reload(pid);
    QList<WindowToolItem> windows;
    for (const WindowToolItem& item : m_dock->items()) {
        if (item.window)
            windows << item;
    }
    switch (m_tools.dockClickAction()) {
    case A::none:
        return;
    case A::minimize:
        for (const WindowToolItem& item : std::as_const(windows)) {
            const auto c = m_ws.client(*item.window);
            if (c && !c->minimized) {
                m_ws.minimize(*item.window);
                return;
            }
        }
        return;
    case A::hide:
        // An application is hidden here by minimising all its windows.
        for (const WindowToolItem& item : std::as_const(windows))
            m_ws.minimize(*item.window);
        return;
    case A::cycle: {
        const auto next = WindowToolRules::nextIndex(
            m_dockCycle.contains(pid) ? std::optional<int>(m_dockCycle.value(pid)) : std::nullopt, int(windows.size()));
        if (!next)
            return;
        m_dockCycle.insert(pid, *next);
        m_ws.activate(*windows.at(*next).window);
        return;
    }
    }
}
