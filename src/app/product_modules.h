#pragma once

#include "kit/export.h"

#include "app/module_services.h"

QUELLIX_EXPORT_BEGIN

/// The coordinator's calls into the program's singletons. Every module and
/// every tile is answered, those without a service of their own explicitly.
/// Main thread only.
class ProductModules final : public ModuleServices {
public:
    void startModule(Module module) override;
    void stopModule(Module module) override;
    void startTileService(TileKind tile) override;
    void stopTileService(TileKind tile) override;

    void startClipboard() override;
    void stopClipboard() override;
    void closeClipboardWindow() override;
    void startCalendar() override;
    void stopCalendar() override;

    void updateInputTools() override;
    void updateLinkCleaner() override;
    void updateKeyMonitor() override;
    void relayoutDial() override;
    void refreshHotKeys() override;

    void rearmSnippets() override;
    void rearmVoice() override;
    void configureWindowTools() override;

    void stopInputTools() override;
    void stopLinkCleaner() override;
    void releaseKeepAwake() override;
    void saveToday() override;

    void wireCallbacks() override;
    void wireHotKeys() override;
    void applyTheme() override;
    void showWelcome() override;
    void checkForUpdate() override;
    void finishUpdate() override;
};

QUELLIX_EXPORT_END
