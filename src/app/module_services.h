#pragma once

#include "kit/export.h"

#include "kit/module.h"
#include "kit/tile_kind.h"

#include <QHash>

#include <functional>

QUELLIX_EXPORT_BEGIN

/// How one service is started and stopped. An empty function does nothing.
struct ServiceCalls {
    std::function<void()> start;
    std::function<void()> stop;
};

/// Everything the coordinator switches, as calls into the services. The
/// application's wiring fills it with the real singletons; tests fill it with
/// recorders. An empty entry does nothing. Main thread only.
struct ModuleServices {
    /// The services of each module (start when switched on, stop when off).
    QHash<Module, ServiceCalls> modules;
    /// The island's tile services, by the tile that needs them.
    QHash<TileKind, ServiceCalls> tiles;

    /// The clipboard history and the calendar: started on every apply while
    /// needed, stopped when not.
    ServiceCalls clipboard;
    ServiceCalls calendar;
    /// Closes the clipboard window when the history is no longer needed.
    std::function<void()> closeClipboardWindow;

    // Refreshed on every apply; each service decides from the settings.
    std::function<void()> updateInputTools;  ///< the event tap
    std::function<void()> updateLinkCleaner;
    std::function<void()> updateKeyMonitor;  ///< only while keys is on
    std::function<void()> relayoutDial;      ///< only while dial is on
    std::function<void()> refreshHotKeys;

    // Each time the application becomes active, once onboarded.
    std::function<void()> rearmSnippets;       ///< while snippets is on
    std::function<void()> rearmVoice;          ///< while voice is on
    std::function<void()> configureWindowTools; ///< the window tools decide whether they run

    // At termination, after the modules.
    std::function<void()> stopInputTools;
    std::function<void()> stopLinkCleaner;
    std::function<void()> releaseKeepAwake;
    std::function<void()> saveToday;

    // Start-up.
    std::function<void()> wireCallbacks;
    std::function<void()> wireHotKeys;
    std::function<void()> applyTheme;
    std::function<void()> showWelcome;
    std::function<void()> checkForUpdate; ///< the automatic check, 12 s after start
    std::function<void()> finishUpdate;   ///< a copy started by an update puts the old one in the trash
};

inline void callIfSet(const std::function<void()>& f)
{
    if (f)
        f();
}

QUELLIX_EXPORT_END
