// The panes of the settings window, one line per page. A feature that brings
// a pane adds its line here; its pane lives in the feature's folder and is
// built with (Prefs&, QWidget* parent = nullptr).

#include "settings/settings_panes.h"

#include "features/agent/agent_settings.h"
#include "features/appgrid/app_grid_settings.h"
#include "features/assistant/assistant_settings.h"
#include "features/calendar/calendar_choice.h"
#include "features/calendar/calendar_service.h"
#include "features/appupdate/about_settings.h"
#include "features/capture/screenshot_settings.h"
#include "features/clipboard/clipboard_settings.h"
#include "features/devbar/dev_bar_settings.h"
#include "features/downloads/download_settings.h"
#include "features/input/auto_quit_settings.h"
#include "features/input/cleaning_mode_settings.h"
#include "features/input/input_tools_settings.h"
#include "features/input/keys_settings.h"
#include "features/island/island_settings.h"
#include "features/island/mascot/brisko_settings.h"
#include "features/mixer/dial_settings.h"
#include "features/utilities/audio_device_settings.h"
#include "features/utilities/link_settings.h"
#include "features/utilities/ocr_settings.h"
#include "features/utilities/process_settings.h"
#include "features/utilities/scratchpad_settings.h"
#include "features/linara/linara_settings.h"
#include "features/maintenance/app_update_settings.h"
#include "features/maintenance/cleaner_settings.h"
#include "features/maintenance/disk_installer_settings.h"
#include "features/maintenance/homebrew_settings.h"
#include "features/maintenance/uninstaller_settings.h"
#include "features/notion/notion_settings.h"
#include "features/systemtools/quick_tools_settings.h"
#include "features/systemtools/focus_mode.h"
#include "features/systemtools/keep_awake_rules_settings.h"
#include "features/systemtools/system_monitor_settings.h"
#include "features/today/today_settings.h"
#include "features/zeru/zeru_settings.h"
#include "features/usage/agent_usage_extras_settings.h"
#include "features/usage/service/agent_usage_extras_preferences.h"
#include "features/usage/service/usage_store.h"
#include "features/windowtools/window_tools_settings.h"
#include "features/snippets/snippet_settings.h"
#include "features/meeting/meeting_settings.h"
#include "features/voice/voice_settings.h"
#include "features/weather/weather_service.h"
#include "features/weather/weather_settings.h"
#include "settings/appearance_settings.h"
#include "settings/feature_settings.h"
#include "settings/general_settings.h"
#include "settings/permission_settings.h"
#include "settings/shortcut_settings.h"

