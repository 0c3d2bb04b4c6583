#pragma once

#include "kit/export.h"

#include "platform/audio_capture.h"

QUELLIX_EXPORT_BEGIN

/// A capture that records nothing by itself: push() hands sound on as the
/// server would; `refuse` makes start() fail. Main thread only.
class AudioCaptureFake final : public AudioCapture {
    Q_OBJECT
public:
    bool refuse = false;

    void start(const Format& format) override
    {
        m_format = format;
        ++m_starts;
        m_running = !refuse;
        if (refuse)
            Q_EMIT failed(QStringLiteral("Das Mikrofon lässt sich gerade nicht aufnehmen."));
    }
    void stop() override { m_running = false; }
    void setStamped(Stamped receiver) override { m_stamped = std::move(receiver); }
    bool isRunning() const override { return m_running; }

    /// The next piece of sound, while running.
    void push(const QByteArray& pcm, qint64 monotonicNs = 0)
    {
        if (!m_running)
            return;
        if (m_stamped)
            m_stamped(pcm.constData(), pcm.size(), monotonicNs);
        else
            Q_EMIT samples(pcm);
    }
    Format format() const { return m_format; }
    int starts() const { return m_starts; }

private:
    Format m_format;
    Stamped m_stamped;
    bool m_running = false;
    int m_starts = 0;
};

QUELLIX_EXPORT_END
