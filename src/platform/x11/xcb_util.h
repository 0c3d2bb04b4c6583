#pragma once

#include "kit/export.h"

#include <QObject>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstdint>
#include <functional>
#include <initializer_list>

class QSocketNotifier;

QUELLIX_EXPORT_BEGIN

/// Small pieces every X11 backend shares. Main thread.
namespace Xcb {

/// Owns one xcb reply (or nothing) and frees it.
template <class T>
struct Reply {
    T* p;
    explicit Reply(T* r) : p(r) {}
    ~Reply() { std::free(p); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

/// The session runs on X11 and Qt talks to it (the xcb platform).
bool isX11Session();
/// A Wayland session, even when Qt talks to its X server (XWayland): X
/// grabs and raw events there reach X clients only.
bool isWaylandSession();
/// A connection of our own, so events we ask for never reach Qt's queue;
/// nullptr when the server cannot be reached.
xcb_connection_t* ownConnection();
/// The first screen's root window.
xcb_window_t rootOf(xcb_connection_t* c);
/// The atom of the name, asked of the server once per connection (from
/// any thread); XCB_ATOM_NONE when the server gave no answer.
xcb_atom_t atom(xcb_connection_t* c, const char* name);
/// Asks for all the names' atoms at once, one round trip for all, so that
/// `atom` later answers them without asking.
void internAtoms(xcb_connection_t* c, std::initializer_list<const char*> names);
/// A 32-bit client message to the window manager about `window`, sent to the
/// root as EWMH asks.
void sendToRoot(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                std::initializer_list<uint32_t> data);

/// Hands the events of a connection of our own to `read` as they come, on
/// the main thread. Watching the socket alone misses some: while one of our
/// requests waits for its reply, xcb reads the events that came before it off
/// the socket into its own queue, and the socket then has nothing more to
/// tell. Those wait until the next event arrives, which may be never (the
/// pointer that moved once and then rested). So the queue is looked at again
/// each time before the event loop goes to sleep.
class EventReader final : public QObject {
public:
    /// `read` takes what waits by calling next() until it gives nothing.
    EventReader(xcb_connection_t* c, std::function<void()> read, QObject* parent);
    ~EventReader() override;
    void setEnabled(bool enabled);
    /// The next event waiting, for the caller to free; nullptr when none.
    xcb_generic_event_t* next();

private:
    void readQueued();
    xcb_connection_t* m_c;
    std::function<void()> m_read;
    QSocketNotifier* m_notifier;
    xcb_generic_event_t* m_held = nullptr;
};

} // namespace Xcb

QUELLIX_EXPORT_END
