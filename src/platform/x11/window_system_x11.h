#pragma once

#include "kit/export.h"

#include "platform/window_system.h"

#include <QHash>
#include <QPoint>
#include <QSet>

#include <optional>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

struct XcbExtApi;

QUELLIX_EXPORT_BEGIN

namespace Xcb {
class EventReader;
}

/// EWMH and ICCCM over a connection of our own: the root's client list,
/// active window and stacking, per-window properties read in one round trip
/// for all windows, requests to the window manager as a pager sends them, and
/// window pictures through XComposite.
class X11WindowSystem final : public WindowSystem {
public:
    X11WindowSystem();
    ~X11WindowSystem() override;

    bool available() const override { return m_c != nullptr && m_wmPresent; }
    QList<ClientWindow> clients() override;
    std::optional<ClientWindow> client(quint32 id) override;
    QList<quint32> stacking() override;
    quint32 activeWindow() override;
    int currentWorkspace() override;
    QList<ScreenArea> screens() override;
    void activate(quint32 id) override;
    void minimize(quint32 id) override;
    void close(quint32 id) override;
    void move(quint32 id, const QRect& frame) override;
    QImage icon(quint32 id, int size) override;
    QImage picture(quint32 id, const QSize& max) override;
    bool setMoveGrab(bool on) override;

protected:
    bool redirectPictures(bool on) override;

private:
    QList<ClientWindow> read(const QList<quint32>& ids);
    /// One window's requests, all sent before any answer is awaited, and
    /// their answers.
    struct WindowRequests;
    struct WindowAnswers;
    WindowRequests askAbout(xcb_window_t id);
    WindowAnswers answersTo(const WindowRequests& requests);
    ClientWindow clientFrom(quint32 id, const WindowAnswers& answers) const;
    /// Fills in the pid of windows that do not name their process from the
    /// X resource extension, where the server has it.
    void addPidsFromServer(QList<ClientWindow>& windows);
    QList<quint32> windowList(xcb_atom_t property);
    xcb_window_t frameOf(xcb_window_t client);

    /// What one burst of queued events changed, told once the queue is empty.
    struct EventBurst {
        bool clientsChanged = false;
        bool activeChanged = false;
        std::optional<QPoint> motion; // the latest pointer position of a move grab
    };
    /// Reads every queued event, then tells what changed. Main thread.
    void drain();
    void handle(xcb_generic_event_t* ev, EventBurst& burst);
    void pressGrab(const xcb_button_press_event_t& press);
    void releaseGrab(const xcb_button_release_event_t& release, EventBurst& burst);
    void tell(const EventBurst& burst);

    xcb_connection_t* m_c = nullptr;
    /// The extensions' functions; set whenever m_c is.
    const XcbExtApi* m_x = nullptr;
    xcb_ewmh_connection_t m_ewmh{};
    bool m_ewmhReady = false;
    bool m_wmPresent = false;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    Xcb::EventReader* m_events = nullptr;
    QHash<QByteArray, xcb_atom_t> m_atoms;
    bool m_grabbing = false;
    bool m_composite = false;
    quint32 m_lastActive = 0;
};

QUELLIX_EXPORT_END
