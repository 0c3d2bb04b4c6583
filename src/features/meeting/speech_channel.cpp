#include "features/meeting/speech_channel.h"

#include "platform/resampler.h"

#include <QTimer>

SpeechChannel::SpeechChannel(std::unique_ptr<SpeechRecognizer> recognizer, QObject* parent)
    : QObject(parent), m_recognizer(std::move(recognizer))
{
    connect(m_recognizer.get(), &SpeechRecognizer::ready, this, [this] {
        if (!m_opened && !m_ended) {
            m_opened = true;
            Q_EMIT opened();
        }
    });
    connect(m_recognizer.get(), &SpeechRecognizer::partial, this, [this](const QString& text) {
        if (!m_ended)
            Q_EMIT piece(Piece{text, false});
    });
    connect(m_recognizer.get(), &SpeechRecognizer::result, this, [this](const QString& text) {
        if (!m_ended)
            Q_EMIT piece(Piece{text, true});
    });
    connect(m_recognizer.get(), &SpeechRecognizer::finished, this, &SpeechChannel::end);
    connect(m_recognizer.get(), &SpeechRecognizer::failed, this, [this](const QString& reason) {
        if (!m_opened && !m_closing) {
            m_ended = true;
            Q_EMIT failed(reason);
            return;
        }
        // A failing engine ends the pieces as an ordinary end would.
        end();
    });
}

SpeechChannel::~SpeechChannel()
{
    if (!m_ended)
        m_recognizer->cancel();
}

void SpeechChannel::open(const QString& language) { m_recognizer->start(language); }

AudioCapture::Format SpeechChannel::format() const { return {m_recognizer->sampleRate(), 1}; }

qint64 SpeechChannel::outputCapacity(const AudioCapture::Format& from, const AudioCapture::Format& to, qint64 frames)
{
    if (from.sampleRate <= 0)
        return 1024;
    return qint64(double(to.sampleRate) * double(frames) / double(from.sampleRate)) + 1024;
}

std::optional<PcmBuffer> SpeechChannel::convert(const PcmBuffer& buffer)
{
    const AudioCapture::Format to = format();
    if (buffer.format == to)
        return buffer;
    if (!m_converter || m_converter->from() != buffer.format) {
        m_converter = Resampler::create(buffer.format, to);
        if (!m_converter)
            return std::nullopt;
        ++m_convertersMade;
    }
    bool ok = false;
    QByteArray out = m_converter->process(buffer.data, outputCapacity(buffer.format, to, buffer.frames()), &ok);
    if (!ok)
        return std::nullopt;
    return PcmBuffer{to, std::move(out)};
}

void SpeechChannel::append(const PcmBuffer& buffer)
{
    if (m_closing || m_ended)
        return;
    const auto converted = convert(buffer);
    if (!converted || converted->data.isEmpty())
        return;
    const qint64 bytesPerMs = qint64(format().sampleRate) * 2 / 1000;
    const qint64 backlog = m_recognizer->backlogBytes();
    if (!m_behind && backlog >= maxBacklogMs * bytesPerMs) {
        m_behind = true;
        Q_EMIT fallingBehind();
    } else if (m_behind && backlog <= resumeBacklogMs * bytesPerMs) {
        m_behind = false;
    }
    if (m_behind) {
        m_skipped += converted->data.size();
        return;
    }
    m_recognizer->feed(converted->data);
}

void SpeechChannel::close()
{
    if (m_closing || m_ended)
        return;
    m_closing = true;
    m_limit = new QTimer(this);
    m_limit->setSingleShot(true);
    connect(m_limit, &QTimer::timeout, this, [this] {
        m_recognizer->cancel();
        end();
    });
    m_limit->start(closeLimitMs);
    m_recognizer->finish();
}

void SpeechChannel::end()
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_limit)
        m_limit->stop();
    Q_EMIT ended();
}

MicrophoneTap::MicrophoneTap(std::unique_ptr<AudioCapture> capture, QObject* parent)
    : QObject(parent), m_capture(std::move(capture))
{
    connect(m_capture.get(), &AudioCapture::samples, this, [this](const QByteArray& pcm) {
        if (m_channel && (!m_gate || m_gate()))
            m_channel->append(PcmBuffer{m_format, pcm});
    });
    connect(m_capture.get(), &AudioCapture::failed, this, [this](const QString& reason) {
        if (m_channel)
            Q_EMIT failed(reason);
    });
}

void MicrophoneTap::start(SpeechChannel* channel, Gate gate)
{
    m_channel = channel;
    m_gate = std::move(gate);
    m_format = channel->format();
    m_capture->start(m_format);
}

void MicrophoneTap::stop()
{
    m_channel = nullptr;
    m_capture->stop();
}

void MicrophoneTap::restart()
{
    if (!m_channel)
        return;
    m_capture->stop();
    m_capture->start(m_format);
}
