#include "platform/x11/island_x11.h"

#include "core/module_library.h"
#include "platform/fake/island_platform_fake.h"
#include "platform/x11/wayland_keyboard_stand_in.h"
#include "platform/x11/xcb_extensions.h"
#include "platform/x11/xcb_util.h"

#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMutex>
#include <QPainter>
#include <QSurfaceFormat>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/shape.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcIslandX11, "ch.tarnwick.quellix.island.x11", QtInfoMsg)

namespace {
constexpr quint32 keysymLeft = 0xff51;
constexpr quint32 keysymRight = 0xff53;

// Shift, Control, Meta, Alt, Super and Hyper, left and right (not the locks).
bool isHeldModifier(quint32 sym)
{
    return sym >= 0xffe1 && sym <= 0xffee && sym != 0xffe5 && sym != 0xffe6;
}

using Xcb::ownConnection;
using Xcb::Reply;
using Xcb::rootOf;
using Xcb::sendToRoot;

bool isX11() { return Xcb::isX11Session(); }

/// The name the X window manager gives itself; empty without one.
QString windowManagerName(xcb_connection_t* c, xcb_window_t root)
{
    Reply<xcb_get_property_reply_t> check(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, Xcb::atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!check || xcb_get_property_value_length(check.p) < 4)
        return {};
    const xcb_window_t wm = *static_cast<xcb_window_t*>(xcb_get_property_value(check.p));
    Reply<xcb_get_property_reply_t> name(xcb_get_property_reply(
        c, xcb_get_property(c, 0, wm, Xcb::atom(c, "_NET_WM_NAME"), XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr));
    if (!name)
        return {};
    return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name.p)), xcb_get_property_value_length(name.p))
        .trimmed();
}

/// Under a Wayland compositor only its own X window manager hands the drags
/// of native programs on to X windows; those known to do so.
bool handsNativeDragsOn(const QString& manager)
{
    static const char* const known[] = {"wlroots", "gnome shell", "mutter", "kwin"};
    return std::any_of(std::begin(known), std::end(known),
                       [&](const char* k) { return manager.contains(QLatin1String(k), Qt::CaseInsensitive); });
}
} // namespace

namespace IslandX11 {

xcb_connection_t* qtConnection()
{
    if (!qGuiApp)
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

bool clipboardFollowsKeyboard(xcb_connection_t* connection)
{
    return connection && Xcb::isWaylandSession()
        && windowManagerName(connection, rootOf(connection)).contains(QLatin1String("wlroots"), Qt::CaseInsensitive);
}

namespace {
QWidget* widgetOf(QWindow* panel)
{
    if (!panel || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    const QWidgetList windows = QApplication::topLevelWidgets();
    const auto owner = std::find_if(windows.cbegin(), windows.cend(), [panel](QWidget* w) { return w->windowHandle() == panel; });
    return owner == windows.cend() ? nullptr : *owner;
}

void setActiveWindow(QWidget* window)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(window);
    QT_WARNING_POP
}
} // namespace

void lendActivation(QWindow* panel)
{
    QWidget* owner = widgetOf(panel);
    if (owner && QApplication::activeWindow() != owner)
        setActiveWindow(owner);
}

void endActivation(QWindow* panel)
{
    QWidget* owner = widgetOf(panel);
    if (owner && QApplication::activeWindow() == owner)
        setActiveWindow(nullptr);
}

} // namespace IslandX11

using Xcb::atom;

namespace {
// Each time a field of a panel whose keys come through the stand-in takes
// the focus (a click, a page change, the stand-in getting the keys), Qt asks
// to activate the panel's window, since the stand-in and not the panel is
// its focus window, and refuses at once: the panel takes no focus, which
// keeps the keys on the stand-in. Nothing is activated, so the refusal of
// those panels is no news for the log; every other message passes on.
QMutex lentPanelsLock;
QStringList lentPanels; // as Qt's log names their windows
QtMessageHandler passOn = nullptr;

QString logName(const QWindow* window)
{
    QString name;
    QDebug(&name) << window;
    return name.trimmed();
}

void withoutRefusedActivation(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("requestActivate() called for"))
        && message.contains(QLatin1String("Qt::WindowDoesNotAcceptFocus"))) {
        QMutexLocker lock(&lentPanelsLock);
        if (std::any_of(lentPanels.cbegin(), lentPanels.cend(), [&](const QString& p) { return message.contains(p); }))
            return;
    }
    if (passOn) {
        passOn(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
        std::fflush(stderr);
    }
}

/// Takes `before` (a name logName() gave, or empty) off the list of lent
/// panels and puts `now` on it.
void replaceLentPanel(const QString& before, const QString& now)
{
    static const bool installed = [] {
        passOn = qInstallMessageHandler(withoutRefusedActivation);
        return true;
    }();
    Q_UNUSED(installed);
    QMutexLocker lock(&lentPanelsLock);
    if (!before.isEmpty())
        lentPanels.removeOne(before);
    if (!now.isEmpty())
        lentPanels.append(now);
}
} // namespace

// ---- window system -----------------------------------------------------------

