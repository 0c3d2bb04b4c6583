#pragma once

#include "kit/export.h"

// Every setting of Prefs, declared once: type, property name, capitalised
// name (for setX/updateX), settings key, the codec that reads and writes it,
// its value when the key is absent or unreadable, and what a backup import
// may do with it (a KeyRestore). Prefs builds its properties, signals, load,
// writes and key list from this table; nothing else lists the settings.
//
// The restore class is part of each declaration so that no setting exists
// without one: a backup is someone's file, and the import takes only what a
// class here allows, matched exactly (see Backup).

#include "core/xdg_mime_defaults.h"
#include "kit/island_navigation.h"
#include "kit/app_theme.h"
#include "kit/audio_format.h"
#include "kit/color_hex.h"
#include "kit/focus_rules.h"
#include "kit/input_rules.h"
#include "kit/key_sound_profile.h"
#include "kit/mixer_memory.h"
#include "kit/module.h"
#include "kit/shortcut_button.h"
#include "kit/tile_kind.h"
#include "kit/video_quality.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

QUELLIX_EXPORT_BEGIN

using OptionalText = std::optional<QString>;
using OptionalDate = std::optional<QDateTime>;
using StringSet = QSet<QString>;
using ShortcutButtons = QList<ShortcutButton>;
using CopyFormat = ColorHex::CopyFormat;

/// What a backup import does with a setting.
enum class KeyRestore {
    /// The user's own choice: taken from the archive.
    fromBackup,
    /// A folder the program writes files into: taken only when the archive's
    /// folder, links resolved, is one where no file can start a program.
    writtenFolder,
    /// A folder the program reads: taken only when it exists here.
    readFolder,
    /// A picture the program hands to the desktop: taken only when it is a
    /// file here outside the hidden and private folders.
    pictureFile,
    /// Belongs to this computer's installation: never exported, never
    /// imported, not mentioned.
    thisComputer,
    /// Decides which code runs or where data goes: never taken from an
    /// archive; the import says so when the archive's value differs.
    never,
};

/// The type a setting is stored in: what a backup import takes for it (a
/// value of another type is refused, as the stores would read it as absent).
enum class StoredType {
    flag,
    /// A whole number.
    integer,
    /// Any number, stored as floating point.
    number,
    text,
    /// A list of strings.
    strings,
    /// Bytes (a record stored as compact JSON among them).
    data,
    date,
    /// A map of values.
    dict,
};

