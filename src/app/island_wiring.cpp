#include "app/island_wiring.h"

#include "app/app_actions.h"
#include "app/windows.h"
#include "core/hot_keys.h"
#include "core/prefs.h"
#include "core/toasts.h"
#include "features/agent/agent_island.h"
#include "features/agent/agent_store.h"
#include "features/agent/views/agent_tile.h"
#include "features/assistant/assistant.h"
#include "features/assistant/assistant_island.h"
#include "features/assistant/spoken_question.h"
#include "features/calendar/calendar_island.h"
#include "features/zeru/zeru_island.h"
#include "features/zeru/zeru_model.h"
#include "features/calendar/calendar_service.h"
#include "features/calendar/reminders_service.h"
#include "features/calendar/views/next_event_tile.h"
#include "features/calendar/views/reminders_tile.h"
#include "features/capture/capture_island.h"
#include "features/capture/color_samples.h"
#include "features/capture/screen_capture.h"
#include "features/capture/screen_recorder.h"
#include "features/capture/screenshot_shelf.h"
#include "features/capture/views/color_picker_tile.h"
#include "features/clipboard/clipboard_history.h"
#include "features/clipboard/clipboard_island.h"
#include "features/clipboard/views/clipboard_tile.h"
#include "features/downloads/downloads.h"
#include "features/downloads/downloads_island.h"
#include "features/island/island_controller.h"
#include "features/island/island_model.h"
#include "features/island/mascot/brisko_sounds.h"
#include "features/island/mascot/brisko_voice.h"
#include "features/island/mascot/brisko_wake.h"
#include "features/island/mascot/mascot_setup.h"
#include "features/island/rules/brisko_lines.h"
#include "features/island/shelf_palette.h"
#include "features/island/tiles/clock_tile.h"
#include "features/island/tiles/converter_tile.h"
#include "features/island/tiles/currency_rates.h"
#include "features/island/tiles/mirror_camera.h"
#include "features/island/tiles/mirror_tile.h"
#include "features/island/tiles/quit_apps_tile.h"
#include "features/island/tiles/recent_apps.h"
#include "features/island/tiles/recent_apps_tile.h"
#include "features/island/tiles/shortcut_runner.h"
#include "features/island/tiles/shortcuts_tile.h"
#include "features/island/views/island_root_view.h"
#include "features/meeting/meeting_service.h"
#include "features/meeting/meeting_tile.h"
#include "features/nowplaying/now_playing.h"
#include "features/nowplaying/now_playing_island.h"
#include "features/nowplaying/views/now_playing_tile.h"
#include "features/systemtools/system_controls.h"
#include "features/systemtools/system_stats.h"
#include "features/systemtools/views/controls_tile.h"
#include "features/systemtools/views/system_tile.h"
#include "features/today/quick_timer.h"
#include "features/today/shelf.h"
#include "features/today/today_island.h"
#include "features/today/today_store.h"
#include "features/today/views/quick_note_tile.h"
#include "features/today/views/shelf_tile.h"
#include "features/today/views/timer_tile.h"
#include "features/today/views/todo_tile.h"
#include "features/usage/agent_liveness.h"
#include "features/usage/service/usage_store.h"
#include "features/usage/views/usage_tile.h"
#include "features/voice/voice_controller.h"
#include "features/weather/weather_service.h"
#include "features/weather/weather_settings.h"
#include "features/weather/views/weather_tile.h"
#include "kit/toast.h"
#include "platform/audio_capture.h"
#include "platform/camera_source.h"
#include "platform/desktop_entries.h"
#include "platform/desktop_open.h"
#include "platform/file_manager.h"
#include "platform/speech_recognizer.h"
#include "platform/window_system.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <utility>

namespace {

void openUrl(const QUrl& url)
{
    DesktopOpen::open(url);
}

QDateTime localNow()
{
    return QDateTime::currentDateTime();
}

/// A window asked for from the island: the island closes first, so that the
/// window does not open under its backdrop, dimmed until a click ends it.
void showFromIsland(Windows::Kind kind)
{
    IslandController::shared().close();
    Windows::show(kind);
}

void openSettingsFromIsland(std::optional<SettingsPage> page)
{
    IslandController::shared().close();
    AppActions::openSettings(page);
}

/// A setting asked for from the island: its page, scrolled to the field.
void openSettingFromIsland(SettingsPage page, const QString& field)
{
    IslandController::shared().close();
    AppActions::openSettings(page, field);
}

/// The settings window, and what opening and closing the island set off in
/// the features around it.
class ProductShell final : public IslandShell {
public:
    void openSettings(std::optional<SettingsPage> page) override { openSettingsFromIsland(page); }

