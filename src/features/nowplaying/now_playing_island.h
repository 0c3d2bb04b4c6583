#pragma once

#include "kit/export.h"

#include "features/island/island_parts.h"

QUELLIX_EXPORT_BEGIN

class NowPlaying;

/// The music that plays, for the closed wings: whether it plays, its cover
/// and the colour taken from it. The player watch outlives the part. Main
/// thread only.
class NowPlayingIsland final : public IslandMusic {
public:
    explicit NowPlayingIsland(IslandReach<NowPlaying> player);

    void watch(QObject* context, std::function<void()> changed) override;
    bool playing() const override;
    QImage cover() const override;
    QColor coverColor() const override;

private:
    IslandReach<NowPlaying> m_player;
};

QUELLIX_EXPORT_END