// X(Type, name, Name, "key", Codec, default, KeyRestore); the stored type is
// the codec's (Codec::stored).
#define QUELLIX_PREFS(X) \
    /* Modules and first run */ \
    X(ModuleSet, modules, Modules, "modules", PrefsCodec::ModuleSetCodec, Module::defaultsOn(), fromBackup) \
    X(ModuleSet, setupSelection, SetupSelection, "setup.selection", PrefsCodec::ModuleSetCodec, Module::defaultsOn(), thisComputer) \
    X(int, setupStep, SetupStep, "setup.step", PrefsCodec::Step, 0, thisComputer) \
    X(bool, onboarded, Onboarded, "onboarded", PrefsCodec::FlagOff, false, thisComputer) \
    /* Island and tiles */ \
    X(TileList, tileOrder, TileOrder, "tiles.order", PrefsCodec::TileOrderCodec, TileKind::defaultOrder(), fromBackup) \
    X(TileSet, tilesOn, TilesOn, "tiles.on", PrefsCodec::TileSetCodec, TileKind::defaultOn(), fromBackup) \
    X(TileSet, wideTiles, WideTiles, "tiles.wide", PrefsCodec::TileSetCodec, TileSet(), fromBackup) \
    X(IslandNavigation, islandNavigation, IslandNavigation, "island.navigation", PrefsCodec::Structured<IslandNavigation>, IslandNavigation(), fromBackup) \
    X(bool, openOnHover, OpenOnHover, "island.hover", PrefsCodec::Flag, true, fromBackup) \
    X(bool, showMeetingCountdown, ShowMeetingCountdown, "island.meeting", PrefsCodec::Flag, true, fromBackup) \
    X(bool, dimAround, DimAround, "island.dimAround", PrefsCodec::Flag, true, fromBackup) \
    X(bool, islandKeepNotices, IslandKeepNotices, "island.keepNotices", PrefsCodec::FlagOff, false, fromBackup) \
    X(bool, equalizerMoves, EqualizerMoves, "island.equalizer", PrefsCodec::Flag, true, fromBackup) \
    X(bool, healthNotes, HealthNotes, "island.health", PrefsCodec::Flag, true, fromBackup) \
    X(StringSet, selectedCalendarIDs, SelectedCalendarIDs, "island.calendars", PrefsCodec::StringSetCodec, StringSet(), fromBackup) \
    X(bool, clockAnalog, ClockAnalog, "island.clockAnalog", PrefsCodec::FlagOff, false, fromBackup) \
    X(QString, noteDraft, NoteDraft, "island.noteDraft", PrefsCodec::Text, QString(), fromBackup) \
    X(QString, converterDraft, ConverterDraft, "island.converterDraft", PrefsCodec::Text, QString(), fromBackup) \
    X(QString, cameraDevice, CameraDevice, "island.cameraDevice", PrefsCodec::Text, QString(), thisComputer) \
    X(ShortcutButtons, shortcutButtons, ShortcutButtons, "tiles.shortcuts", PrefsCodec::Structured<ShortcutButtons>, ShortcutButtons(), fromBackup) \
    X(CopyFormat, colorCopyFormat, ColorCopyFormat, "colors.format", PrefsCodec::Choice<CopyFormat>, CopyFormat::hex, fromBackup) \
    X(QString, weatherCity, WeatherCity, "weather.city", PrefsCodec::Text, QString(), fromBackup) \
    X(bool, lyricsEnabled, LyricsEnabled, "music.lyrics", PrefsCodec::Flag, false, fromBackup) \
    /* Mascot */ \
    X(bool, mascot, Mascot, "island.mascot", PrefsCodec::Flag, true, fromBackup) \
    X(bool, mascotSpeaks, MascotSpeaks, "island.mascotSpeaks", PrefsCodec::FlagOff, false, fromBackup) \
    X(bool, mascotPlaySounds, MascotPlaySounds, "island.mascotSounds", PrefsCodec::Flag, true, fromBackup) \
    X(bool, mascotHeyBrisko, MascotHeyBrisko, "island.heyBrisko", PrefsCodec::FlagOff, false, fromBackup) \
    X(double, mascotX, MascotX, "island.mascotX", PrefsCodec::Number, -24.0, fromBackup) \
    X(double, mascotY, MascotY, "island.mascotY", PrefsCodec::Number, 30.0, fromBackup) \
    /* Clipboard and links */ \
    X(double, clipboardClearAfter, ClipboardClearAfter, "clipboard.clearAfter", PrefsCodec::NumberZero, 0.0, fromBackup) \
    X(bool, clipboardClearOnSleep, ClipboardClearOnSleep, "clipboard.clearSleep", PrefsCodec::FlagOff, false, fromBackup) \
    X(bool, clipboardDirectPaste, ClipboardDirectPaste, "clipboard.directPaste", PrefsCodec::FlagOff, false, fromBackup) \
    X(bool, autoCleanLinks, AutoCleanLinks, "links.auto", PrefsCodec::FlagOff, false, fromBackup) \
    /* Input and keys */ \
    X(InputRules, inputRules, InputRules, "input.rules", PrefsCodec::Structured<InputRules>, InputRules(), fromBackup) \
    X(StringSet, autoQuitApps, AutoQuitApps, "apps.autoQuit", PrefsCodec::StringSetCodec, StringSet(), fromBackup) \
    X(bool, keySounds, KeySounds, "keys.sounds", PrefsCodec::FlagOff, false, fromBackup) \
    X(KeySoundProfile, keySoundProfile, KeySoundProfile, "keys.profile", PrefsCodec::Choice<KeySoundProfile>, KeySoundProfile::click, fromBackup) \
    X(double, keySoundVolume, KeySoundVolume, "keys.volume", PrefsCodec::Number, 0.5, fromBackup) \
    X(bool, showKeys, ShowKeys, "keys.show", PrefsCodec::FlagOff, false, fromBackup) \
    X(bool, showAllKeys, ShowAllKeys, "keys.showAll", PrefsCodec::FlagOff, false, fromBackup) \
    /* Appearance */ \
    X(AppTheme, theme, Theme, "appearance.theme", PrefsCodec::Choice<AppTheme>, AppTheme::system, fromBackup) \
    X(bool, themeSwitchesMac, ThemeSwitchesMac, "appearance.mac", PrefsCodec::FlagOff, false, fromBackup) \
    X(OptionalText, nightWallpaper, NightWallpaper, "appearance.wallNight", PrefsCodec::OptText, OptionalText(), pictureFile) \
    X(OptionalText, paperWallpaper, PaperWallpaper, "appearance.wallPaper", PrefsCodec::OptText, OptionalText(), pictureFile) \
    /* Assistant, voice and meetings */ \
    X(bool, conversationMode, ConversationMode, "assistant.conversation", PrefsCodec::Flag, true, fromBackup) \
    X(OptionalText, speechVoiceID, SpeechVoiceID, "assistant.voice", PrefsCodec::OptText, OptionalText(), fromBackup) \
    X(double, speechRate, SpeechRate, "assistant.rate", PrefsCodec::Number, 0.5, fromBackup) \
    X(bool, assistantSpeaks, AssistantSpeaks, "assistant.speaks", PrefsCodec::Flag, true, fromBackup) \
    X(bool, assistantCleansDictation, AssistantCleansDictation, "assistant.cleanDictation", PrefsCodec::Flag, true, fromBackup) \
    X(QString, assistantEndpoint, AssistantEndpoint, "assistant.endpoint", PrefsCodec::Text, QStringLiteral("http://127.0.0.1:11434/v1"), never) \
    X(QString, assistantModel, AssistantModel, "assistant.model", PrefsCodec::Text, QString(), fromBackup) \
    X(QString, voiceEngine, VoiceEngine, "voice.engine", PrefsCodec::Text, QStringLiteral("ws://127.0.0.1:2700"), never) \
    X(bool, meetingToNotes, MeetingToNotes, "meeting.notes", PrefsCodec::Flag, false, fromBackup) \
    /* Coding agent and developer bar */ \
    X(bool, agentSound, AgentSound, "agent.sound", PrefsCodec::Flag, true, fromBackup) \
    X(QString, agentSoundName, AgentSoundName, "agent.soundName", PrefsCodec::Text, QStringLiteral("Glass"), fromBackup) \
    X(OptionalText, devProject, DevProject, "dev.project", PrefsCodec::OptText, OptionalText(), readFolder) \
    /* Windows, dial, mixer, capture and focus */ \
    X(double, rowGap, RowGap, "linara.gap", PrefsCodec::Number, 8.0, fromBackup) \
    X(QStringList, rowExcluded, RowExcluded, "linara.excluded", PrefsCodec::LateStringListCodec, XdgMimeDefaults::fileManagerList(), fromBackup) \
    X(bool, dialLeftEdge, DialLeftEdge, "dial.left", PrefsCodec::Flag, true, fromBackup) \
    X(MixerMemory, mixerMemory, MixerMemory, "mixer.memory", PrefsCodec::Structured<MixerMemory>, MixerMemory(), fromBackup) \
    X(bool, recordZoomCursor, RecordZoomCursor, "capture.zoomCursor", PrefsCodec::FlagOff, false, fromBackup) \
    X(FocusRules, focusRules, FocusRules, "focus.rules", PrefsCodec::Structured<FocusRules>, FocusRules(), fromBackup) \
    /* Downloads and updates */ \
    X(QString, downloadFolder, DownloadFolder, "downloads.folder", PrefsCodec::Text, QString(), writtenFolder) \
    X(AudioFormat, downloadAudio, DownloadAudio, "downloads.audio", PrefsCodec::Choice<AudioFormat>, AudioFormat::m4a, fromBackup) \
    X(VideoQuality, downloadQuality, DownloadQuality, "downloads.quality", PrefsCodec::Choice<VideoQuality>, VideoQuality::standard, fromBackup) \
    X(bool, appAutoUpdate, AppAutoUpdate, "app.autoUpdate", PrefsCodec::FlagOff, false, never) \
    X(OptionalDate, appUpdateLastCheck, AppUpdateLastCheck, "app.updateLastCheck", PrefsCodec::Date, OptionalDate(), fromBackup) \
    /* Notion */ \
    X(QString, notionAPIBase, NotionAPIBase, "notion.apiBase", PrefsCodec::Text, QStringLiteral("https://api.notion.com"), never) \
    X(QString, appUpdateFeed, AppUpdateFeed, "app.updateFeed", PrefsCodec::Text, QStringLiteral("https://api.github.com/repos/Tarnwick/Quellix/releases/latest"), never) \
    X(QString, appUpdateKey, AppUpdateKey, "app.updateKey", PrefsCodec::Text, QStringLiteral("RWTRtRyP0J+qnMGTvzIy4+sS99HazShZ4j4ndQPXFrJ3GnT+bk1m9geA"), never)