namespace {
/// How long after the give-back keys that reach the stand-in are still the
/// user's typing meant for the window that gets the keyboard back (the
/// compositor sends them before it learns the stand-in is gone).
constexpr int lateKeysBound = 300;
} // namespace

KeyboardStandIn::KeyboardStandIn(bool typesLateKeysAgain) : m_typesLateKeysAgain(typesLateKeysAgain)
{
    m_lateBound = new QTimer(this);
    m_lateBound->setSingleShot(true);
    m_lateBound->setInterval(lateKeysBound);
    connect(m_lateBound, &QTimer::timeout, this, [this] {
        typeLateKeys();
        // The keyboard never left: typed again, they would come back here.
        if (!m_late.empty())
            qCDebug(lcIslandX11) << "the keyboard stayed with the stand-in:" << m_late.size() << "late key events dropped";
        m_late.clear();
    });
    setFlags(Qt::Window | Qt::FramelessWindowHint);
    setTitle(QStringLiteral("Quellix Tastatur"));
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setAlphaBufferSize(8);
    setFormat(format);
    setMinimumSize(QSize(1, 1));
    setMaximumSize(QSize(1, 1));
    resize(1, 1);
    // Qt hands the active window to nobody once the keyboard is here (this
    // is no widget's window); the panel takes it after that.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
        if (focus == this)
            IslandX11::lendActivation(m_panel);
        // A panel given back still asks Qt for the focus until the keys
        // have left this window.
        else if (!m_panel)
            logAsLent(nullptr);
    });
}

KeyboardStandIn::~KeyboardStandIn() { logAsLent(nullptr); }

void KeyboardStandIn::logAsLent(const QWindow* panel)
{
    const QString name = panel ? logName(panel) : QString();
    replaceLentPanel(m_loggedPanel, name);
    m_loggedPanel = name;
}

void KeyboardStandIn::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRect(QPoint(), size()), Qt::transparent);
}

void KeyboardStandIn::setPanel(QWindow* panel)
{
    if (m_panel == panel)
        return;
    disconnect(m_panelFocus);
    if (panel || QGuiApplication::focusWindow() != this)
        logAsLent(panel);
    // Given back, the keys that still reach this window are gathered; taken
    // again, they are the panel's (only those it was handed were).
    m_late.clear();
    m_focusLeft = false;
    if (!panel && m_panel && m_typesLateKeysAgain) {
        m_lateBound->start();
        // The keymap the keys come with, handed to the compositor now: once
        // the keyboard has left, each moment counts (keys typed then go to
        // the other window directly, ahead of those typed again).
        prepareKeyboard();
    } else {
        m_lateBound->stop();
    }
    m_panel = panel;
    // Input methods follow the focus object of the window that has the keys.
    if (panel)
        m_panelFocus = connect(panel, &QWindow::focusObjectChanged, this, &QWindow::focusObjectChanged);
    Q_EMIT focusObjectChanged(focusObject());
    if (QGuiApplication::focusWindow() == this)
        IslandX11::lendActivation(panel);
}

QObject* KeyboardStandIn::focusObject() const
{
    // Qt offers each key to this object before it tries the shortcuts: a
    // field of the panel that wants a key for itself keeps it.
    if (m_panel) {
        if (QObject* o = m_panel->focusObject())
            return o;
    }
    return QRasterWindow::focusObject();
}

void KeyboardStandIn::present(xcb_connection_t* connection)
{
    // Where a manager gives it a size of its own, clicks still pass.
    create();
    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                         static_cast<xcb_window_t>(winId()), 0, 0, 0, nullptr);
    show();
    sendToRoot(connection, rootOf(connection), static_cast<xcb_window_t>(winId()), atom(connection, "_NET_WM_STATE"),
               {1, atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"), atom(connection, "_NET_WM_STATE_SKIP_PAGER"), 1});
    requestActivate();
    xcb_flush(connection);
}

bool KeyboardStandIn::event(QEvent* event)
{
    // Keys no shortcut took go to the panel's focus widget as if the panel
    // had the keyboard; unhandled ones climb to the panel itself (Escape
    // closes it there).
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    if (key && m_panel)
        return QCoreApplication::sendEvent(m_panel, event);
    if (key && m_lateBound->isActive()) {
        // The keys as the X server had them; its own repeats are the
        // compositor's to make again.
        const auto* k = static_cast<QKeyEvent*>(event);
        if (!k->isAutoRepeat())
            m_late.push_back({event->type() == QEvent::KeyPress, k->nativeScanCode(), quint32(k->timestamp())});
        if (m_focusLeft)
            QMetaObject::invokeMethod(this, &KeyboardStandIn::typeLateKeys, Qt::QueuedConnection);
        return true;
    }
    return QRasterWindow::event(event);
}

bool KeyboardStandIn::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    if (m_lateBound->isActive() && eventType == "xcb_generic_event_t") {
        const auto* ev = static_cast<const xcb_generic_event_t*>(message);
        if ((ev->response_type & 0x7f) == XCB_FOCUS_OUT) {
            const auto* out = static_cast<const xcb_focus_out_event_t*>(message);
            // A grab keeps the focus where it was; the pointer's focus is
            // none of the keyboard's.
            if (out->event == static_cast<xcb_window_t>(winId()) && out->detail != XCB_NOTIFY_DETAIL_POINTER
                && (out->mode == XCB_NOTIFY_MODE_NORMAL || out->mode == XCB_NOTIFY_MODE_WHILE_GRABBED)) {
                m_focusLeft = true;
                // Key events Qt read before this one may still wait in its
                // queue: typed after them.
                QMetaObject::invokeMethod(this, &KeyboardStandIn::typeLateKeys, Qt::QueuedConnection);
            }
        }
    }
    return QRasterWindow::nativeEvent(eventType, message, result);
}

