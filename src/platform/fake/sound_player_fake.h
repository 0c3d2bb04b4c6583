#pragma once

#include "kit/export.h"

#include "platform/sound_player.h"

QUELLIX_EXPORT_BEGIN

/// Keeps what would have sounded. Main thread only.
class FakeSoundPlayer final : public SoundPlayer {
public:
    struct Played {
        QList<float> samples;
        float volume = 0;
    };
    void prepare() override { ++prepared; open = true; }
    void play(const QList<float>& samples, float volume) override
    {
        open = true;
        played.append({samples, volume});
    }
    void stop() override { open = false; ++stopped; }

    QList<Played> played;
    int prepared = 0;
    int stopped = 0;
    bool open = false;
};

QUELLIX_EXPORT_END