// The one-time migrations' flags, read and written only by the load: they
// travel with the settings they describe. X("key", KeyRestore)
#define QUELLIX_PREFS_MIGRATION_FLAGS(X) \
    X("modules.assistantMigrated", fromBackup) X("modules.screenshotsMigrated", fromBackup) \
    X("modules.downloadsMigrated", fromBackup) X("tiles.added33Migrated", fromBackup) \
    X("tiles.added35Migrated", fromBackup) X("tiles.added38Migrated", fromBackup)

/// The name of every setting other stores keep in the settings domain, once:
/// each store takes its keys from here, and the table below classifies them.
namespace SettingsKey {
inline constexpr char islandStyle[] = "island.style";
inline constexpr char appearanceAccent[] = "appearance.accent";
inline constexpr char appearanceAccentCustom[] = "appearance.accentCustom";
inline constexpr char colorsRecent[] = "colors.recent";
inline constexpr char hotkeys[] = "hotkeys";
inline constexpr char captureTracksSystemAudio[] = "capture.tracks.systemAudio";
inline constexpr char captureTracksMicrophone[] = "capture.tracks.microphone";
inline constexpr char captureTracksCursor[] = "capture.tracks.cursor";
inline constexpr char usageCopilot[] = "usage.copilot";
inline constexpr char usageCodexHomes[] = "usage.codexHomes";
inline constexpr char windowToolsGreenButton[] = "windowTools.greenButton";
inline constexpr char windowToolsFixedSpaces[] = "windowTools.fixedSpaces";
inline constexpr char windowToolsSwitcher[] = "windowTools.switcher";
inline constexpr char windowToolsDockPreview[] = "windowTools.dockPreview";
inline constexpr char windowToolsPreviewImages[] = "windowTools.previewImages";
inline constexpr char windowToolsDockClick[] = "windowTools.dockClick";
inline constexpr char windowToolsFocusMouse[] = "windowTools.focusMouse";
inline constexpr char windowToolsEdgeSnap[] = "windowTools.edgeSnap";
inline constexpr char windowToolsModifierDrag[] = "windowTools.modifierDrag";
inline constexpr char windowToolsExcluded[] = "windowTools.excluded";
inline constexpr char windowToolsHoverDelay[] = "windowTools.hoverDelay";
inline constexpr char systemtoolsCpu[] = "systemtools.cpu";
inline constexpr char systemtoolsMemory[] = "systemtools.memory";
inline constexpr char systemtoolsDisk[] = "systemtools.disk";
inline constexpr char systemtoolsNetwork[] = "systemtools.network";
inline constexpr char systemtoolsDevices[] = "systemtools.devices";
inline constexpr char systemtoolsPower[] = "systemtools.power";
inline constexpr char systemtoolsNotify[] = "systemtools.notify";
inline constexpr char systemtoolsAlertCPU[] = "systemtools.alertCPU";
inline constexpr char systemtoolsAlertMemory[] = "systemtools.alertMemory";
inline constexpr char systemtoolsAlertDisk[] = "systemtools.alertDisk";
inline constexpr char systemtoolsAlertBattery[] = "systemtools.alertBattery";
inline constexpr char systemtoolsAwakePower[] = "systemtools.awakePower";
inline constexpr char systemtoolsAwakeDisplay[] = "systemtools.awakeDisplay";
inline constexpr char systemtoolsAwakeDisplaySleep[] = "systemtools.awakeDisplaySleep";
inline constexpr char systemtoolsAwakeApps[] = "systemtools.awakeApps";
inline constexpr char launchAtLoginConfigured[] = "launchAtLogin.configured";
inline constexpr char windowsAgentFrame[] = "windows.agent.frame";
inline constexpr char windowsSettingsFrame[] = "windows.settings.frame";
inline constexpr char mouseAccelerationBackup[] = "mouse.accelerationBackup";
inline constexpr char mouseAccelerationHadValue[] = "mouse.accelerationHadValue";
inline constexpr char windowToolsSpacesBackup[] = "windowTools.spacesBackup";
inline constexpr char windowToolsSpacesHadValue[] = "windowTools.spacesHadValue";
inline constexpr char windowToolsSpacesValue[] = "windowTools.spacesValue";
inline constexpr char ratesEur[] = "rates.eur";
inline constexpr char ratesDay[] = "rates.day";
inline constexpr char ratesFetched[] = "rates.fetched";
inline constexpr char notionTasksPrefix[] = "notion.tasks.";
inline constexpr char notionEventsPrefix[] = "notion.events.";
} // namespace SettingsKey

