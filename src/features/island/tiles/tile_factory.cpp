#include "features/island/tiles/tile_factory.h"

#include "app/windows.h"
#include "core/prefs.h"
#include "features/capture/screen_recorder.h"
#include "features/clipboard/clipboard_history.h"
#include "features/nowplaying/now_playing.h"
#include "features/island/island_model.h"
#include "features/island/tiles/clipboard_tile.h"
#include "features/island/tiles/clock_tile.h"
#include "features/island/tiles/now_playing_tile.h"
#include "features/island/tiles/weather_tile.h"
#include "features/island/tiles/recent_apps.h"
#include "features/island/tiles/recent_apps_tile.h"
#include "features/systemtools/system_controls.h"
#include "features/systemtools/system_stats.h"
#include "features/systemtools/views/controls_tile.h"
#include "features/systemtools/views/system_tile.h"
#include "features/weather/weather_service.h"
#include "features/usage/service/usage_store.h"
#include "features/usage/views/usage_tile.h"

#include "features/calendar/calendar_service.h"
#include "features/island/tiles/next_event_tile.h"

#include <QDesktopServices>
#include <QWidget>

namespace {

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
