#include "features/island/mascot/brisko_sounds.h"

#include "core/prefs.h"
#include "core/sound_gate.h"
#include "platform/sound_player.h"

BriskoSounds& BriskoSounds::shared()
{
    static auto* sounds = new BriskoSounds(SoundPlayer::create(sampleRate, QStringLiteral("Brisko")), Prefs::shared());
    return *sounds;
}

BriskoSounds::BriskoSounds(std::unique_ptr<SoundPlayer> player, Prefs& prefs, QObject* parent)
    : QObject(parent), m_player(std::move(player)), m_prefs(prefs)
{
}

BriskoSounds::~BriskoSounds() = default;

void BriskoSounds::prepare()
{
    if (m_buffers.isEmpty())
        for (BriskoCry cry : BriskoCries::all())
            m_buffers.insert(cry, BriskoCries::samples(cry, sampleRate));
    if (m_player)
        m_player->prepare();
}

void BriskoSounds::play(BriskoCry cry, bool force)
{
    if ((!force && (!m_prefs.mascot() || !m_prefs.mascotPlaySounds())) || SoundGate::quiet())
        return;
    prepare();
    if (m_player && m_buffers.contains(cry))
        m_player->play(m_buffers.value(cry), volume);
}

void BriskoSounds::stop()
{
    if (m_player)
        m_player->stop();
}
