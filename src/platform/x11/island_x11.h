#pragma once

#include "kit/export.h"

#include "platform/drag_watch.h"
#include "platform/island_window.h"
#include "platform/pointer_watch.h"

#include <QByteArray>
#include <QHash>
#include <QElapsedTimer>
#include <QPointer>
#include <QRasterWindow>
#include <QWindow>
#include <QSet>

class WaylandKeyboardStandIn;
class WaylandVirtualKeyboard;

#include <memory>
#include <optional>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

struct XcbExtApi;

QUELLIX_EXPORT_BEGIN

class QTimer;

namespace Xcb {
class EventReader;
}

namespace IslandX11 {
/// Qt's own connection (for Qt's windows) or nullptr outside X11.
xcb_connection_t* qtConnection();
/// Makes the widget window of `panel` Qt's active window: Qt matches a
/// window's shortcuts against it, and a panel whose keys come through a
/// stand-in never becomes it by itself.
void lendActivation(QWindow* panel);
/// Ends that loan where it still stands.
void endActivation(QWindow* panel);
/// Whether the compositor's X window manager lets an X program at the
/// clipboard only while one of its windows has the keyboard (wlroots'
/// does; GNOME's, KDE's and weston's hand it on whoever has the keys).
bool clipboardFollowsKeyboard(xcb_connection_t* connection);
}

