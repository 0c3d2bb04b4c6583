#include "app/product_modules.h"

#include "app/windows.h"
#include "app/wiring.h"
#include "core/backup.h"
#include "core/hot_keys.h"
#include "core/prefs.h"
#include "features/appgrid/app_grid_controller.h"
#include "features/appupdate/app_updater.h"
#include "features/assistant/assistant.h"
#include "features/calendar/calendar_service.h"
#include "features/capture/screenshot_shelf.h"
#include "features/clipboard/clipboard_history.h"
#include "features/devbar/dev_status.h"
#include "features/downloads/downloads.h"
#include "features/input/auto_quit.h"
#include "features/input/cleaning_mode.h"
#include "features/input/input_tools.h"
#include "features/input/key_monitor.h"
#include "features/island/tiles/recent_apps.h"
#include "features/calendar/reminders_service.h"
#include "features/linara/window_manager.h"
#include "features/mixer/dial_controller.h"
#include "features/snippets/snippet_service.h"
#include "features/systemtools/extended_system_monitor.h"
#include "features/systemtools/keep_awake_rules_service.h"
#include "features/systemtools/quick_tools_controller.h"
#include "features/systemtools/system_controls.h"
#include "features/today/today_store.h"
#include "features/usage/service/usage_store.h"
#include "features/utilities/audio_devices.h"
#include "features/utilities/link_cleaner_service.h"
#include "features/utilities/scratchpad.h"
#include "features/voice/voice_controller.h"
#include "features/weather/weather_service.h"
#include "features/windowtools/window_tools.h"
#include "features/zeru/zeru_model.h"
#include "ui/theme_controller.h"

#include <optional>

ModuleServices& Wiring::services()
{
    static ProductModules modules;
    return modules;
}

void ProductModules::startModule(Module module)
{
    switch (module) {
    case Module::island: Wiring::startIslandModule(); break;
    case Module::agent: Wiring::startAgentModule(); break;
    case Module::assistant: break; // made when first asked
    case Module::screenshots: ScreenshotShelf::shared().start(); break;
    case Module::downloads: Downloads::clearLeftovers(); break;
    case Module::snippets: SnippetService::shared().start(); break;
    case Module::today: TodayStore::shared().start(); break;
    case Module::zeru: break; // waits for dropped files
    // Creating the window manager loads the saved layouts.
    case Module::linara: WindowManager::shared(); break;
    case Module::dial: DialController::shared().start(); break;
    case Module::voice: VoiceController::shared().start(); break;
    case Module::keys: KeyMonitor::shared().update(); break;
    // Opens on its shortcut, in a window made while the program idles.
    case Module::appGrid: AppGridController::shared().prepareWhenIdle(); break;
    case Module::devBar: DevStatus::shared().start(); break;
    // The history is shared with the island's tile: startClipboard().
    case Module::clipboard: break;
    // Refreshed on every apply: updateLinkCleaner(), updateInputTools().
    case Module::links:
    case Module::mouse:
    case Module::finder:
    case Module::quitProtection: break;
    case Module::autoQuit: AutoQuit::shared().start(); break;
    // The device store has no service of its own: switching the module on
    // reads the devices for its pane.
    case Module::audioDevices: AudioDevices::shared().refresh(); break;
    // Their panes and shortcuts work when asked; nothing runs meanwhile.
    case Module::ocr:
    case Module::scratchpad:
    case Module::processes:
    case Module::cleaner:
    case Module::uninstaller:
    case Module::homebrew:
    case Module::appUpdates:
    case Module::diskInstaller:
    case Module::cleaning: break;
    case Module::windowTools: WindowTools::shared().start(); break;
    case Module::systemMonitor: ExtendedSystemMonitor::shared().start(); break;
    case Module::keepAwakeRules: KeepAwakeRulesService::shared().start(); break;
    case Module::quickTools: QuickToolsController::shared().setEnabled(true); break;
    }
}