void KeyboardStandIn::prepareKeyboard()
{
    // Told once: the compositor will not offer one later, nor a module
    // appear.
    static bool toldMissing = false;
    static bool toldFailed = false;
    if (toldMissing)
        return;
    if (!m_virtualKeyboard) {
        const WaylandKeysApi* api = ModuleLibrary::openOnce<WaylandKeysApi>("libquellix_waylandkeys.so", waylandKeysModuleEntry,
                                                                             waylandKeysModuleVersion, nullptr);
        if (!api) {
            toldMissing = true;
            qCWarning(lcIslandX11) << "no Wayland keys module: keys typed as the island gives the keyboard back are lost";
            return;
        }
        m_virtualKeyboard.reset(api->virtualKeyboard());
    }
    switch (m_virtualKeyboard->prepare(IslandX11::qtConnection())) {
    case WaylandTypeResult::typed:
        return;
    case WaylandTypeResult::noVirtualKeyboard:
        toldMissing = true;
        qCInfo(lcIslandX11) << "the compositor offers no virtual keyboard: keys typed as the island gives the keyboard back are lost";
        break;
    case WaylandTypeResult::failed:
        if (!std::exchange(toldFailed, true))
            qCWarning(lcIslandX11) << "no virtual keyboard of the compositor for the keys typed as the island gives the keyboard back";
        break;
    }
    m_virtualKeyboard.reset();
}

void KeyboardStandIn::typeLateKeys()
{
    if (m_late.empty() || !m_focusLeft)
        return;
    std::vector<WaylandTypedKey> keys;
    keys.reserve(m_late.size());
    for (const LateKey& k : m_late)
        keys.push_back({k.pressed, k.code, k.time});
    m_late.clear();
    if (m_virtualKeyboard && !m_virtualKeyboard->type(keys.data(), int(keys.size()))) {
        qCWarning(lcIslandX11) << keys.size() << "key events typed as the island gave the keyboard back could not be typed again";
        m_virtualKeyboard.reset();
    }
}

X11IslandWindowSystem::X11IslandWindowSystem(xcb_connection_t* connection)
    : m_c(connection), m_root(rootOf(connection))
{
    // What placing a panel and shaping it ask for, in one round trip: the
    // island's first picture waits for them.
    Xcb::internAtoms(m_c, {"_NET_WM_STATE", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY",
                                 "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_DESKTOP",
                                 "_NET_WM_CM_S0", "_NET_ACTIVE_WINDOW", "_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED"});
    // The first outline, before the island is mapped, asks whether a
    // compositing manager runs: asked now, the answer comes while the
    // island is made instead of holding up its first picture.
    m_compositingAhead = xcb_get_selection_owner(m_c, atom(m_c, "_NET_WM_CM_S0")).sequence;
    m_compositingAsked.start();
    xcb_flush(m_c);
    // Under XWayland a window manager that cannot keep a window above others
    // (weston's) also places every window itself. A panel it manages would sit
    // where it puts new windows, below whatever the user clicked last; past it,
    // XWayland shows the panel where it asked to be, above the desktop's
    // windows. An X11 session keeps its window manager in charge.
    m_bypass = Xcb::isWaylandSession() && !windowManagerKeepsAbove();
    if (m_bypass)
        qCDebug(lcIslandX11) << "the X window manager cannot keep panels above: they bypass it";
    // Such a panel takes the keys through a window the compositor manages.
    // Where the X window manager hands native drags on to X windows, that is
    // an X window: XWayland reads a drop only while it has the keyboard. The
    // others (weston's) hand drops to no X window anyway, and one of them
    // keeps the keyboard on an X window for a second after it is gone (while
    // XWayland keeps its surface), sending what is typed meanwhile nowhere:
    // there a window of the compositor's own protocol takes the keys.
    m_keysThroughCompositor = m_bypass && !handsNativeDragsOn(windowManagerName(m_c, m_root));
}

// A question sent ahead and never read is left to the connection: this
// object may outlive Qt's connection to the X server, which frees it.
X11IslandWindowSystem::~X11IslandWindowSystem() = default;

WaylandKeyboardStandIn* X11IslandWindowSystem::compositorKeys()
{
    if (m_keysThroughCompositor && !m_compositorKeysTried) {
        m_compositorKeysTried = true;
        m_compositorKeys = WaylandKeyboardStandIn::create();
        if (!m_compositorKeys)
            qCDebug(lcIslandX11) << "no Wayland connection: an X window takes the keys";
    }
    return m_compositorKeys.get();
}

