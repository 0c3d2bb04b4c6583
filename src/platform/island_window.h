#pragma once

#include "kit/export.h"

#include <QRect>
#include <QRegion>

#include <memory>

QUELLIX_EXPORT_BEGIN

class QWindow;

/// Window-system services for the island's panels: a panel floats above
/// everything on every workspace, stays out of task bars and pagers, takes no
/// focus unless asked, and takes the pointer only inside its input region.
/// Main thread only.
class IslandWindowSystem {
public:
    virtual ~IslandWindowSystem() = default;

    /// The backend for this session: X11 when the session is X11, else one
    /// that leaves window placement and input to the compositor.
    static std::unique_ptr<IslandWindowSystem> create();

    /// False where the island cannot see the pointer outside its own windows
    /// (Wayland): it then opens on click and hot key only.
    virtual bool full() const = 0;
    /// Marks a window as an island panel: above, sticky, no task-bar or pager
    /// entry, no focus. Call after the window is created and again once it is
    /// shown; only a call before it is first shown lets the panel go past a
    /// window manager that would neither place it nor keep it above.
    virtual void makePanel(QWindow* window) = 0;
    /// The part of the window (window coordinates, device-independent pixels)
    /// that takes the pointer; the rest passes clicks to the windows below.
    /// An empty region passes everything through.
    virtual void setInputRegion(QWindow* window, const QRegion& region) = 0;
    /// A compositing manager runs: translucent windows blend with what lies
    /// below. Without one, transparent pixels would show as black.
    virtual bool compositing() const = 0;
    /// The part of the window that is drawn at all; only takes effect
    /// without a compositing manager, where it clips the window's shape.
    virtual void setVisibleRegion(QWindow* window, const QRegion& region) = 0;
    /// Gives the panel the keyboard without raising the application, and
    /// takes it back, returning focus to the window that had it.
    virtual void giveKeyboard(QWindow* window) = 0;
    virtual void resignKeyboard(QWindow* window) = 0;
    /// The panel has the keyboard.
    virtual bool hasKeyboard(QWindow* window) const = 0;
    /// A drop from another program is read only by a window that has the
    /// keyboard (an X window under a Wayland compositor): the island holds
    /// the keyboard then while files are dragged over it.
    virtual bool dropsNeedKeyboard() const = 0;
    /// Keeps `upper` drawn above `lower`, a panel that was just shown. A window
    /// manager restacks on request; a compositor that draws the panels in the
    /// order they were mapped (XWayland under weston and sway) ignores any
    /// restacking, so there `upper` is mapped anew.
    virtual void keepAbove(QWindow* upper, QWindow* lower) = 0;
    /// The part of `screen` (device-independent pixels) where the panels are
    /// seen: all of it, except under a compositor that draws its own panel
    /// above them (weston's); there the part it leaves the windows.
    virtual QRect unobscured(const QRect& screen) const { return screen; }
};

QUELLIX_EXPORT_END
