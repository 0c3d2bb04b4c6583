#pragma once

#include "kit/export.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstdint>
#include <initializer_list>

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
/// A 32-bit client message to the window manager about `window`, sent to the
/// root as EWMH asks.
void sendToRoot(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                std::initializer_list<uint32_t> data);

} // namespace Xcb

QUELLIX_EXPORT_END