QRect X11IslandWindowSystem::probeWorkArea() const
{
    xcb_connection_t* c = ownConnection();
    if (!c)
        return {};
    const xcb_window_t root = rootOf(c);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // Fully transparent where a 32-bit visual exists, so the moment it is on
    // the screen shows nothing.
    xcb_visualid_t visual = screen->root_visual;
    quint8 depth = XCB_COPY_FROM_PARENT;
    for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
        if (d.data->depth == 32 && xcb_depth_visuals_length(d.data) > 0) {
            visual = xcb_depth_visuals(d.data)->visual_id;
            depth = 32;
            break;
        }
    }
    const xcb_colormap_t colormap = xcb_generate_id(c);
    xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, colormap, root, visual);
    const xcb_window_t w = xcb_generate_id(c);
    constexpr quint16 side = 10;
    const quint32 values[] = {0, 0, XCB_EVENT_MASK_STRUCTURE_NOTIFY, colormap};
    xcb_create_window(c, depth, w, root, 0, 0, side, side, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP, values);
    // No frame, no focus, and a fixed size: a tiling manager floats it
    // rather than making room for it.
    const xcb_atom_t motif = atom(c, "_MOTIF_WM_HINTS");
    const quint32 noDecorations[5] = {2, 0, 0, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, motif, motif, 32, 5, noDecorations);
    const quint32 noInput[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, noInput);
    quint32 sizes[18] = {};
    sizes[0] = 16 | 32; // PMinSize | PMaxSize
    sizes[5] = sizes[6] = sizes[7] = sizes[8] = side;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, sizes);
    const xcb_atom_t maximized[] = {atom(c, "_NET_WM_STATE_MAXIMIZED_VERT"), atom(c, "_NET_WM_STATE_MAXIMIZED_HORZ")};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 2, maximized);
    xcb_map_window(c, w);
    xcb_flush(c);

    // A manager that maximizes it answers at once; one that does not
    // leaves it at its size. Its place may follow its size a moment later:
    // taken once two looks agree.
    QRect area;
    QRect last;
    QDeadlineTimer deadline(400);
    while (area.isEmpty() && !deadline.hasExpired() && !xcb_connection_has_error(c)) {
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c))
            std::free(ev);
        Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
        Reply<xcb_translate_coordinates_reply_t> at(
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr));
        const QRect now = g && at && (g->width > side || g->height > side)
            ? QRect(at->dst_x, at->dst_y, g->width, g->height)
            : QRect();
        if (!now.isEmpty() && now == last)
            area = now;
        else
            QThread::msleep(20);
        last = now;
    }
    if (area.isEmpty())
        area = last;
    xcb_destroy_window(c, w);
    xcb_free_colormap(c, colormap);
    xcb_flush(c);
    xcb_disconnect(c);
    return area;
}

QRect X11IslandWindowSystem::unobscured(const QRect& screen) const
{
    if (!m_bypass)
        return screen;
    if (!m_workArea) {
        // Such a compositor may draw its own panel above every X window
        // (weston's) and tells X clients nothing of it (no _NET_WORKAREA);
        // it does place a maximized window clear of it. Asked once.
        m_workArea = probeWorkArea();
        qCDebug(lcIslandX11) << "work area of a maximized window:" << *m_workArea;
    }
    if (m_workArea->isEmpty())
        return screen;
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    const QRect& a = *m_workArea;
    QRect area(QPoint(qRound(a.x() / dpr), qRound(a.y() / dpr)), QSize(qRound(a.width() / dpr), qRound(a.height() / dpr)));
    // The maximized window lay on one screen only.
    if (!screen.contains(area.center()))
        return screen;
    // It lies within that screen; weston reports it a frame's shadow off at
    // times, so one that sticks out is moved back in.
    if (area.right() > screen.right())
        area.moveRight(screen.right());
    if (area.bottom() > screen.bottom())
        area.moveBottom(screen.bottom());
    if (area.left() < screen.left())
        area.moveLeft(screen.left());
    if (area.top() < screen.top())
        area.moveTop(screen.top());
    const QRect clear = screen.intersected(area);
    // A work area spans its screen one way at least and most of it the
    // other; anything else (sway floats the window at a size of its own) is
    // no answer.
    const bool spans = clear.width() == screen.width() || clear.height() == screen.height();
    if (!spans || clear.width() < screen.width() / 2 || clear.height() < screen.height() / 2)
        return screen;
    return clear;
}

