#include "features/island/tiles/tile_factory.h"

#include "app/windows.h"
#include "core/prefs.h"
#include "features/capture/screen_recorder.h"
#include "features/clipboard/clipboard_history.h"
#include "features/nowplaying/now_playing.h"
#include "features/island/island_model.h"
#include "features/agent/agent_store.h"
#include "features/island/tiles/agent_tile.h"
#include "features/island/tiles/clipboard_tile.h"
#include "features/island/tiles/clock_tile.h"
#include "features/island/tiles/now_playing_tile.h"
#include "features/island/tiles/weather_tile.h"
#include "features/island/tiles/recent_apps.h"
#include "features/island/tiles/recent_apps_tile.h"
#include "features/island/tiles/mirror_camera.h"
#include "features/island/tiles/mirror_tile.h"
#include "features/island/tiles/reminders_service.h"
#include "features/island/tiles/reminders_tile.h"
#include "features/systemtools/system_controls.h"
#include "features/systemtools/system_stats.h"
#include "features/systemtools/views/controls_tile.h"
#include "features/systemtools/views/system_tile.h"
#include "features/weather/weather_service.h"
#include "features/usage/service/usage_store.h"
#include "features/usage/views/usage_tile.h"

#include "features/calendar/calendar_service.h"
#include "features/island/tiles/next_event_tile.h"
#include "features/island/island_controller.h"
#include "features/island/shelf_palette.h"
#include "features/island/tiles/color_picker_tile.h"
#include "features/island/tiles/color_samples.h"
#include "features/island/tiles/converter_tile.h"
#include "features/island/tiles/currency_rates.h"
#include "features/island/tiles/quick_note_tile.h"
#include "features/island/tiles/quit_apps_tile.h"
#include "features/island/tiles/shelf_tile.h"
#include "features/island/tiles/shortcut_runner.h"
#include "features/island/tiles/shortcuts_tile.h"
#include "features/island/tiles/timer_tile.h"
#include "features/island/tiles/todo_tile.h"
#include "features/meeting/meeting_service.h"
#include "features/meeting/meeting_tile.h"
#include "features/today/quick_timer.h"
#include "features/today/shelf.h"
#include "features/today/today_store.h"
#include "platform/desktop_entries.h"
#include "platform/file_manager.h"
#include "platform/window_system.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QWidget>

namespace {

/// A field in a tile asks for the keys: the island keeps them while open.
void islandKeyboard() { IslandController::shared().open(std::nullopt, false, true); }

/// One line per tile kind that the program builds.
TileFactory makeStandard()
{
    TileFactory f;
    f.add(TileKind::clipboard, [](QWidget* parent) {
        return new ClipboardTile(ClipboardHistory::shared(), IslandModel::shared(),
                                 [] { Windows::show(Windows::Kind::clipboard); }, parent);
    });
    f.add(TileKind::recentApps, [](QWidget* parent) { return new RecentAppsTile(RecentApps::shared(), parent); });
    f.add(TileKind::system, [](QWidget* parent) { return new SystemTile(SystemStats::shared(), parent); });
    f.add(TileKind::controls, [](QWidget* parent) {
        return new ControlsTile(SystemControls::shared(), &ScreenRecorder::shared(), parent);
    });
    f.add(TileKind::nowPlaying, [](QWidget* parent) { return new NowPlayingTile(NowPlaying::shared(), parent); });
    f.add(TileKind::clock, [](QWidget* parent) {
        return new ClockTile(Prefs::shared(), [] { return QDateTime::currentDateTime(); }, parent);
    });
    f.add(TileKind::weather, [](QWidget* parent) { return new WeatherTile(WeatherService::shared(), parent); });
    f.add(TileKind::usage, [](QWidget* parent) { return new UsageTile(UsageStore::shared(), parent); });
    f.add(TileKind::converter, [](QWidget* parent) {
        return new ConverterTile(CurrencyRates::shared(), Prefs::shared(), IslandModel::shared(),
                                 [] { return QDateTime::currentDateTime(); }, islandKeyboard, parent);
    });
    f.add(TileKind::colorPicker, [](QWidget* parent) {
        return new ColorPickerTile(ColorSamples::shared(), Prefs::shared(), parent);
    });
    f.add(TileKind::quitApps, [](QWidget* parent) {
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
    });
    f.add(TileKind::shortcuts, [](QWidget* parent) {
        return new ShortcutsTile(Prefs::shared(), [](const ShortcutButton& b) { ShortcutRunner::run(b); }, parent);
    });
    f.add(TileKind::quickNote, [](QWidget* parent) { return new QuickNoteTile(TodayStore::shared(), Prefs::shared(), islandKeyboard, parent); });
    f.add(TileKind::todo, [](QWidget* parent) { return new TodoTile(TodayStore::shared(), islandKeyboard, parent); });
    f.add(TileKind::timer, [](QWidget* parent) {
        return new TimerTile(QuickTimer::shared(), [] { return QDateTime::currentDateTime(); }, parent);
    });
    f.add(TileKind::shelf, [](QWidget* parent) {
        ShelfTile::Actions actions;
        actions.togglePalette = [] { ShelfPalette::shared().toggle(); };
        actions.showInFileManager = FileManager::showItems;
        actions.open = [](const QUrl& url) { QDesktopServices::openUrl(url); };
        actions.airDropReachable = Shelf::airDropReachable;
        actions.airDrop = Shelf::airDrop;
        return new ShelfTile(Shelf::shared(), IslandModel::shared(), std::move(actions), parent);
    });
    f.add(TileKind::reminders, [](QWidget* parent) {
        return new RemindersTile(RemindersService::shared(), [] { return QDateTime::currentDateTime(); }, parent);
    });
    f.add(TileKind::mirror, [](QWidget* parent) { return new MirrorTile(MirrorCamera::shared(), parent); });
    f.add(TileKind::meeting, [](QWidget* parent) {
        return new MeetingTile(MeetingService::shared(), FileManager::showItems, parent);
    });
    f.add(TileKind::agent, [](QWidget* parent) {
        return new AgentTile(AgentStore::shared(), [] { Windows::show(Windows::Kind::agent); }, parent);
    });
    f.add(TileKind::nextEvent, [](QWidget* parent) {
        return new NextEventTile(
            CalendarService::shared(), [](const QUrl& url) { QDesktopServices::openUrl(url); },
            [] { return QDateTime::currentDateTime(); }, parent);
    });
    return f;
}

} // namespace

const TileFactory& TileFactory::standard()
{
    static const TileFactory factory = makeStandard();
    return factory;
}

QWidget* TileFactory::view(TileKind kind, QWidget* parent) const
{
    const auto it = m_makers.constFind(kind);
    return it == m_makers.constEnd() ? nullptr : (*it)(parent);
}

TileList TileFactory::buildable(const TileList& kinds) const
{
    TileList out;
    for (TileKind kind : kinds) {
        if (builds(kind))
            out.append(kind);
    }
    return out;
}
