#include "features/systemtools/quick_tools_controller.h"

#include "platform/clipboard_access.h"
#include "features/snippets/snippet_service.h"

#include "core/prefs.h"
#include "features/appgrid/app_grid_controller.h"
#include "features/clipboard/clipboard_history.h"
#include "features/systemtools/command_search.h"
#include "features/systemtools/quick_tools_store.h"
#include "features/systemtools/rules/quick_tools_rules.h"
#include "features/systemtools/views/quick_tools_view.h"
#include "platform/window_system.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <xcb/xcb.h>

namespace {

/// The panel's window: its title-bar close button ends the panel as a
/// whole, search included, rather than only hiding it.
class QuickToolsPanel final : public QWidget {
public:
    explicit QuickToolsPanel(std::function<void()> closed)
        : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
          m_closed(std::move(closed))
    {
    }
    /// Set when the controller takes the panel away itself.
    bool dropping = false;

    /// Runs `place` now and again each time the window manager's frame
    /// around the window changes: the border is known only once the window
    /// manager has framed the window, after it was shown.
    void followFrame(std::function<void()> place)
    {
        m_place = std::move(place);
        winId();
        m_margins = frame();
        windowHandle()->installEventFilter(this);
        m_place();
    }

    /// The window manager's frame as it stands now. QWidget keeps the one it
    /// learnt at the window's last move or resize, and a frame told after
    /// that (by a property, with nothing moving) never reaches it; the
    /// platform window reads the property again once it has changed.
    QMargins frame() const { return windowHandle() ? windowHandle()->frameMargins() : QMargins(); }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->accept();
        if (!dropping && m_closed)
            m_closed();
    }

    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Show)
            reframe();
        return QWidget::event(event);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The frame's extents come before the window is exposed.
        if (watched == windowHandle() && event->type() == QEvent::Expose)
            reframe();
        return QWidget::eventFilter(watched, event);
    }

    // A window manager may also change the extents after that, the right and
    // lower border among them, which move nothing and so bring no event of
    // Qt's: the palette in a corner then stood a few pixels off the screen.
    // A change of one of the window's properties is looked at once Qt has
    // taken it in (it marks the extents it knows as stale).
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override
    {
        if (m_place && eventType == "xcb_generic_event_t"
            && (static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
            QMetaObject::invokeMethod(this, [this] { reframe(); }, Qt::QueuedConnection);
        return QWidget::nativeEvent(eventType, message, result);
    }

private:
    void reframe()
    {
        const QMargins now = frame();
        if (!m_place || now == m_margins)
            return;
        // A move of our own, or the user's, leaves the frame as it was.
        m_margins = now;
        m_place();
    }

    std::function<void()> m_closed;
    std::function<void()> m_place;
    QMargins m_margins;
};

} // namespace

QString QuickToolsController::title(Mode mode)
{
    switch (mode) {
    case Mode::command:
        return QStringLiteral("Befehlsleiste");
    case Mode::palette:
        return QStringLiteral("Schnellpalette");
    case Mode::radial:
        return QStringLiteral("Radialmenü");
    }
    return {};
}

QSize QuickToolsController::size(Mode mode) { return mode == Mode::radial ? QSize(480, 440) : QSize(560, 480); }

void QuickToolsController::open(Mode mode)
{
    if (!m_enabled)
        return;
    close();

    auto* panel = new QuickToolsPanel([this] { close(); });
    panel->setWindowTitle(title(mode));
    panel->setAttribute(Qt::WA_DeleteOnClose, false);
    QuickToolsView::Actions actions;
    actions.close = [this] { close(); };
    actions.openSettings = [this] {
        close();
        m_shell.openSettings();
    };
    actions.copy = [this](const QString& text) {
        ClipboardAccess::shared().writeText(text, nullptr, ClipboardAccess::sayIfRefused());
        close();
    };
    actions.startApp = [this](const AppEntry& app) {
        close();
        AppGridController::start(app);
    };
    actions.copyClip = [this](const ClipItem& item) {
        ClipboardHistory::shared().copy(item);
        close();
    };
    const QList<AppEntry> apps = mode == Mode::command ? AppGridController::installedApps() : QList<AppEntry>();
    // The application in front before the command bar takes the keys: its
    // menus are searched.
    if (mode == Mode::command)
        CommandSearch::shared().setSource(CommandSearch::frontmost(WindowSystem::shared()));
    auto* view = new QuickToolsView(mode, QuickToolsStore::shared(), Prefs::shared(), &ClipboardHistory::shared(), &SnippetService::shared(),
                                    mode == Mode::command ? &CommandSearch::shared() : nullptr, apps,
                                    std::move(actions));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    panel->resize(size(mode));

    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const bool atPointer = mode != Mode::command && QGuiApplication::screenAt(QCursor::pos());
    const QPoint pointer = QCursor::pos();
    // The whole window, title bar and border included, is what stays inside
    // the screen; the border is known once the window manager has framed it.
    const auto place = [panel, screen, atPointer, pointer, mode] {
        if (!screen)
            return;
        const QRect visible = screen->availableGeometry();
        const QMargins border = panel->frame();
        const QSize frame = size(mode).grownBy(border);
        QRect outer(QPoint(), frame);
        if (atPointer)
            outer.moveTopLeft(QuickToolsRules::placement(pointer, visible, frame));
        else
            outer.moveCenter(visible.center());
        // Where the window itself goes: QWidget::move would add the frame
        // QWidget still remembers, which may be an older one.
        panel->setGeometry(QRect(outer.topLeft() + QPoint(border.left(), border.top()), size(mode)));
    };
    panel->followFrame(place);
    m_panel = panel;
    m_mode = mode;
    panel->show();
    panel->raise();
    panel->activateWindow();
    view->showing();
    emit panelChanged();
}

void QuickToolsController::close()
{
    if (!m_panel)
        return;
    QPointer<QWidget> panel = m_panel;
    m_panel = nullptr;
    static_cast<QuickToolsPanel*>(panel.data())->dropping = true;
    // Nothing searches for a command bar that is gone.
    if (m_mode == Mode::command)
        CommandSearch::shared().stop();
    panel->hide();
    panel->deleteLater();
    emit panelChanged();
}