bool X11IslandWindowSystem::windowManagerKeepsAbove() const
{
    Reply<xcb_get_property_reply_t> check(xcb_get_property_reply(
        m_c, xcb_get_property(m_c, 0, m_root, atom(m_c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1), nullptr));
    // No window manager (yet): nothing to go past, and one that comes later
    // may well keep panels above.
    if (!check || xcb_get_property_value_length(check.p) < 4)
        return true;
    Reply<xcb_get_property_reply_t> supported(xcb_get_property_reply(
        m_c, xcb_get_property(m_c, 0, m_root, atom(m_c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 1024), nullptr));
    if (!supported || supported->format != 32)
        return false;
    const xcb_atom_t above = atom(m_c, "_NET_WM_STATE_ABOVE");
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(supported.p));
    const int count = xcb_get_property_value_length(supported.p) / 4;
    return std::find(atoms, atoms + count, above) != atoms + count;
}

void X11IslandWindowSystem::makePanel(QWindow* window)
{
    // Only a window not yet mapped can change sides: a managed one is
    // reparented into the manager's frame.
    if (m_bypass && !window->isVisible())
        window->setFlag(Qt::BypassWindowManagerHint, true);
    const xcb_window_t w = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t state = atom(m_c, "_NET_WM_STATE");
    const xcb_atom_t above = atom(m_c, "_NET_WM_STATE_ABOVE");
    const xcb_atom_t sticky = atom(m_c, "_NET_WM_STATE_STICKY");
    const xcb_atom_t skipTaskbar = atom(m_c, "_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t skipPager = atom(m_c, "_NET_WM_STATE_SKIP_PAGER");
    const quint32 all = 0xFFFFFFFF;
    // Before mapping the properties speak for us; once mapped only requests
    // to the window manager do, so both are sent.
    const xcb_atom_t states[] = {above, sticky, skipTaskbar, skipPager};
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, state, XCB_ATOM_ATOM, 32, 4, states);
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, atom(m_c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1, &all);
    sendToRoot(m_c, m_root, w, state, {1, above, sticky, 1});
    sendToRoot(m_c, m_root, w, state, {1, skipTaskbar, skipPager, 1});
    sendToRoot(m_c, m_root, w, atom(m_c, "_NET_WM_DESKTOP"), {all, 1});
    // Qt answers the window manager's focus offers itself unless told the
    // window takes no focus. Qt writes the window's input hint to match
    // whenever it creates the window or the flag changes, so a panel's hint
    // says "no input" from here on (giveKeyboard clears the flag first).
    window->setFlag(Qt::WindowDoesNotAcceptFocus, true);
    xcb_flush(m_c);
}

void X11IslandWindowSystem::shape(QWindow* window, quint8 kind, const QRegion& region)
{
    const xcb_window_t w = static_cast<xcb_window_t>(window->winId());
    const qreal dpr = window->devicePixelRatio();
    std::vector<xcb_rectangle_t> rects;
    for (const QRect& r : region) {
        const QRect n(qRound(r.x() * dpr), qRound(r.y() * dpr), qRound(r.width() * dpr), qRound(r.height() * dpr));
        rects.push_back({static_cast<qint16>(n.x()), static_cast<qint16>(n.y()), static_cast<quint16>(n.width()),
                         static_cast<quint16>(n.height())});
    }
    xcb_shape_rectangles(m_c, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED, w, 0, 0,
                         static_cast<quint32>(rects.size()), rects.data());
    xcb_flush(m_c);
}

void X11IslandWindowSystem::setInputRegion(QWindow* window, const QRegion& region)
{
    shape(window, XCB_SHAPE_SK_INPUT, region);
}

bool X11IslandWindowSystem::compositing() const
{
    // Asked whenever the island's outline changes, several times a frame
    // while it grows or shrinks, and each question waits for the X server:
    // an answer holds for a second, as a compositing manager comes or goes
    // but rarely.
    constexpr qint64 freshMs = 1000;
    const bool fresh = m_compositingAsked.isValid() && m_compositingAsked.elapsed() < freshMs;
    // The constructor's question, answered meanwhile: its answer while fresh.
    if (const std::optional<unsigned int> ahead = std::exchange(m_compositingAhead, std::nullopt)) {
        if (fresh)
            return readCompositing({*ahead});
        xcb_discard_reply(m_c, *ahead);
    } else if (fresh) {
        return m_compositing;
    }
    m_compositingAsked.start();
    return readCompositing(xcb_get_selection_owner(m_c, atom(m_c, "_NET_WM_CM_S0")));
}

bool X11IslandWindowSystem::readCompositing(xcb_get_selection_owner_cookie_t question) const
{
    Reply<xcb_get_selection_owner_reply_t> r(xcb_get_selection_owner_reply(m_c, question, nullptr));
    m_compositing = r && r->owner != XCB_WINDOW_NONE;
    return m_compositing;
}

void X11IslandWindowSystem::setVisibleRegion(QWindow* window, const QRegion& region)
{
    if (compositing())
        return;
    // The bounding shape also bounds input: keep the input shape inside it.
    shape(window, XCB_SHAPE_SK_BOUNDING, region);
}

void X11IslandWindowSystem::setInputHint(QWindow* window, bool input)
{
    const xcb_window_t w = static_cast<xcb_window_t>(window->winId());
    quint32 hints[9] = {};
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9), nullptr));
    if (r && r->format == 32) {
        const int n = std::min(9, xcb_get_property_value_length(r.p) / 4);
        std::memcpy(hints, xcb_get_property_value(r.p), static_cast<size_t>(n) * 4);
    }
    hints[0] |= 1; // InputHint
    hints[1] = input ? 1 : 0;
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
}

