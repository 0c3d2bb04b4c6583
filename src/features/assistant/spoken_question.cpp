#include "features/assistant/spoken_question.h"

#include "features/assistant/assistant.h"
#include "features/voice/rules/speech_text.h"
#include "platform/audio_capture.h"
#include "platform/speech_recognizer.h"
#include "platform/speech_take.h"

#include <QDeadlineTimer>

namespace {

const QString language = QStringLiteral("de-CH");

} // namespace

SpokenQuestion::SpokenQuestion(Assistant& assistant, Surroundings& surroundings, CaptureMaker capture,
                               RecognizerMaker recognizer, QObject* parent)
    : QObject(parent)
    , m_assistant(assistant)
    , m_surroundings(surroundings)
    , m_makeCapture(std::move(capture))
    , m_makeRecognizer(std::move(recognizer))
    , m_reason(SpeechRecognizer::unavailableText())
{
    nowMs = [] { return QDeadlineTimer::current().deadline(); };
    m_silence.setInterval(checkEveryMs);
    connect(&m_silence, &QTimer::timeout, this, &SpokenQuestion::checkSilence);
}

SpokenQuestion::~SpokenQuestion()
{
    drop();
}

void SpokenQuestion::refresh()
{
    if (m_listening || m_probe)
        return;
    m_probe = m_makeRecognizer();
    if (!m_probe) {
        setAvailable(false, SpeechRecognizer::unavailableText());
        return;
    }
    SpeechRecognizer* probe = m_probe.get();
    auto done = [this, probe](bool answered, const QString& reason) {
        if (m_probe.get() != probe)
            return;
        m_probe.release()->deleteLater();
        setAvailable(answered, reason);
    };
    connect(probe, &SpeechRecognizer::finished, this, [done] { done(true, QString()); });
    connect(probe, &SpeechRecognizer::failed, this, [done](const QString& reason) { done(false, reason); });
    probe->start(language);
    probe->finish();
}

void SpokenQuestion::toggleTalk()
{
    if (!m_listening) {
        begin();
        return;
    }
    // The engine's last words come before finished().
    if (m_take)
        m_take->finish();
}

bool SpokenQuestion::begin()
{
    if (m_listening)
        return true;
    m_assistant.stopSpeaking();
    m_surroundings.takeMicrophone();
    m_said.clear();
    setPartial(QString());
    std::unique_ptr<SpeechRecognizer> recognizer = m_makeRecognizer();
    std::unique_ptr<AudioCapture> capture = m_makeCapture();
    if (!recognizer || !capture) {
        fail(SpeechRecognizer::unavailableText());
        return false;
    }
    m_take = std::make_unique<SpeechTake>(std::move(capture), std::move(recognizer));
    SpeechTake* take = m_take.get();
    connect(take, &SpeechTake::partial, this, [this](const QString& text) { heard(text, false); });
    connect(take, &SpeechTake::result, this, [this](const QString& text) { heard(text, true); });
    connect(take, &SpeechTake::finished, this, &SpokenQuestion::complete);
    connect(take, &SpeechTake::failed, this, &SpokenQuestion::fail);
    connect(take, &SpeechTake::microphoneFailed, this, &SpokenQuestion::fail);
    setListening(true);
    m_startedAt = m_lastHeard = nowMs();
    m_silence.start();
    // A microphone that fails at once has ended the take already.
    return take->start(language) && m_listening;
}

void SpokenQuestion::heard(const QString& text, bool settled)
{
    if (!m_listening)
        return;
    setAvailable(true, QString());
    const QString before = m_partial;
    if (!settled) {
        setPartial(SpeechText::joined(m_said, text));
        if (m_partial != before)
            m_lastHeard = nowMs();
        return;
    }
    m_said = SpeechText::joined(m_said, text);
    setPartial(m_said);
    // The first settled words are the question.
    if (!m_said.trimmed().isEmpty())
        complete();
}

void SpokenQuestion::complete()
{
    if (!m_listening)
        return;
    // Words the engine never settled still count.
    const QString question = (m_said.trimmed().isEmpty() ? m_partial : m_said).trimmed();
    drop();
    setListening(false);
    setPartial(QString());
    // The microphone is free again before the answer is read aloud.
    m_surroundings.giveBackMicrophone();
    if (!question.isEmpty())
        m_assistant.askSpoken(question);
}

void SpokenQuestion::fail(const QString& reason)
{
    drop();
    setListening(false);
    setPartial(QString());
    // Nothing can hear the next question: the spoken conversation is over.
    m_assistant.setConversationActive(false);
    if (reason == SpeechRecognizer::unavailableText())
        setAvailable(false, reason);
    Q_EMIT failed(reason);
    m_surroundings.giveBackMicrophone();
}

void SpokenQuestion::checkSilence()
{
    if (!m_listening) {
        m_silence.stop();
        return;
    }
    const qint64 now = nowMs();
    if (!m_partial.trimmed().isEmpty()) {
        // A pause after words: the engine settles them, then they are asked.
        if (now - m_lastHeard > pauseMs && m_take) {
            m_silence.stop();
            m_take->finish();
        }
        return;
    }
    if (now - m_startedAt > nothingMs) {
        // Nobody speaks: the microphone closes without a word.
        m_assistant.setConversationActive(false);
        drop();
        setListening(false);
        setPartial(QString());
        m_surroundings.giveBackMicrophone();
    }
}

void SpokenQuestion::drop()
{
    m_silence.stop();
    if (auto take = std::exchange(m_take, nullptr)) {
        take->cancel();
        take.release()->deleteLater(); // it may be reporting right now
    }
}

double SpokenQuestion::level() const
{
    return m_listening && m_take ? m_take->level() : 0;
}

void SpokenQuestion::setListening(bool listening)
{
    if (m_listening == listening)
        return;
    m_listening = listening;
    Q_EMIT listeningChanged();
}

void SpokenQuestion::setPartial(const QString& partial)
{
    if (m_partial == partial)
        return;
    m_partial = partial;
    Q_EMIT partialChanged();
}

void SpokenQuestion::setAvailable(bool available, const QString& reason)
{
    const QString why = available ? QString() : reason;
    if (m_available == available && m_reason == why)
        return;
    m_available = available;
    m_reason = why;
    Q_EMIT availableChanged();
}