/// A window of ours that a window manager hands the keyboard to when it is
/// mapped, for a panel that bypasses the manager: its keys go to that panel.
/// It draws itself fully transparent: sway maps an X window only once it has
/// drawn, and floats it (at a size of its own) only when its size is fixed.
/// While it has the keyboard the panel is Qt's active window and its focus
/// object is the panel's, so the panel's shortcuts and fields see the keys as
/// if the panel had them itself.
///
/// Under a wlroots compositor the keys typed just after the panel gives the
/// keyboard back may already be on their way to this window when it is
/// hidden; `typesLateKeysAgain` has them typed again through the compositor
/// once the keyboard has left it, so that they reach the window they were
/// meant for.
class KeyboardStandIn final : public QRasterWindow {
public:
    explicit KeyboardStandIn(bool typesLateKeysAgain);
    ~KeyboardStandIn() override;
    void setPanel(QWindow* panel);
    QWindow* panel() const { return m_panel; }
    QObject* focusObject() const override;
    /// Maps it on `connection` (Qt's), clicks passing through it, and asks
    /// the window manager to give it the keyboard; hide() gives it back.
    void present(xcb_connection_t* connection);

protected:
    bool event(QEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct LateKey {
        bool pressed;
        quint32 code; // X key code
        quint32 time;
    };
    /// Hands the compositor the keymap the late keys came with.
    void prepareKeyboard();
    /// Types the late keys gathered so far again, once the keyboard has left.
    void typeLateKeys();
    /// Keeps Qt's refusals to activate `panel` (nullptr: none) out of the
    /// log: they come while this window has the keys in its stead.
    void logAsLent(const QWindow* panel);
    QPointer<QWindow> m_panel;
    QMetaObject::Connection m_panelFocus;
    /// The panel as Qt's log names it, while its refusals are kept out.
    QString m_loggedPanel;
    const bool m_typesLateKeysAgain;
    /// Keys gathered since the panel gave the keyboard back, while
    /// m_lateBound runs; typed again once the X server took the focus away.
    std::vector<LateKey> m_late;
    QTimer* m_lateBound = nullptr;
    bool m_focusLeft = false;
    /// Where the late keys are typed again, with the keymap of the last
    /// give-back; made at the first.
    std::unique_ptr<WaylandVirtualKeyboard> m_virtualKeyboard;
};

class X11IslandWindowSystem final : public IslandWindowSystem {
public:
    explicit X11IslandWindowSystem(xcb_connection_t* connection);
    ~X11IslandWindowSystem() override;
    bool full() const override { return true; }
    void makePanel(QWindow* window) override;
    void setInputRegion(QWindow* window, const QRegion& region) override;
    bool compositing() const override;
    void setVisibleRegion(QWindow* window, const QRegion& region) override;
    void giveKeyboard(QWindow* window) override;
    void resignKeyboard(QWindow* window) override;
    bool hasKeyboard(QWindow* window) const override;
    bool dropsNeedKeyboard() const override;
    void keepAbove(QWindow* upper, QWindow* lower) override;
    QRect unobscured(const QRect& screen) const override;

private:
    /// Where the window manager puts a maximized window (device pixels);
    /// empty when it would not maximize one.
    QRect probeWorkArea() const;
    bool windowManagerKeepsAbove() const;
    /// Waits for the answer to `question` and keeps it (see compositing()).
    bool readCompositing(xcb_get_selection_owner_cookie_t question) const;
    void shape(QWindow* window, quint8 kind, const QRegion& region);
    void setInputHint(QWindow* window, bool input);
    void activate(xcb_window_t window);
    xcb_window_t activeWindow() const;
    /// The stand-in on the compositor's own protocol, where it is the one to
    /// use (see the constructor); nullptr elsewhere.
    WaylandKeyboardStandIn* compositorKeys();
    xcb_connection_t* m_c;
    xcb_window_t m_root;
    xcb_window_t m_previousActive = XCB_WINDOW_NONE;
    // Panels go past the window manager (see windowManagerKeepsAbove).
    bool m_bypass = false;
    /// What a maximized window gets past the compositor's own panels, for
    /// panels that bypass the window manager; empty when it gets nothing,
    /// unset until asked.
    mutable std::optional<QRect> m_workArea;
    /// The last answer of the compositing manager's selection, and when it
    /// was asked (see compositing()).
    mutable bool m_compositing = false;
    mutable QElapsedTimer m_compositingAsked;
    /// The question sent ahead by the constructor, while its answer is not
    /// read yet (see compositing()).
    mutable std::optional<unsigned int> m_compositingAhead;
    std::unique_ptr<KeyboardStandIn> m_standIn;
    /// Panels take the keys through a window of the compositor's own
    /// protocol rather than an X window (see the constructor).
    bool m_keysThroughCompositor = false;
    bool m_compositorKeysTried = false;
    std::unique_ptr<WaylandKeyboardStandIn> m_compositorKeys;
};

/// Raw input events of the root window on a connection of its own, so Qt's
/// event handling is never disturbed.
class X11PointerWatch final : public PointerWatch {
public:
    X11PointerWatch();
    ~X11PointerWatch() override;
    bool available() const override { return m_opcode != 0; }
    void start() override;
    void stop() override;
    void setArrowsWanted(bool wanted) override;
    QPoint position() const override;
    bool leftButtonHeld() const override;
    bool modifierHeld() const override;
    bool menuIsOpen() override;
    quint32 lastPressTime() const override { return m_lastPressTime; }

private:
    void select();
    void drain();
    quint16 pointerMask() const;
    xcb_connection_t* m_c = nullptr;
    /// XInput 2's functions; set where the watch is available.
    const XcbExtApi* m_x = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    quint8 m_opcode = 0;
    xcb_key_symbols_t* m_syms = nullptr;
    Xcb::EventReader* m_events = nullptr;
    bool m_running = false;
    bool m_arrows = false;
    QSet<quint32> m_heldModifiers; // key codes, from the raw key events
    quint32 m_lastPressTime = 0;
};

/// The owner of the drag selection, watched through XFixes on a connection of
/// its own; a drag runs from a new owner while the button is held until the
/// button comes up.
class X11DragWatch final : public DragWatch {
public:
    X11DragWatch();
    ~X11DragWatch() override;
    bool available() const override { return m_xfixesEvent != 0; }
    void start() override;
    void stop() override;
    bool dragActive() const override { return m_active; }
    QString unreachedNotice() const override;

private:
    void drain();
    void poll();
    bool buttonHeld() const;
    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    quint8 m_xfixesEvent = 0;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
    Xcb::EventReader* m_events = nullptr;
    QTimer* m_poll = nullptr;
    bool m_running = false;
    bool m_active = false;
};

QUELLIX_EXPORT_END