xcb_window_t X11IslandWindowSystem::activeWindow() const
{
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        m_c, xcb_get_property(m_c, 0, m_root, atom(m_c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!r || xcb_get_property_value_length(r.p) < 4)
        return XCB_WINDOW_NONE;
    return *static_cast<xcb_window_t*>(xcb_get_property_value(r.p));
}

void X11IslandWindowSystem::activate(xcb_window_t window)
{
    // Source 2 ("pager"): the user asked for it, so focus-stealing
    // prevention must not refuse.
    sendToRoot(m_c, m_root, window, atom(m_c, "_NET_ACTIVE_WINDOW"), {2, XCB_CURRENT_TIME, 0});
}

void X11IslandWindowSystem::giveKeyboard(QWindow* window)
{
    if (window->flags() & Qt::BypassWindowManagerHint) {
        // No window manager hands such a window the keyboard, and weston's
        // takes the focus back from any X client that sets it: a window it
        // manages takes the keys in the panel's stead.
        if (WaylandKeyboardStandIn* keys = compositorKeys()) {
            keys->take(window);
            return;
        }
        // wlroots' compositors send the stand-in keys until they learn it is
        // gone; they offer every client a virtual keyboard to type them again.
        if (!m_standIn)
            m_standIn = std::make_unique<KeyboardStandIn>(
                windowManagerName(m_c, m_root).contains(QLatin1String("wlroots"), Qt::CaseInsensitive));
        m_standIn->setPanel(window);
        m_standIn->present(m_c);
        return;
    }
    const xcb_window_t w = static_cast<xcb_window_t>(window->winId());
    const xcb_window_t before = activeWindow();
    if (before != w)
        m_previousActive = before;
    window->setFlag(Qt::WindowDoesNotAcceptFocus, false);
    setInputHint(window, true);
    activate(w);
    xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_PARENT, w, XCB_CURRENT_TIME);
    xcb_flush(m_c);
}

void X11IslandWindowSystem::resignKeyboard(QWindow* window)
{
    if (window->flags() & Qt::BypassWindowManagerHint) {
        // Unmapped, it hands the keyboard back: the window manager gives it
        // to the window the user had before.
        if (m_compositorKeys && m_compositorKeys->panel() == window)
            m_compositorKeys->giveBack();
        if (m_standIn && m_standIn->panel() == window) {
            m_standIn->hide();
            m_standIn->setPanel(nullptr);
        }
        return;
    }
    const bool had = hasKeyboard(window);
    window->setFlag(Qt::WindowDoesNotAcceptFocus, true);
    setInputHint(window, false);
    if (had && m_previousActive != XCB_WINDOW_NONE)
        activate(m_previousActive);
    m_previousActive = XCB_WINDOW_NONE;
    xcb_flush(m_c);
}

bool X11IslandWindowSystem::hasKeyboard(QWindow* window) const
{
    if (m_compositorKeys && m_compositorKeys->panel() == window)
        return m_compositorKeys->hasKeyboard();
    if (m_standIn && m_standIn->panel() == window)
        return QGuiApplication::focusWindow() == m_standIn.get();
    return QGuiApplication::focusWindow() == window;
}

bool X11IslandWindowSystem::dropsNeedKeyboard() const
{
    // XWayland hands an X window the data of a native program's drag only
    // while one of its windows has the keyboard (wlroots refuses the read
    // otherwise, and the drop brings nothing). Where the compositor's own
    // window takes the keys, its X window manager hands native drags to no
    // X window at all.
    return Xcb::isWaylandSession() && !m_keysThroughCompositor;
}

void X11IslandWindowSystem::keepAbove(QWindow* upper, QWindow* lower)
{
    if (!(upper->flags() & Qt::BypassWindowManagerHint) || !lower->isVisible()) {
        upper->raise();
        return;
    }
    // Past the window manager XWayland hands each window to the compositor
    // when it is mapped, and weston and sway draw such windows in that order,
    // whatever the X server's stacking says: mapped again, `upper` is the
    // newest. Qt repaints it on the exposure that follows.
    const xcb_window_t w = static_cast<xcb_window_t>(upper->winId());
    xcb_unmap_window(m_c, w);
    xcb_map_window(m_c, w);
    // The X server picks the window under the pointer by its own stacking.
    const quint32 top = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(m_c, w, XCB_CONFIG_WINDOW_STACK_MODE, &top);
    xcb_flush(m_c);
}

// ---- pointer watch -----------------------------------------------------------

X11PointerWatch::X11PointerWatch()
{
    m_c = ownConnection();
    if (!m_c)
        return;
    m_root = rootOf(m_c);
    m_x = XcbExtensions::get();
    const xcb_query_extension_reply_t* ext = m_x ? xcb_get_extension_data(m_c, m_x->input) : nullptr;
    if (!ext || !ext->present)
        return;
    Reply<xcb_input_xi_query_version_reply_t> v(
        m_x->xcb_input_xi_query_version_reply(m_c, m_x->xcb_input_xi_query_version(m_c, 2, 2), nullptr));
    if (!v || v->major_version < 2)
        return;
    m_opcode = ext->major_opcode;
    m_syms = xcb_key_symbols_alloc(m_c);
    m_events = new Xcb::EventReader(m_c, [this] { drain(); }, this);
}

X11PointerWatch::~X11PointerWatch()
{
    if (m_syms)
        xcb_key_symbols_free(m_syms);
    delete m_events;
    if (m_c)
        xcb_disconnect(m_c);
}

void X11PointerWatch::start()
{
    if (!available() || m_running)
        return;
    m_running = true;
    select();
    m_events->setEnabled(true);
}

