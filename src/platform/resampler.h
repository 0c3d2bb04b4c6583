#pragma once

#include "kit/export.h"

#include "platform/audio_capture.h"

#include <QByteArray>

#include <memory>

QUELLIX_EXPORT_BEGIN

/// Converts signed 16-bit interleaved sound from one format to another:
/// channels are mixed first (to mono by the mean), then the rate is changed
/// by libsoxr (a module opened on first use). Keeps the filter's state from
/// one piece to the next; one producer thread.
class Resampler {
public:
    using Format = AudioCapture::Format;

    /// nullptr when the pair cannot be converted (no module, a rate or a
    /// channel count the library refuses).
    static std::unique_ptr<Resampler> create(const Format& from, const Format& to);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    const Format& from() const { return m_from; }
    const Format& to() const { return m_to; }

    /// Converts whole frames of `pcm` into at most `capacityFrames` frames;
    /// nothing (and false in `ok`) on an error.
    QByteArray process(const QByteArray& pcm, qint64 capacityFrames, bool* ok = nullptr);

private:
    Resampler(const Format& from, const Format& to, void* converter);

    Format m_from;
    Format m_to;
    void* m_converter = nullptr;
    QByteArray m_mixed;
};

QUELLIX_EXPORT_END