    void opened() override
    {
        // Live values only while someone can see them; old readings are
        // brought up to date.
        SystemStats& stats = SystemStats::shared();
        stats.setLive(stats.slowRunning());
        WeatherService::shared().setShown(true);
        UsageStore::shared().setShown(true);
    }

    void closed() override
    {
        SystemStats::shared().setLive(false);
        WeatherService::shared().setShown(false);
        UsageStore::shared().setShown(false);
        if (MirrorCamera* camera = MirrorCamera::sharedIfMade())
            camera->stopIfUnused();
    }

    void stopped() override
    {
        SystemStats::shared().setLive(false);
        WeatherService::shared().setShown(false);
        UsageStore::shared().setShown(false);
        if (MirrorCamera* camera = MirrorCamera::sharedIfMade())
            camera->stop();
    }
};

/// A spoken question of the assistant card or the wake phrase, or a chord
/// of the voice controller, listening. Neither is made for the island's
/// first picture: one not made yet does not listen, and the watchers
/// follow both from follow() on.
class ProductVoice final : public IslandVoice {
public:
    void watch(QObject* context, std::function<void()> changed) override
    {
        m_waiting.watch(SpokenQuestion::sharedIfMade() && VoiceController::sharedIfMade(), context, std::move(changed));
    }
    bool listening() const override
    {
        const SpokenQuestion* question = SpokenQuestion::sharedIfMade();
        const VoiceController* chords = VoiceController::sharedIfMade();
        return (question && question->listening()) || (chords && chords->listening().has_value());
    }
    double level() const override
    {
        if (const SpokenQuestion* question = SpokenQuestion::sharedIfMade(); question && question->listening())
            return question->level();
        const VoiceController* chords = VoiceController::sharedIfMade();
        return chords ? chords->level() : 0.0;
    }

    /// Makes both if nobody has yet; the watchers that waited hear of them
    /// from now on (and once at once).
    void follow()
    {
        m_waiting.follow();
    }

private:
    static void connectTo(QObject* context, const std::function<void()>& changed)
    {
        QObject::connect(&SpokenQuestion::shared(), &SpokenQuestion::listeningChanged, context, changed);
        QObject::connect(&VoiceController::shared(), &VoiceController::listeningChanged, context, changed);
    }

    IslandLateWatchers m_waiting{connectTo};
};

/// The agent monitor's sessions as the usage tile asks for them.
class AgentStoreLiveness final : public AgentLiveness {
public:
    explicit AgentStoreLiveness(AgentStore& store) : m_store(store)
    {
        connect(&store, &AgentStore::sessionsChanged, this, &AgentLiveness::changed);
    }

    std::optional<bool> claudeWorking() const override
    {
        const AgentSessions& sessions = m_store.sessions();
        if (sessions.isEmpty())
            return std::nullopt;
        return std::any_of(sessions.cbegin(), sessions.cend(),
                           [](const AgentSession& s) { return s.status == AgentStatus::working; });
    }

private:
    AgentStore& m_store;
};

AgentLiveness& agentLiveness()
{
    static AgentStoreLiveness* liveness = new AgentStoreLiveness(AgentStore::shared());
    return *liveness;
}

/// Every tile of the program, each on the shared objects it shows.
class ProductTiles final : public TileFactory {
public:
    bool builds(TileKind) const override { return true; }