// Settings other stores keep in the same settings domain. A key the domain
// holds that is in none of these lists is never taken from an archive.
// X(SettingsKey::name, StoredType, KeyRestore)
#define QUELLIX_SHARED_DOMAIN_KEYS(X) \
    /* Look of the island and the program */ \
    X(SettingsKey::islandStyle, text, fromBackup) X(SettingsKey::appearanceAccent, text, fromBackup) X(SettingsKey::appearanceAccentCustom, integer, fromBackup) \
    X(SettingsKey::colorsRecent, strings, fromBackup) X(SettingsKey::hotkeys, data, fromBackup) \
    /* The multi-track recorder's tracks */ \
    X(SettingsKey::captureTracksSystemAudio, flag, fromBackup) X(SettingsKey::captureTracksMicrophone, flag, fromBackup) \
    X(SettingsKey::captureTracksCursor, flag, fromBackup) \
    /* Usage: Copilot's session events, extra Codex data folders (read only) */ \
    X(SettingsKey::usageCopilot, flag, fromBackup) X(SettingsKey::usageCodexHomes, data, fromBackup) \
    /* Window tools */ \
    X(SettingsKey::windowToolsGreenButton, flag, fromBackup) X(SettingsKey::windowToolsFixedSpaces, flag, fromBackup) \
    X(SettingsKey::windowToolsSwitcher, flag, fromBackup) X(SettingsKey::windowToolsDockPreview, flag, fromBackup) \
    X(SettingsKey::windowToolsPreviewImages, flag, fromBackup) X(SettingsKey::windowToolsDockClick, text, fromBackup) \
    X(SettingsKey::windowToolsFocusMouse, flag, fromBackup) X(SettingsKey::windowToolsEdgeSnap, flag, fromBackup) \
    X(SettingsKey::windowToolsModifierDrag, flag, fromBackup) X(SettingsKey::windowToolsExcluded, text, fromBackup) \
    X(SettingsKey::windowToolsHoverDelay, number, fromBackup) \
    /* System monitor */ \
    X(SettingsKey::systemtoolsCpu, flag, fromBackup) X(SettingsKey::systemtoolsMemory, flag, fromBackup) X(SettingsKey::systemtoolsDisk, flag, fromBackup) \
    X(SettingsKey::systemtoolsNetwork, flag, fromBackup) X(SettingsKey::systemtoolsDevices, flag, fromBackup) X(SettingsKey::systemtoolsPower, flag, fromBackup) \
    X(SettingsKey::systemtoolsNotify, flag, fromBackup) X(SettingsKey::systemtoolsAlertCPU, flag, fromBackup) \
    X(SettingsKey::systemtoolsAlertMemory, flag, fromBackup) X(SettingsKey::systemtoolsAlertDisk, flag, fromBackup) \
    X(SettingsKey::systemtoolsAlertBattery, flag, fromBackup) X(SettingsKey::systemtoolsAwakePower, flag, fromBackup) \
    X(SettingsKey::systemtoolsAwakeDisplay, flag, fromBackup) X(SettingsKey::systemtoolsAwakeDisplaySleep, flag, fromBackup) \
    X(SettingsKey::systemtoolsAwakeApps, strings, fromBackup) \
    /* This computer's: its login start (the desktop's autostart entry keeps it; the key is one an archive \
       made elsewhere may carry, and skipped), window places, what was handed back to the desktop, caches */ \
    X(SettingsKey::launchAtLoginConfigured, flag, thisComputer) X(SettingsKey::windowsAgentFrame, data, thisComputer) \
    X(SettingsKey::windowsSettingsFrame, data, thisComputer) X(SettingsKey::mouseAccelerationBackup, dict, thisComputer) \
    X(SettingsKey::mouseAccelerationHadValue, flag, thisComputer) X(SettingsKey::windowToolsSpacesBackup, flag, thisComputer) \
    X(SettingsKey::windowToolsSpacesHadValue, flag, thisComputer) X(SettingsKey::windowToolsSpacesValue, flag, thisComputer) \
    X(SettingsKey::ratesEur, dict, thisComputer) X(SettingsKey::ratesDay, text, thisComputer) X(SettingsKey::ratesFetched, date, thisComputer)

// Settings other stores keep once per account: the prefix, followed by the
// account's name (one word of ASCII letters and digits).
// X(SettingsKey::namePrefix, StoredType, KeyRestore)
#define QUELLIX_SHARED_DOMAIN_PREFIXES(X) \
    /* The Notion databases chosen for tasks and for events */ \
    X(SettingsKey::notionTasksPrefix, text, fromBackup) X(SettingsKey::notionEventsPrefix, text, fromBackup)

QUELLIX_EXPORT_END
