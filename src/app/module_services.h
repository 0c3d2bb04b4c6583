#pragma once

#include "kit/export.h"

#include "kit/module.h"
#include "kit/tile_kind.h"

QUELLIX_EXPORT_BEGIN

/// Everything the coordinator switches, as calls into the services: one
/// function per step, so that no step can be left out. The program's is
/// ProductModules (app/product_modules.h), reached through
/// Wiring::services(); tests record the calls. Main thread only.
class ModuleServices {
public:
    virtual ~ModuleServices() = default;

    /// The services of a module switched on, or off (also at termination).
    virtual void startModule(Module module) = 0;
    virtual void stopModule(Module module) = 0;
    /// The island's tile services, by the tile that needs them: started
    /// while the island and the tile are on, stopped otherwise.
    virtual void startTileService(TileKind tile) = 0;
    virtual void stopTileService(TileKind tile) = 0;

    /// The clipboard history and the calendar: started on every apply while
    /// a module or a tile needs them, stopped when not.
    virtual void startClipboard() = 0;
    virtual void stopClipboard() = 0;
    /// Closes the clipboard window when the history is no longer needed.
    virtual void closeClipboardWindow() = 0;
    virtual void startCalendar() = 0;
    virtual void stopCalendar() = 0;

    // Refreshed on every apply; each service decides from the settings.
    virtual void updateInputTools() = 0; ///< the event tap
    virtual void updateLinkCleaner() = 0;
    virtual void updateKeyMonitor() = 0; ///< only while keys is on
    virtual void relayoutDial() = 0;     ///< only while dial is on
    virtual void refreshHotKeys() = 0;

    // Each time the application becomes active, once onboarded.
    virtual void rearmSnippets() = 0;        ///< while snippets is on
    virtual void rearmVoice() = 0;           ///< while voice is on
    virtual void configureWindowTools() = 0; ///< the window tools decide whether they run

    // At termination, after the modules.
    virtual void stopInputTools() = 0;
    virtual void stopLinkCleaner() = 0;
    virtual void releaseKeepAwake() = 0;
    virtual void saveToday() = 0;

    // Start-up.
    virtual void wireCallbacks() = 0;
    virtual void wireHotKeys() = 0;
    virtual void applyTheme() = 0;
    virtual void showWelcome() = 0;
    virtual void checkForUpdate() = 0; ///< the automatic check, 12 s after start
    virtual void finishUpdate() = 0;   ///< a copy started by an update puts the old one in the trash
};

QUELLIX_EXPORT_END
