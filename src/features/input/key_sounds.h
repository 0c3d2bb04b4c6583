#pragma once

#include "kit/key_sound_profile.h"

#include <QObject>

#include <memory>
#include <optional>

class KeySoundStream;

/// The typing sounds: the five key-down sounds and the release of one
/// profile, made once per preparation and played through the sound
/// server's stream. The recorded profiles sound like the click. Main thread.
class KeySounds final : public QObject {
    Q_OBJECT
public:
    explicit KeySounds(QObject* parent = nullptr);
    ~KeySounds() override;

    /// Makes the profile's sounds and opens the stream; nothing when that
    /// profile is already prepared and playing.
    void prepare(KeySoundProfile profile);
    /// Closes the stream and forgets the profile.
    void stop();
    std::optional<KeySoundProfile> profile() const { return m_profile; }
    /// The sound of a key going down or up, at `volume` (the release at half).
    void play(bool down, quint32 keyCode, double volume);
    bool isPlaying() const;

private:
    std::unique_ptr<KeySoundStream> m_stream;
    std::optional<KeySoundProfile> m_profile;
};