    QWidget* view(TileKind kind, QWidget* parent) const override
    {
        switch (kind) {
        case TileKind::clipboard:
            return new ClipboardTile(ClipboardHistory::shared(), IslandModel::shared(),
                                     [] { showFromIsland(Windows::Kind::clipboard); }, parent);
        case TileKind::recentApps: return new RecentAppsTile(RecentApps::shared(), parent);
        case TileKind::system: return new SystemTile(SystemStats::shared(), parent);
        case TileKind::controls: return new ControlsTile(SystemControls::shared(), &ScreenRecorder::shared(), parent);
        case TileKind::nowPlaying: return new NowPlayingTile(NowPlaying::shared(), parent);
        case TileKind::clock: return new ClockTile(Prefs::shared(), localNow, parent);
        case TileKind::weather:
            return new WeatherTile(
                WeatherService::shared(),
                [] { openSettingFromIsland(SettingsPage::island, QLatin1String(WeatherSettings::cityField)); }, parent);
        case TileKind::usage: return new UsageTile(UsageStore::shared(), agentLiveness(), parent);
        case TileKind::converter:
            return new ConverterTile(CurrencyRates::shared(), Prefs::shared(), IslandModel::shared(), localNow, parent);
        case TileKind::colorPicker: return new ColorPickerTile(ColorSamples::shared(), Prefs::shared(), parent);
        case TileKind::quitApps: return quitApps(parent);
        case TileKind::shortcuts:
            return new ShortcutsTile(Prefs::shared(), [](const ShortcutButton& b) { ShortcutRunner::run(b); }, parent);
        case TileKind::quickNote: return new QuickNoteTile(TodayStore::shared(), Prefs::shared(), parent);
        case TileKind::todo: return new TodoTile(TodayStore::shared(), parent);
        case TileKind::timer: return new TimerTile(QuickTimer::shared(), localNow, parent);
        case TileKind::shelf: return shelf(parent);
        case TileKind::reminders: return new RemindersTile(RemindersService::shared(), localNow, parent);
        case TileKind::mirror: return new MirrorTile(MirrorCamera::shared(), parent);
        case TileKind::meeting: return new MeetingTile(MeetingService::shared(), FileManager::showItems, parent);
        case TileKind::agent:
            return new AgentTile(AgentStore::shared(), [] { showFromIsland(Windows::Kind::agent); }, parent);
        case TileKind::nextEvent: return new NextEventTile(CalendarService::shared(), openUrl, localNow, parent);
        }
        return nullptr;
    }

private:
    static QWidget* quitApps(QWidget* parent)
    {
        const auto frontmost = [] {
            // The last application in front that is not this program.
            const QList<RecentApp>& recent = RecentApps::shared().apps();
            if (RecentApps::shared().running() && !recent.isEmpty())
                return recent.first().pid;
            WindowSystem& windows = WindowSystem::shared();
            const auto active = windows.client(windows.activeWindow());
            return active && active->pid != QCoreApplication::applicationPid() ? active->pid : qint64(0);
        };
        return new QuitAppsTile(WindowSystem::shared(), DesktopEntries::shared(), frontmost, QuitAppsTile::askForceQuit,
                                parent);
    }

    static QWidget* shelf(QWidget* parent)
    {
        ShelfTile::Actions actions;
        actions.togglePalette = [] { ShelfPalette::shared().toggle(); };
        actions.showInFileManager = FileManager::showItems;
        actions.open = openUrl;
        actions.airDropReachable = Shelf::airDropReachable;
        actions.airDrop = Shelf::airDrop;
        return new ShelfTile(Shelf::shared(), IslandModel::shared(), std::move(actions), parent);
    }
};

/// "Hey Brisko" opens the island and hands the microphone to a spoken
/// question; the mascot cries and says "Ja?".
class ProductWakeReaction final : public BriskoWake::Reaction {
public:
    void openIsland() override
    {
        IslandController::shared().open(std::nullopt, true, false);
        Toasts::show(Toast(QStringLiteral("ear"), QStringLiteral("Brisko hört zu (Beta)"), false), 4);
    }
    void playTap() override { BriskoSounds::shared().play(BriskoCry::tap); }
    void sayYes() override { BriskoVoice::shared().say(QStringLiteral("Ja?")); }
    bool beginQuestion() override
    {
        return Prefs::shared().modules().contains(Module::assistant) && SpokenQuestion::shared().begin();
    }
};

/// A waiting request opens the island on the page it shows, sticky and with
/// the keyboard; it is let go once nothing waits and the island is idle.
/// The mascot reads the request out and tells of a finished turn; the usage
/// figures follow the agent's turns rather than their own timer alone.
class ProductAgentReactions final : public AgentStore::Reactions {
public:
    void attention() override { IslandController::shared().open(std::nullopt, true, true); }
    void pendingEmpty() override { IslandController::shared().releaseStickyIfIdle(); }
    void speak(const QString& text) override { BriskoVoice::shared().say(text); }
    void turnDone(const QString& project) override { BriskoVoice::shared().say(BriskoLines::agentDone(project)); }
    void tokensWritten() override { UsageStore::shared().rescan(); }
};

/// The agent page's link to the agent window, or to the agent's settings
/// where no such window is built.
void openAgentPanel()
{
    if (Windows::hasContent(Windows::Kind::agent))
        showFromIsland(Windows::Kind::agent);
    else
        openSettingsFromIsland(SettingsPage::agent);
}

ProductVoice& voicePart()
{
    static ProductVoice part;
    return part;
}

AssistantIsland& assistantPart()
{
    static AssistantIsland part(&Assistant::shared, &Assistant::sharedIfMade, &SpokenQuestion::shared,
                                &VoiceController::shared);
    return part;
}

DownloadsIsland& downloadsPart()
{
    static DownloadsIsland part(&Downloads::shared, &Downloads::sharedIfMade, &Prefs::shared);
    return part;
}

} // namespace