void X11PointerWatch::stop()
{
    if (!m_running)
        return;
    m_running = false;
    select();
    m_events->setEnabled(false);
}

void X11PointerWatch::setArrowsWanted(bool wanted)
{
    if (m_arrows == wanted)
        return;
    m_arrows = wanted;
    m_heldModifiers.clear();
    if (m_running)
        select();
}

void X11PointerWatch::select()
{
    struct {
        xcb_input_event_mask_t head;
        quint32 mask;
    } m;
    m.head.deviceid = XCB_INPUT_DEVICE_ALL;
    m.head.mask_len = 1;
    m.mask = 0;
    if (m_running) {
        m.mask = XCB_INPUT_XI_EVENT_MASK_RAW_MOTION | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS
            | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE;
        // Keys of other applications are looked at only while the island is
        // open, and only the two arrows are ever acted on.
        if (m_arrows)
            m.mask |= XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE;
    }
    m_x->xcb_input_xi_select_events(m_c, m_root, 1, &m.head);
    xcb_flush(m_c);
}

void X11PointerWatch::drain()
{
    bool moved = false;
    while (xcb_generic_event_t* ev = m_events->next()) {
        if ((ev->response_type & 0x7f) == XCB_GE_GENERIC) {
            auto* ge = reinterpret_cast<xcb_ge_generic_event_t*>(ev);
            if (ge->extension == m_opcode) {
                // Every device action arrives twice, from the physical device
                // and again from its master: take the physical one only.
                auto* raw = reinterpret_cast<xcb_input_raw_button_press_event_t*>(ev);
                if (raw->deviceid != raw->sourceid) {
                    std::free(ev);
                    continue;
                }
                switch (ge->event_type) {
                case XCB_INPUT_RAW_MOTION:
                    moved = true;
                    break;
                case XCB_INPUT_RAW_BUTTON_PRESS:
                case XCB_INPUT_RAW_BUTTON_RELEASE: {
                    auto* b = reinterpret_cast<xcb_input_raw_button_press_event_t*>(ev);
                    if (b->detail == 1) {
                        if (moved) {
                            moved = false;
                            Q_EMIT this->moved();
                        }
                        if (ge->event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
                            m_lastPressTime = b->time;
                            Q_EMIT leftPressed();
                        } else {
                            Q_EMIT leftReleased();
                        }
                    }
                    break;
                }
                case XCB_INPUT_RAW_KEY_PRESS:
                case XCB_INPUT_RAW_KEY_RELEASE: {
                    auto* k = reinterpret_cast<xcb_input_raw_key_press_event_t*>(ev);
                    if (!m_arrows || !m_syms)
                        break;
                    const bool press = ge->event_type == XCB_INPUT_RAW_KEY_PRESS;
                    const xcb_keysym_t sym =
                        xcb_key_symbols_get_keysym(m_syms, static_cast<xcb_keycode_t>(k->detail), 0);
                    // Modifiers are followed in the order the keys came, so a
                    // late look at this queue still knows Shift was down.
                    if (isHeldModifier(sym)) {
                        if (press)
                            m_heldModifiers.insert(k->detail);
                        else
                            m_heldModifiers.remove(k->detail);
                    } else if (press && (sym == keysymLeft || sym == keysymRight)) {
                        Q_EMIT arrowPressed(sym == keysymLeft, !m_heldModifiers.isEmpty() || modifierHeld());
                    }
                    break;
                }
                default:
                    break;
                }
            }
        }
        std::free(ev);
    }
    if (moved)
        Q_EMIT this->moved();
    if (xcb_connection_has_error(m_c)) {
        qCWarning(lcIslandX11) << "pointer watch lost its X connection";
        m_events->setEnabled(false);
    }
}

quint16 X11PointerWatch::pointerMask() const
{
    if (!m_c)
        return 0;
    Reply<xcb_query_pointer_reply_t> r(xcb_query_pointer_reply(m_c, xcb_query_pointer(m_c, m_root), nullptr));
    return r ? r->mask : 0;
}

QPoint X11PointerWatch::position() const
{
    return QCursor::pos();
}

bool X11PointerWatch::leftButtonHeld() const
{
    return pointerMask() & XCB_KEY_BUT_MASK_BUTTON_1;
}

bool X11PointerWatch::modifierHeld() const
{
    return pointerMask()
        & (XCB_KEY_BUT_MASK_SHIFT | XCB_KEY_BUT_MASK_CONTROL | XCB_KEY_BUT_MASK_MOD_1 | XCB_KEY_BUT_MASK_MOD_4);
}