void ProductModules::stopModule(Module module)
{
    switch (module) {
    case Module::island: Wiring::stopIslandModule(); break;
    case Module::agent: Wiring::stopAgentModule(); break;
    case Module::assistant:
        Assistant::shared().newConversation();
        Assistant::shared().setVisible(false);
        break;
    case Module::screenshots: ScreenshotShelf::shared().stop(); break;
    case Module::downloads: Downloads::shared().cancelAll(); break;
    case Module::snippets: SnippetService::shared().stop(); break;
    case Module::today: TodayStore::shared().stop(); break;
    case Module::zeru: ZeruModel::shared().clear(); break;
    // The layouts stay loaded; nothing runs.
    case Module::linara: WindowManager::shared(); break;
    case Module::dial: DialController::shared().stop(); break;
    case Module::voice: VoiceController::shared().stop(); break;
    case Module::keys: KeyMonitor::shared().stop(); break;
    case Module::appGrid: AppGridController::shared().close(); break;
    case Module::devBar: DevStatus::shared().stop(); break;
    // The history stops in stopClipboard() once nothing needs it.
    case Module::clipboard: break;
    // Refreshed on every apply: updateLinkCleaner(), updateInputTools().
    case Module::links:
    case Module::mouse:
    case Module::finder:
    case Module::quitProtection: break;
    case Module::autoQuit: AutoQuit::shared().stop(); break;
    case Module::audioDevices: break; // nothing runs
    case Module::scratchpad:
        // After a restored backup the files on disk are the restored ones.
        if (!Backup::restoreCompleted())
            (void)Scratchpad::shared().save();
        Windows::close(Windows::Kind::scratchpad);
        break;
    // Their panes and shortcuts work when asked; nothing runs meanwhile.
    case Module::ocr:
    case Module::processes:
    case Module::cleaner:
    case Module::uninstaller:
    case Module::homebrew:
    case Module::appUpdates:
    case Module::diskInstaller: break;
    case Module::windowTools: WindowTools::shared().stop(); break;
    case Module::systemMonitor: ExtendedSystemMonitor::shared().stop(); break;
    case Module::keepAwakeRules: KeepAwakeRulesService::shared().stop(); break;
    case Module::quickTools:
        QuickToolsController::shared().setEnabled(false);
        QuickToolsController::shared().close();
        break;
    case Module::cleaning: CleaningMode::shared().stop(); break;
    }
}

namespace {

/// The service a tile starts and stops for itself.
struct TileService {
    void (*start)();
    void (*stop)();
};

template <typename Service>
TileService serviceOf()
{
    return {[] { Service::shared().start(); }, [] { Service::shared().stop(); }};
}

std::optional<TileService> ownService(TileKind tile)
{
    switch (tile) {
    case TileKind::weather: return serviceOf<WeatherService>();
    case TileKind::recentApps: return serviceOf<RecentApps>();
    case TileKind::usage: return serviceOf<UsageStore>();
    case TileKind::reminders: return serviceOf<RemindersService>();
    // These show what their module's services or the island already hold;
    // the clipboard and the next event share startClipboard() and
    // startCalendar() with their modules, and what plays follows the island
    // itself (its closed wings tell of it with or without the tile).
    case TileKind::nowPlaying:
    case TileKind::agent:
    case TileKind::nextEvent:
    case TileKind::clock:
    case TileKind::system:
    case TileKind::todo:
    case TileKind::timer:
    case TileKind::shelf:
    case TileKind::clipboard:
    case TileKind::controls:
    case TileKind::shortcuts:
    case TileKind::quickNote:
    case TileKind::converter:
    case TileKind::colorPicker:
    case TileKind::mirror:
    case TileKind::quitApps:
    case TileKind::meeting: return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

void ProductModules::startTileService(TileKind tile)
{
    if (const auto service = ownService(tile))
        service->start();
}

void ProductModules::stopTileService(TileKind tile)
{
    if (const auto service = ownService(tile))
        service->stop();
}

void ProductModules::startClipboard() { ClipboardHistory::shared().start(); }

void ProductModules::stopClipboard() { ClipboardHistory::shared().stop(); }

void ProductModules::closeClipboardWindow() { Windows::close(Windows::Kind::clipboard); }

void ProductModules::startCalendar() { CalendarService::shared().start(); }

void ProductModules::stopCalendar() { CalendarService::shared().stop(); }

void ProductModules::updateInputTools() { InputTools::shared().update(); }

void ProductModules::updateLinkCleaner() { LinkCleanerService::shared().update(); }

void ProductModules::updateKeyMonitor() { KeyMonitor::shared().update(); }

void ProductModules::relayoutDial() { DialController::shared().relayout(); }

void ProductModules::refreshHotKeys() { HotKeys::shared().refresh(); }

void ProductModules::rearmSnippets() { SnippetService::shared().start(); }

void ProductModules::rearmVoice() { VoiceController::shared().start(); }

void ProductModules::configureWindowTools()
{
    if (WindowTools::shared().active())
        WindowTools::shared().configure();
}

void ProductModules::stopInputTools() { InputTools::shared().stop(); }

void ProductModules::stopLinkCleaner() { LinkCleanerService::shared().stopTimer(); }

void ProductModules::releaseKeepAwake() { SystemControls::shared().setKeepAwake(false); }

void ProductModules::saveToday()
{
    // After a restored backup the files on disk are the restored ones; saving
    // the old in-memory state over them would undo the restore.
    if (!Backup::restoreCompleted())
        TodayStore::shared().saveNow();
}

void ProductModules::wireCallbacks() { Wiring::wireCallbacks(); }

void ProductModules::wireHotKeys() { Wiring::wireHotKeys(HotKeys::shared()); }

void ProductModules::applyTheme() { ThemeController().apply(Prefs::shared().theme(), false); }

void ProductModules::showWelcome() { Windows::show(Windows::Kind::welcome); }

void ProductModules::checkForUpdate() { AppUpdater::shared().check(true); }

void ProductModules::finishUpdate() { AppUpdater::shared().finishUpdate(); }
