#include "features/island/mascot/brisko_voice.h"

#include "core/prefs.h"
#include "platform/speech_output.h"
#include "features/island/mascot/rules/mascot_rules.h"

BriskoVoice& BriskoVoice::shared()
{
    static auto* voice = new BriskoVoice(Prefs::shared());
    return *voice;
}

BriskoVoice::BriskoVoice(Prefs& prefs, QObject* parent) : QObject(parent), m_prefs(prefs) {}

void BriskoVoice::say(const QString& text)
{
    const auto line = BriskoSpeech::line(text, m_prefs.mascot(), m_prefs.mascotSpeaks());
    if (!line)
        return;
    setTalking(true);
    speaker().speak(*line);
}

void BriskoVoice::silence()
{
    if (m_speaker)
        m_speaker->stop();
    setTalking(false);
}

void BriskoVoice::setTalking(bool on)
{
    if (on == m_talking)
        return;
    m_talking = on;
    Q_EMIT talkingChanged();
}

SpeechOutput& BriskoVoice::speaker()
{
    if (!m_speaker) {
        // The engine's own scale is 175 words a minute at 0.5: hand it the
        // mascot's pace in that scale. The engine's default German voice.
        m_speaker = new SpeechOutput(
            [this](const QString& text) {
                const double wpm = BriskoSpeech::wordsPerMinute(m_prefs.speechRate());
                return SpeechOutput::Utterance{text, std::nullopt, wpm / 350.0};
            },
            this);
        // The last line that ends, and one the engine cannot speak, ends the
        // happy face.
        connect(m_speaker, &SpeechOutput::finished, this, [this] { setTalking(m_speaker->speaking()); });
        connect(m_speaker, &SpeechOutput::failed, this, [this] { setTalking(false); });
    }
    return *m_speaker;
}