void IslandWiring::followLateParts()
{
    voicePart().follow();
    assistantPart().follow();
    downloadsPart().follow();
}

IslandParts& IslandWiring::parts()
{
    // Each part reaches its feature's object only when it is asked, so
    // making the parts makes no feature object.
    static ProductShell shell;
    static AgentIsland agent(&AgentStore::shared, openAgentPanel);
    static TodayReminders reminders(&TodayStore::shared);
    static ScreenshotIsland screenshot(&ScreenshotShelf::shared);
    AssistantIsland& assistant = assistantPart();
    static ZeruIsland conversion(&ZeruModel::shared);
    static NowPlayingIsland music(&NowPlaying::shared);
    static CalendarIsland meetings(&CalendarService::shared);
    ProductVoice& voice = voicePart();
    static TodayCountdowns countdowns(&TodayStore::shared, &QuickTimer::shared);
    DownloadsIsland& downloads = downloadsPart();
    static TodayShelf shelf(&Shelf::shared, openUrl, FileManager::showItems);
    static ClipboardIsland clipboard(&ClipboardHistory::shared, [] { showFromIsland(Windows::Kind::clipboard); });
    static CaptureIsland capture(&ScreenCapture::shared, &ScreenRecorder::shared, &HotKeys::shared);
    static TodayPage today(&TodayStore::shared, &CalendarService::shared, openUrl);
    static ProductTiles tiles;
    static MascotSetup mascot(shell, []() -> MascotWake& { return BriskoWake::shared(); });
    static IslandParts parts{shell,      agent,     reminders, screenshot, assistant, conversion,
                             music,      meetings,  voice,     countdowns, downloads, shelf,
                             clipboard,  capture,   today,     tiles,      mascot};
    return parts;
}

IslandRoot* IslandWiring::makeRoot()
{
    IslandController& island = IslandController::shared();
    auto* root = new IslandRoot(island.parts(), island, IslandModel::shared(), Prefs::shared());
    // The outline follows the wing predicates, which change with the
    // island's geometry and state.
    QObject::connect(&island.machine(), &IslandMachine::geometryChanged, root, &IslandRoot::refresh);
    // A countdown that starts or ends moves the closed island's hit area.
    island.parts().countdowns.watch(root, [&island] { island.machine().updateMouseThrough(); });
    return root;
}

// ---- the island's shared objects, made on the program's parts ----------------------

AgentStore& AgentStore::shared()
{
    static ProductAgentReactions reactions;
    static auto* store = new AgentStore(reactions);
    return *store;
}

IslandController& IslandController::shared()
{
    static auto* controller = new IslandController(IslandWiring::parts());
    return *controller;
}

ShelfPalette& ShelfPalette::shared()
{
    static auto* palette = new ShelfPalette(IslandWiring::parts().shelf);
    return *palette;
}

namespace {
MirrorCamera* madeCamera = nullptr;
} // namespace

MirrorCamera& MirrorCamera::shared()
{
    static auto* camera = madeCamera = new MirrorCamera(CameraSource::create(), Prefs::shared(), [] {
        return Windows::isOpen(Windows::Kind::camera) || IslandModel::shared().isOpen();
    });
    return *camera;
}

MirrorCamera* MirrorCamera::sharedIfMade()
{
    return madeCamera;
}

BriskoWake& BriskoWake::shared()
{
    static ProductWakeReaction reaction;
    static auto* instance = new BriskoWake(
        reaction,
        [] {
            const Prefs& prefs = Prefs::shared();
            return prefs.onboarded() && prefs.mascot() && prefs.mascotHeyBrisko()
                   && prefs.modules().contains(Module::island);
        },
        [] { return AudioCapture::create(AudioCapture::Source::microphone); },
        [] { return SpeechRecognizer::create(); },
        [] {
            static QElapsedTimer clock = [] {
                QElapsedTimer t;
                t.start();
                return t;
            }();
            return clock.elapsed();
        });
    static const bool watching = [] {
        // Switching the phrase, the mascot or the modules starts or stops it.
        Prefs& prefs = Prefs::shared();
        for (auto signal : {&Prefs::onboardedChanged, &Prefs::mascotChanged, &Prefs::mascotHeyBriskoChanged,
                            &Prefs::modulesChanged})
            QObject::connect(&prefs, signal, instance, &BriskoWake::update, Qt::QueuedConnection);
        return true;
    }();
    Q_UNUSED(watching)
    return *instance;
}
