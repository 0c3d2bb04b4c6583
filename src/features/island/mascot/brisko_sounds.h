#pragma once

#include "kit/export.h"

#include "features/island/mascot/rules/brisko_cry.h"

#include <QHash>
#include <QObject>

#include <memory>

QUELLIX_EXPORT_BEGIN

class Prefs;
class SoundPlayer;

/// Plays the mascot's cries. The samples are computed once; a cry cuts off
/// the one before. Unforced cries stay silent while the mascot or its
/// sounds are off. Main thread only.
class BriskoSounds final : public QObject {
    Q_OBJECT
public:
    static constexpr int sampleRate = 44100;
    static constexpr float volume = 0.55f;

    /// The program's player on the sound server.
    static BriskoSounds& shared();
    /// A player of one's own (tests hand in a fake); it is kept.
    BriskoSounds(std::unique_ptr<SoundPlayer> player, Prefs& prefs, QObject* parent = nullptr);
    ~BriskoSounds() override;

    /// Computes the cries and opens the stream; cheap once done.
    void prepare();
    /// Plays `cry` now unless it is not forced and the mascot or its sounds
    /// are switched off.
    void play(BriskoCry cry, bool force = false);
    /// Closes the stream; the next cry opens it again.
    void stop();

private:
    std::unique_ptr<SoundPlayer> m_player;
    Prefs& m_prefs;
    QHash<BriskoCry, QList<float>> m_buffers;
};

QUELLIX_EXPORT_END
