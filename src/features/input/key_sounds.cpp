#include "features/input/key_sounds.h"

#include "core/sound_gate.h"

#include "features/input/rules/key_click.h"
#include "platform/pulse/key_sound_stream.h"
#include "platform/pulse/pulse_connection.h"

KeySounds::KeySounds(QObject* parent) : QObject(parent) {}

KeySounds::~KeySounds() = default;

void KeySounds::prepare(KeySoundProfile profile)
{
    if (m_profile == profile && isPlaying())
        return;
    if (!m_stream)
        m_stream = std::make_unique<KeySoundStream>(PulseConnection::shared());
    m_profile = profile;
    const KeySoundProfile made = KeyClick::isRecorded(profile) ? KeySoundProfile::click : profile;
    QList<QVector<float>> sounds;
    for (int variant = 0; variant <= 4; ++variant)
        sounds << KeyClick::synthesize(made, KeySoundStream::sampleRate, variant, false);
    sounds << KeyClick::synthesize(made, KeySoundStream::sampleRate, 0, true);
    m_stream->setSounds(std::move(sounds));
    m_stream->start();
}

void KeySounds::stop()
{
    if (m_stream)
        m_stream->stop();
    m_profile.reset();
}

bool KeySounds::isPlaying() const
{
    return m_stream && m_stream->isPlaying();
}

void KeySounds::play(bool down, quint32 keyCode, double volume)
{
    if (!m_stream || SoundGate::quiet())
        return;
    if (down)
        m_stream->play(KeyClick::variantFor(keyCode), float(volume));
    else
        m_stream->play(5, float(volume / 2));
}