bool X11PointerWatch::menuIsOpen()
{
    if (!m_c)
        return false;
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_c, xcb_query_tree(m_c, m_root), nullptr));
    if (!tree)
        return false;
    const int n = xcb_query_tree_children_length(tree.p);
    const xcb_window_t* children = xcb_query_tree_children(tree.p);
    std::vector<xcb_get_window_attributes_cookie_t> attrs;
    attrs.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        attrs.push_back(xcb_get_window_attributes(m_c, children[i]));
    const xcb_atom_t type = atom(m_c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t menus[] = {atom(m_c, "_NET_WM_WINDOW_TYPE_POPUP_MENU"),
                                atom(m_c, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"), atom(m_c, "_NET_WM_WINDOW_TYPE_MENU")};
    std::vector<xcb_get_property_cookie_t> types;
    for (int i = 0; i < n; ++i) {
        Reply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(m_c, attrs[static_cast<size_t>(i)], nullptr));
        // Menus are unmanaged windows; managed ones sit inside frames.
        if (a && a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE)
            types.push_back(xcb_get_property(m_c, 0, children[i], type, XCB_ATOM_ATOM, 0, 8));
    }
    bool open = false;
    for (auto cookie : types) {
        Reply<xcb_get_property_reply_t> p(xcb_get_property_reply(m_c, cookie, nullptr));
        if (!p || p->format != 32)
            continue;
        const int count = xcb_get_property_value_length(p.p) / 4;
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(p.p));
        for (int i = 0; i < count; ++i)
            for (xcb_atom_t m : menus)
                open = open || (m != XCB_ATOM_NONE && values[i] == m);
    }
    return open;
}

// ---- drag watch --------------------------------------------------------------

X11DragWatch::X11DragWatch()
{
    m_c = ownConnection();
    if (!m_c)
        return;
    m_root = rootOf(m_c);
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(m_c, &xcb_xfixes_id);
    if (!ext || !ext->present)
        return;
    Reply<xcb_xfixes_query_version_reply_t> v(
        xcb_xfixes_query_version_reply(m_c, xcb_xfixes_query_version(m_c, 5, 0), nullptr));
    if (!v)
        return;
    m_selection = atom(m_c, "XdndSelection");
    m_xfixesEvent = ext->first_event;
    m_events = new Xcb::EventReader(m_c, [this] { drain(); }, this);
    m_poll = new QTimer(this);
    m_poll->setInterval(50);
    connect(m_poll, &QTimer::timeout, this, [this] { poll(); });
}

X11DragWatch::~X11DragWatch()
{
    delete m_events;
    if (m_c)
        xcb_disconnect(m_c);
}

void X11DragWatch::start()
{
    if (!available() || m_running)
        return;
    m_running = true;
    xcb_xfixes_select_selection_input(m_c, m_root, m_selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    xcb_flush(m_c);
    m_events->setEnabled(true);
}

void X11DragWatch::stop()
{
    if (!m_running)
        return;
    m_running = false;
    xcb_xfixes_select_selection_input(m_c, m_root, m_selection, 0);
    xcb_flush(m_c);
    m_events->setEnabled(false);
    m_poll->stop();
    if (m_active) {
        m_active = false;
        Q_EMIT dragEnded();
    }
}

QString X11DragWatch::unreachedNotice() const
{
    if (!m_c || !Xcb::isWaylandSession())
        return {};
    const QString manager = windowManagerName(m_c, m_root);
    if (manager.isEmpty() || handsNativeDragsOn(manager))
        return {};
    qCDebug(lcIslandX11) << "the X window manager" << manager << "hands no native drags to X windows";
    return QStringLiteral("Dateien aus Wayland-Programmen lassen sich hier nicht auf die Insel ziehen, nur aus X11-Programmen: "
                          "Dieser Compositor reicht sie nicht weiter.");
}

bool X11DragWatch::buttonHeld() const
{
    Reply<xcb_query_pointer_reply_t> r(xcb_query_pointer_reply(m_c, xcb_query_pointer(m_c, m_root), nullptr));
    return r && (r->mask & (XCB_KEY_BUT_MASK_BUTTON_1 | XCB_KEY_BUT_MASK_BUTTON_2 | XCB_KEY_BUT_MASK_BUTTON_3));
}

void X11DragWatch::drain()
{
    bool started = false;
    while (xcb_generic_event_t* ev = m_events->next()) {
        if ((ev->response_type & 0x7f) == m_xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
            auto* n = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(ev);
            // Toolkits keep the selection after a drag; only a new owner
            // while a button is held is a new drag.
            if (n->owner != XCB_WINDOW_NONE)
                started = true;
        }
        std::free(ev);
    }
    if (started && !m_active && buttonHeld()) {
        m_active = true;
        m_poll->start();
        Q_EMIT dragStarted();
    }
}

void X11DragWatch::poll()
{
    if (m_active && !buttonHeld()) {
        m_active = false;
        m_poll->stop();
        Q_EMIT dragEnded();
    }
}

// ---- choice of backend -------------------------------------------------------

std::unique_ptr<IslandWindowSystem> IslandWindowSystem::create()
{
    if (isX11())
        return std::make_unique<X11IslandWindowSystem>(IslandX11::qtConnection());
    return std::make_unique<FakeIslandWindowSystem>();
}

std::unique_ptr<PointerWatch> PointerWatch::create()
{
    if (isX11()) {
        auto watch = std::make_unique<X11PointerWatch>();
        if (watch->available())
            return watch;
    }
    return std::make_unique<FakePointerWatch>();
}

std::unique_ptr<DragWatch> DragWatch::create()
{
    if (isX11()) {
        auto watch = std::make_unique<X11DragWatch>();
        if (watch->available())
            return watch;
    }
    return std::make_unique<FakeDragWatch>();
}
