#pragma once

#include "kit/export.h"

#include <cstdint>

#include <xcb/xcb.h>

QUELLIX_EXPORT_BEGIN

// What the Wayland keys module (libquellix_waylandkeys.so) hands the platform
// library: a surface of the program's own on the compositor's own protocol,
// for a panel that runs on XWayland and must take the keyboard there. The
// module maps libwayland-client only when a panel first asks for the keys.
// Both sides are built together, so the layout only has to agree within one
// build.

/// The modifiers held with a key, as the compositor's keymap has them.
enum WaylandKeyModifier : std::uint32_t {
    waylandShift = 1,
    waylandControl = 2,
    waylandAlt = 4,
    waylandMeta = 8,
};

/// One key of the compositor's keyboard, translated by its keymap (and the
/// locale's compose sequences: a dead key brings nothing, the key after it
/// the composed character).
struct WaylandKeyEvent {
    bool pressed = false;
    /// The key repeats while it is held (letters do, modifiers do not).
    bool repeats = false;
    std::uint32_t keysym = 0;
    /// The X key code (the kernel's code plus 8).
    std::uint32_t code = 0;
    std::uint32_t modifiers = 0;
    std::uint32_t time = 0;
    /// The text the key types, UTF-8, empty for none.
    char text[32] = {};
};

/// Where the surface reports to; called from WaylandKeyboardSurface::dispatch
/// only.
class WaylandKeyboardSink {
public:
    /// The compositor gave the surface the keyboard, or took it away.
    virtual void keyboardEntered(bool entered) = 0;
    virtual void keyArrived(const WaylandKeyEvent& key) = 0;
    /// The compositor's key repeat: keys a second, and the wait before the
    /// first repeat in milliseconds (a rate of 0: no repeat).
    virtual void repeatChanged(int rate, int delay) = 0;

protected:
    ~WaylandKeyboardSink() = default;
};

/// A one-pixel, fully transparent toplevel window that lets every click
/// through; the compositor hands it the keyboard when it is shown and gives
/// the keyboard back at once when it is hidden. One thread (the caller's).
class WaylandKeyboardSurface {
public:
    virtual ~WaylandKeyboardSurface() = default;
    /// The connection's socket: dispatch() once it is readable.
    virtual int fd() const = 0;
    /// Reads what the compositor sent and reports it; false once the
    /// connection is gone.
    virtual bool dispatch() = 0;
    virtual void show() = 0;
    /// Unmaps the window first and then destroys it: the compositor plays no
    /// close animation for a window without content, during which it would
    /// hand the keys to nobody.
    virtual void hide() = 0;
    virtual bool hasKeyboard() const = 0;
};

/// A key the X server delivered, to be typed again through the compositor.
struct WaylandTypedKey {
    bool pressed = false;
    /// The X key code (the kernel's code plus 8).
    std::uint32_t code = 0;
    std::uint32_t time = 0;
};

/// What a virtual keyboard could do.
enum class WaylandTypeResult {
    typed,
    /// The compositor offers no virtual keyboard.
    noVirtualKeyboard,
    /// No compositor answers, or the X server's keymap could not be read.
    failed,
};

/// A virtual keyboard of the program's own on the compositor that
/// WAYLAND_DISPLAY names, on a connection of its own. One thread.
class WaylandVirtualKeyboard {
public:
    virtual ~WaylandVirtualKeyboard() = default;
    /// Takes the keymap and locks the X server has for its keyboard on `x`
    /// now (XWayland's mirror the compositor's) and hands the compositor
    /// the keymap, ahead of the keys. Blocks for a few round trips.
    virtual WaylandTypeResult prepare(xcb_connection_t* x) = 0;
    /// Types `keys` in their order with the keymap prepare() took, and
    /// releases every key still down at the end. They reach whichever window
    /// the compositor gives the keys now.
    virtual bool type(const WaylandTypedKey* keys, int count) = 0;
};

struct WaylandKeysApi {
    int version;
    /// Connects to the compositor that WAYLAND_DISPLAY names; nullptr where
    /// none answers or it lacks a seat with a keyboard, shared memory or
    /// xdg-shell. `sink` outlives the surface.
    WaylandKeyboardSurface* (*connect)(WaylandKeyboardSink* sink, const char* title);
    /// A virtual keyboard, not connected before its first prepare().
    WaylandVirtualKeyboard* (*virtualKeyboard)();
};

inline constexpr int waylandKeysModuleVersion = 2;
inline constexpr const char* waylandKeysModuleEntry = "quellix_waylandkeys_module";

QUELLIX_EXPORT_END