const QHash<SettingsPage, PaneFactory>& paneFactories()
{
    static const QHash<SettingsPage, PaneFactory> table{
        {SettingsPage::features, [](PaneContext& c) { return new FeatureSettings(c.prefs, c.shell); }},
        {SettingsPage::clipboard, [](PaneContext& c) { return new ClipboardSettings(c.prefs, [&shell = c.shell] { shell.openClipboardHistory(); }); }},
        {SettingsPage::appGrid, [](PaneContext& c) { return new AppGridSettings(c.prefs); }},
        {SettingsPage::devBar, [](PaneContext& c) { return new DevBarSettings(c.prefs); }},
        {SettingsPage::island, [](PaneContext& c) {
             return new IslandSettings(c.prefs, {new CalendarChoice(c.prefs, CalendarService::shared()),
                                                 WeatherSettings::makeSection(c.prefs, WeatherService::shared())});
         }},
        {SettingsPage::general, [](PaneContext& c) { return new GeneralSettings(c.prefs, c.shell); }},
        {SettingsPage::appearance, [](PaneContext& c) { return new AppearanceSettings(c.prefs); }},
        {SettingsPage::shortcuts, [](PaneContext& c) { return new ShortcutSettings(c.prefs); }},
        {SettingsPage::permissions, [](PaneContext& c) { return new PermissionSettings(c.prefs); }},
        {SettingsPage::agent, [](PaneContext& c) {
             return new AgentSettings(
                 c.prefs, new AgentUsageExtrasSettings(AgentUsageExtrasPreferences::shared(), UsageStore::shared()));
         }},
        {SettingsPage::dial, [](PaneContext& c) { return new DialSettings(c.prefs); }},
        {SettingsPage::audioDevices, [](PaneContext& c) { return new AudioDeviceSettings(c.prefs); }},
        {SettingsPage::linara, [](PaneContext& c) { return new LinaraSettings(c.prefs); }},
        {SettingsPage::windowTools, [](PaneContext& c) { return new WindowToolsSettings(c.prefs); }},
        {SettingsPage::today, [](PaneContext& c) { return new TodaySettings(c.prefs, FocusMode::shared()); }},
        {SettingsPage::zeru, [](PaneContext& c) { return new ZeruSettings(c.prefs); }},
        {SettingsPage::systemMonitor, [](PaneContext& c) { return new SystemMonitorSettings(c.prefs); }},
        {SettingsPage::notion, [](PaneContext& c) { return new NotionSettings(c.prefs); }},
        {SettingsPage::about, [](PaneContext& c) { return new AboutSettings(c.prefs); }},
        {SettingsPage::quickTools, [](PaneContext&) { return new QuickToolsSettings; }},
        {SettingsPage::cleaning, [](PaneContext& c) { return new CleaningModeSettings(c.prefs); }},
        {SettingsPage::autoQuit, [](PaneContext& c) { return new AutoQuitSettings(c.prefs); }},
        {SettingsPage::keys, [](PaneContext& c) { return new KeysSettings(c.prefs); }},
        {SettingsPage::mouse, [](PaneContext& c) { return new InputToolsSettings(c.prefs); }},
        {SettingsPage::finder, [](PaneContext& c) { return new InputToolsSettings(c.prefs, Module::finder); }},
        {SettingsPage::quitProtection, [](PaneContext& c) { return new InputToolsSettings(c.prefs, Module::quitProtection); }},
        {SettingsPage::keepAwakeRules, [](PaneContext& c) { return new KeepAwakeRulesSettings(c.prefs); }},
        {SettingsPage::screenshots, [](PaneContext& c) { return new ScreenshotSettings(c.prefs); }},
        {SettingsPage::processes, [](PaneContext& c) { return new ProcessSettings(c.prefs); }},
        {SettingsPage::links, [](PaneContext& c) { return new LinkSettings(c.prefs); }},
        {SettingsPage::scratchpad, [](PaneContext& c) { return new ScratchpadSettings(c.prefs, [&shell = c.shell] { shell.openScratchpad(); }); }},
        {SettingsPage::ocr, [](PaneContext& c) { return new OCRSettings(c.prefs); }},
        {SettingsPage::assistant, [](PaneContext& c) { return new AssistantSettings(c.prefs); }},
        {SettingsPage::snippets, [](PaneContext&) { return new SnippetSettings; }},
        {SettingsPage::voice, [](PaneContext&) { return new VoiceSettings; }},
        {SettingsPage::meeting, [](PaneContext& c) { return new MeetingSettings(c.prefs); }},
        {SettingsPage::downloads, [](PaneContext& c) { return new DownloadSettings(c.prefs); }},
        {SettingsPage::cleaner, [](PaneContext& c) { return new CleanerSettings(c.prefs); }},
        {SettingsPage::diskInstaller, [](PaneContext& c) { return new DiskInstallerSettings(c.prefs); }},
        {SettingsPage::appUpdates, [](PaneContext& c) { return new AppUpdateSettings(c.prefs); }},
        {SettingsPage::uninstaller, [](PaneContext& c) { return new UninstallerSettings(c.prefs); }},
        {SettingsPage::homebrew, [](PaneContext& c) { return new HomebrewSettings(c.prefs); }},
        {SettingsPage::brisko, [](PaneContext& c) { return new BriskoSettings(c.prefs); }},
    };
    return table;
}
