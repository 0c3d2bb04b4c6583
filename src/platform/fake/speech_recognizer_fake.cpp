#include "platform/fake/speech_recognizer_fake.h"

#include <QTimer>

void SpeechRecognizerFake::start(const QString& language)
{
    ++m_starts;
    m_language = language;
    m_next = 0;
    m_active = !unavailable;
    if (unavailable)
        QTimer::singleShot(0, this, [this] { Q_EMIT failed(unavailableText()); });
    else
        QTimer::singleShot(0, this, [this, take = m_starts] {
            if (m_active && take == m_starts)
                Q_EMIT ready();
        });
}

void SpeechRecognizerFake::feed(const QByteArray& pcm)
{
    if (!m_active)
        return;
    m_fed += pcm.size();
    if (keepsUp)
        m_taken = m_fed;
    if (m_next < m_script.size())
        play(m_script.at(m_next++));
}

void SpeechRecognizerFake::finish()
{
    if (!m_active)
        return;
    if (finishDelayMs > 0) {
        QTimer::singleShot(finishDelayMs, this, [this] {
            finishDelayMs = 0;
            finish();
        });
        return;
    }
    while (m_active && m_next < m_script.size()) {
        const Step step = m_script.at(m_next++);
        if (step.kind != Step::Kind::partial)
            play(step);
    }
    if (m_active) {
        m_active = false;
        Q_EMIT finished();
    }
}

void SpeechRecognizerFake::cancel()
{
    if (m_active)
        ++m_cancels;
    m_active = false;
}

void SpeechRecognizerFake::play(const Step& step)
{
    switch (step.kind) {
    case Step::Kind::partial:
        Q_EMIT partial(step.text);
        break;
    case Step::Kind::result:
        Q_EMIT result(step.text);
        break;
    case Step::Kind::fail:
        m_active = false;
        Q_EMIT failed(unavailableText());
        break;
    }
}
