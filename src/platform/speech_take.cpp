#include "platform/speech_take.h"

#include <algorithm>
#include <cstdlib>

SpeechTake::SpeechTake(std::unique_ptr<AudioCapture> capture, std::unique_ptr<SpeechRecognizer> recognizer,
                       QObject* parent)
    : QObject(parent)
    , m_capture(std::move(capture))
    , m_recognizer(std::move(recognizer))
{
    SpeechRecognizer* r = m_recognizer.get();
    connect(m_capture.get(), &AudioCapture::samples, r, &SpeechRecognizer::feed);
    connect(m_capture.get(), &AudioCapture::samples, this, [this](const QByteArray& pcm) { m_level = peak(pcm); });
    connect(r, &SpeechRecognizer::partial, this, &SpeechTake::partial);
    connect(r, &SpeechRecognizer::result, this, &SpeechTake::result);
    connect(r, &SpeechRecognizer::finished, this, [this] {
        m_capture->stop();
        m_over = true;
        Q_EMIT finished();
    });
    connect(r, &SpeechRecognizer::failed, this, [this](const QString& reason) {
        m_capture->stop();
        m_over = true;
        Q_EMIT failed(reason);
    });
    connect(m_capture.get(), &AudioCapture::failed, this, [this](const QString& reason) {
        m_recognizer->cancel();
        m_over = true;
        Q_EMIT microphoneFailed(reason);
    });
}

double SpeechTake::peak(const QByteArray& pcm)
{
    int top = 0;
    const qsizetype samples = pcm.size() / 2;
    const auto* bytes = reinterpret_cast<const uchar*>(pcm.constData());
    for (qsizetype i = 0; i < samples; ++i) {
        const auto value = qint16(quint16(bytes[2 * i]) | quint16(bytes[2 * i + 1]) << 8);
        top = std::max(top, std::abs(int(value)));
    }
    return std::min(1.0, top / 32768.0);
}

SpeechTake::~SpeechTake()
{
    cancel();
}

bool SpeechTake::start(const QString& language)
{
    m_over = false;
    m_recognizer->start(language);
    m_capture->start({m_recognizer->sampleRate(), 1});
    return !m_over;
}

void SpeechTake::finish()
{
    m_capture->stop();
    m_recognizer->finish();
}

void SpeechTake::cancel()
{
    m_over = true;
    m_capture->disconnect(this);
    m_recognizer->disconnect(this);
    m_capture->stop();
    m_recognizer->cancel();
}
