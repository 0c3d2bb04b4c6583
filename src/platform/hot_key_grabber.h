#pragma once

#include "kit/export.h"

#include "core/hot_keys.h"

#include <memory>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// The desktop side of the global shortcuts: registers combinations for the
/// whole session and reports their presses through onPressed. Main thread
/// only; the object must outlive every HotKeys that uses it.
class HotKeyGrabber : public HotKeyRegistrar {
public:
    /// The backend for this session: X11 key grabs when the session is X11
    /// and its server answers; otherwise one that refuses every combination
    /// and names the reason (Wayland, no display).
    static std::unique_ptr<HotKeyGrabber> create();

    /// The stored key code for a key of this desktop (a key event's native
    /// scan code on X11); nothing for keys the table does not know.
    static std::optional<quint32> keyCodeForNative(quint32 nativeKeyCode);
    /// The desktop key for a stored key code; nothing when there is none.
    static std::optional<quint32> nativeKeyCode(quint32 keyCode);
    /// The key's symbol name on the US layout ("i", "Return", "Left"), as
    /// desktops that take shortcuts by name read it; nothing when there is none.
    static std::optional<QString> usKeyName(quint32 keyCode);
    /// The key's character on the US layout ("i", "1"); nothing when it gives none.
    static std::optional<QString> usKeyText(quint32 keyCode);
};

QUELLIX_EXPORT_END
