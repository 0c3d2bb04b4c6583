#pragma once

#include "kit/export.h"

#include <QString>

QUELLIX_EXPORT_BEGIN

/// Which route global shortcuts take in this session, and what the shortcuts
/// pane tells the user about it, per desktop. Pure functions of what the
/// session offers; current() reads the environment.
namespace HotKeySession {

enum class Desktop { gnome, kde, other };

/// The desktop named first in XDG_CURRENT_DESKTOP (a colon-separated list,
/// "ubuntu:GNOME", "KDE"); case does not matter.
Desktop desktop(const QString& currentDesktop);

struct Facts {
    Desktop desktop = Desktop::other;
    /// XDG_SESSION_TYPE=wayland or WAYLAND_DISPLAY set.
    bool wayland = false;
    /// An X server to talk to (DISPLAY set: Xorg or XWayland).
    bool display = false;
    /// The desktop portal answers for GlobalShortcuts.
    bool portal = false;
    /// GNOME's custom keybindings can be written here (its schema is installed).
    bool gnomeKeybindings = false;
};

/// The session as the environment describes it; portal and the GNOME schema
/// are left for the caller to fill.
Facts current();

/// True when the keys are grabbed on the X server ourselves.
bool grabsOnX11(const Facts& facts);

/// Why no shortcut can work here; empty when they can (X11 grabs or the portal).
QString notice(const Facts& facts);

/// How the shortcuts work here when the desktop carries them (the portal);
/// empty otherwise.
QString hint(const Facts& facts);

/// True when the shortcuts pane offers to enter the combinations as GNOME
/// custom keybindings (GNOME, no other route, schema present).
bool offersGnomeKeybindings(const Facts& facts);

} // namespace HotKeySession

QUELLIX_EXPORT_END
