#pragma once

#include "kit/export.h"

#include "platform/x11/wayland_keys_api.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <memory>

class QSocketNotifier;

QUELLIX_EXPORT_BEGIN

/// Takes the keyboard for a panel on XWayland through the Wayland compositor
/// itself: a one-pixel window of the compositor's own protocol that lets every
/// click through (see WaylandKeyboardSurface). An X window would hand the
/// keyboard back only once XWayland releases its surface, a second after it is
/// unmapped where the compositor speaks no xwayland-shell (weston), and the
/// compositor sends the keys typed meanwhile to nobody; this one hands them
/// back as it is hidden. The keys it gets go to the panel as if the panel had
/// them itself: its shortcuts first, then its focus widget. Main thread.
class WaylandKeyboardStandIn final : public QObject, private WaylandKeyboardSink {
public:
    /// nullptr where no compositor answers or the module is missing.
    static std::unique_ptr<WaylandKeyboardStandIn> create();
    ~WaylandKeyboardStandIn() override;

    /// Shows the window for `panel`; the compositor hands it the keyboard.
    void take(QWindow* panel);
    /// Hides the window: the compositor gives the keyboard back to the
    /// window that had it before.
    void giveBack();
    QWindow* panel() const { return m_panel; }
    bool hasKeyboard() const;

private:
    WaylandKeyboardStandIn() = default;
    void keyboardEntered(bool entered) override;
    void keyArrived(const WaylandKeyEvent& key) override;
    void repeatChanged(int rate, int delay) override;
    void deliver(const WaylandKeyEvent& key, bool autoRepeat);
    void dispatch();

    std::unique_ptr<WaylandKeyboardSurface> m_surface;
    QSocketNotifier* m_notifier = nullptr;
    QPointer<QWindow> m_panel;
    /// The compositor gave the keys to another window while it was shown.
    bool m_lost = false;
    QTimer m_repeat;
    WaylandKeyEvent m_held;
    int m_rate = 25;
    int m_delay = 600;
};

QUELLIX_EXPORT_END
