#pragma once

#include "kit/export.h"

// Every setting of Prefs, declared once: type, property name, capitalised
// name (for setX/updateX), settings key, the codec that reads and writes it,
// and its value when the key is absent or unreadable. Prefs builds its
// properties, signals, load, writes and key list from this table; nothing
// else lists the settings.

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

// X(Type, name, Name, "key", Codec, default)
#define QUELLIX_PREFS(X) \
    /* Modules and first run */ \
    X(ModuleSet, modules, Modules, "modules", PrefsCodec::ModuleSetCodec, Module::defaultsOn()) \
    X(ModuleSet, setupSelection, SetupSelection, "setup.selection", PrefsCodec::ModuleSetCodec, Module::defaultsOn()) \
    X(int, setupStep, SetupStep, "setup.step", PrefsCodec::Step, 0) \
    X(bool, onboarded, Onboarded, "onboarded", PrefsCodec::FlagOff, false) \
    /* Island and tiles */ \
    X(TileList, tileOrder, TileOrder, "tiles.order", PrefsCodec::TileOrderCodec, TileKind::defaultOrder()) \
    X(TileSet, tilesOn, TilesOn, "tiles.on", PrefsCodec::TileSetCodec, TileKind::defaultOn()) \
    X(TileSet, wideTiles, WideTiles, "tiles.wide", PrefsCodec::TileSetCodec, TileSet()) \
    X(IslandNavigation, islandNavigation, IslandNavigation, "island.navigation", PrefsCodec::Structured<IslandNavigation>, IslandNavigation()) \
    X(bool, openOnHover, OpenOnHover, "island.hover", PrefsCodec::Flag, true) \
    X(bool, showMeetingCountdown, ShowMeetingCountdown, "island.meeting", PrefsCodec::Flag, true) \
    X(bool, dimAround, DimAround, "island.dimAround", PrefsCodec::Flag, true) \
    X(bool, islandKeepNotices, IslandKeepNotices, "island.keepNotices", PrefsCodec::FlagOff, false) \
    X(bool, equalizerMoves, EqualizerMoves, "island.equalizer", PrefsCodec::Flag, true) \
    X(bool, healthNotes, HealthNotes, "island.health", PrefsCodec::Flag, true) \
    X(StringSet, selectedCalendarIDs, SelectedCalendarIDs, "island.calendars", PrefsCodec::StringSetCodec, StringSet()) \
    X(bool, clockAnalog, ClockAnalog, "island.clockAnalog", PrefsCodec::FlagOff, false) \
    X(QString, noteDraft, NoteDraft, "island.noteDraft", PrefsCodec::Text, QString()) \
    X(QString, converterDraft, ConverterDraft, "island.converterDraft", PrefsCodec::Text, QString()) \
    X(QString, cameraDevice, CameraDevice, "island.cameraDevice", PrefsCodec::Text, QString()) \
    X(ShortcutButtons, shortcutButtons, ShortcutButtons, "tiles.shortcuts", PrefsCodec::Structured<ShortcutButtons>, ShortcutButtons()) \
    X(CopyFormat, colorCopyFormat, ColorCopyFormat, "colors.format", PrefsCodec::Choice<CopyFormat>, CopyFormat::hex) \
    X(QString, weatherCity, WeatherCity, "weather.city", PrefsCodec::Text, QString()) \
    X(bool, lyricsEnabled, LyricsEnabled, "music.lyrics", PrefsCodec::Flag, false) \
    /* Mascot */ \
    X(bool, mascot, Mascot, "island.mascot", PrefsCodec::Flag, true) \
    X(bool, mascotSpeaks, MascotSpeaks, "island.mascotSpeaks", PrefsCodec::FlagOff, false) \
    X(bool, mascotPlaySounds, MascotPlaySounds, "island.mascotSounds", PrefsCodec::Flag, true) \
    X(bool, mascotHeyBrisko, MascotHeyBrisko, "island.heyBrisko", PrefsCodec::FlagOff, false) \
    X(double, mascotX, MascotX, "island.mascotX", PrefsCodec::Number, -24.0) \
    X(double, mascotY, MascotY, "island.mascotY", PrefsCodec::Number, 30.0) \
    /* Clipboard and links */ \
    X(double, clipboardClearAfter, ClipboardClearAfter, "clipboard.clearAfter", PrefsCodec::NumberZero, 0.0) \
    X(bool, clipboardClearOnSleep, ClipboardClearOnSleep, "clipboard.clearSleep", PrefsCodec::FlagOff, false) \
    X(bool, clipboardDirectPaste, ClipboardDirectPaste, "clipboard.directPaste", PrefsCodec::FlagOff, false) \
    X(bool, autoCleanLinks, AutoCleanLinks, "links.auto", PrefsCodec::FlagOff, false) \
    /* Input and keys */ \
    X(InputRules, inputRules, InputRules, "input.rules", PrefsCodec::Structured<InputRules>, InputRules()) \
    X(StringSet, autoQuitApps, AutoQuitApps, "apps.autoQuit", PrefsCodec::StringSetCodec, StringSet()) \
    X(bool, keySounds, KeySounds, "keys.sounds", PrefsCodec::FlagOff, false) \
    X(KeySoundProfile, keySoundProfile, KeySoundProfile, "keys.profile", PrefsCodec::Choice<KeySoundProfile>, KeySoundProfile::click) \
    X(double, keySoundVolume, KeySoundVolume, "keys.volume", PrefsCodec::Number, 0.5) \
    X(bool, showKeys, ShowKeys, "keys.show", PrefsCodec::FlagOff, false) \
    X(bool, showAllKeys, ShowAllKeys, "keys.showAll", PrefsCodec::FlagOff, false) \
    /* Appearance */ \
    X(AppTheme, theme, Theme, "appearance.theme", PrefsCodec::Choice<AppTheme>, AppTheme::system) \
    X(bool, themeSwitchesMac, ThemeSwitchesMac, "appearance.mac", PrefsCodec::FlagOff, false) \
    X(OptionalText, nightWallpaper, NightWallpaper, "appearance.wallNight", PrefsCodec::OptText, OptionalText()) \
    X(OptionalText, paperWallpaper, PaperWallpaper, "appearance.wallPaper", PrefsCodec::OptText, OptionalText()) \
    /* Assistant, voice and meetings */ \
    X(bool, conversationMode, ConversationMode, "assistant.conversation", PrefsCodec::Flag, true) \
    X(OptionalText, speechVoiceID, SpeechVoiceID, "assistant.voice", PrefsCodec::OptText, OptionalText()) \
    X(double, speechRate, SpeechRate, "assistant.rate", PrefsCodec::Number, 0.5) \
    X(bool, assistantSpeaks, AssistantSpeaks, "assistant.speaks", PrefsCodec::Flag, true) \
    X(bool, assistantCleansDictation, AssistantCleansDictation, "assistant.cleanDictation", PrefsCodec::Flag, true) \
    X(QString, assistantEndpoint, AssistantEndpoint, "assistant.endpoint", PrefsCodec::Text, QStringLiteral("http://127.0.0.1:11434/v1")) \
    X(QString, assistantModel, AssistantModel, "assistant.model", PrefsCodec::Text, QString()) \
    X(QString, voiceEngine, VoiceEngine, "voice.engine", PrefsCodec::Text, QStringLiteral("ws://127.0.0.1:2700")) \
    X(bool, meetingToNotes, MeetingToNotes, "meeting.notes", PrefsCodec::Flag, false) \
    /* Coding agent and developer bar */ \
    X(bool, agentSound, AgentSound, "agent.sound", PrefsCodec::Flag, true) \
    X(QString, agentSoundName, AgentSoundName, "agent.soundName", PrefsCodec::Text, QStringLiteral("Glass")) \
    X(OptionalText, devProject, DevProject, "dev.project", PrefsCodec::OptText, OptionalText()) \
    /* Windows, dial, mixer, capture and focus */ \
    X(double, rowGap, RowGap, "linara.gap", PrefsCodec::Number, 8.0) \
    X(QStringList, rowExcluded, RowExcluded, "linara.excluded", PrefsCodec::StringListCodec, XdgMimeDefaults::fileManagerList()) \
    X(bool, dialLeftEdge, DialLeftEdge, "dial.left", PrefsCodec::Flag, true) \
    X(MixerMemory, mixerMemory, MixerMemory, "mixer.memory", PrefsCodec::Structured<MixerMemory>, MixerMemory()) \
    X(bool, recordZoomCursor, RecordZoomCursor, "capture.zoomCursor", PrefsCodec::FlagOff, false) \
    X(FocusRules, focusRules, FocusRules, "focus.rules", PrefsCodec::Structured<FocusRules>, FocusRules()) \
    /* Downloads and updates */ \
    X(QString, downloadFolder, DownloadFolder, "downloads.folder", PrefsCodec::Text, QString()) \
    X(AudioFormat, downloadAudio, DownloadAudio, "downloads.audio", PrefsCodec::Choice<AudioFormat>, AudioFormat::m4a) \
    X(VideoQuality, downloadQuality, DownloadQuality, "downloads.quality", PrefsCodec::Choice<VideoQuality>, VideoQuality::standard) \
    X(bool, appAutoUpdate, AppAutoUpdate, "app.autoUpdate", PrefsCodec::FlagOff, false) \
    X(OptionalDate, appUpdateLastCheck, AppUpdateLastCheck, "app.updateLastCheck", PrefsCodec::Date, OptionalDate()) \
    /* Notion */ \
    X(QString, notionAPIBase, NotionAPIBase, "notion.apiBase", PrefsCodec::Text, QStringLiteral("https://api.notion.com")) \
    X(QString, appUpdateFeed, AppUpdateFeed, "app.updateFeed", PrefsCodec::Text, QStringLiteral("https://api.github.com/repos/Tarnwick/Quellix/releases/latest")) \
    X(QString, appUpdateKey, AppUpdateKey, "app.updateKey", PrefsCodec::Text, QStringLiteral("RWTRtRyP0J+qnMGTvzIy4+sS99HazShZ4j4ndQPXFrJ3GnT+bk1m9geA"))

// The one-time migrations' flags, read and written only by the load.
#define QUELLIX_PREFS_MIGRATION_FLAGS(X) \
    X("modules.assistantMigrated") X("modules.screenshotsMigrated") X("modules.downloadsMigrated") \
    X("tiles.added33Migrated") X("tiles.added35Migrated") X("tiles.added38Migrated")

QUELLIX_EXPORT_END
