#include "features/nowplaying/now_playing_island.h"

#include "features/nowplaying/now_playing.h"

NowPlayingIsland::NowPlayingIsland(IslandReach<NowPlaying> player) : m_player(player) {}

void NowPlayingIsland::watch(QObject* context, std::function<void()> changed)
{
    QObject::connect(&m_player(), &NowPlaying::isPlayingChanged, context, changed);
    QObject::connect(&m_player(), &NowPlaying::coverChanged, context, changed);
}

bool NowPlayingIsland::playing() const
{
    return m_player().isPlaying();
}

QImage NowPlayingIsland::cover() const
{
    return m_player().cover();
}

QColor NowPlayingIsland::coverColor() const
{
    return m_player().coverColor().value_or(QColor());
}
