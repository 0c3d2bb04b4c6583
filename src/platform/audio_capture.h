#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

QUELLIX_EXPORT_BEGIN

/// Records one sound source as signed 16-bit little-endian PCM. The
/// microphone is the default source, what the computer plays its monitor.
/// Main thread only; signals come on it.
class AudioCapture : public QObject {
    Q_OBJECT
public:
    enum class Source { microphone, systemAudio };

    struct Format {
        int sampleRate = 16000;
        int channels = 1;
        friend bool operator==(const Format&, const Format&) = default;
    };

    /// The sound server's record stream (libpulse, also on pipewire-pulse);
    /// one that reports failed() at once where none answers.
    static std::unique_ptr<AudioCapture> create(Source source);

    /// Sound for a recorder that must place it in time: called on the sound
    /// server's thread with whole frames and the CLOCK_MONOTONIC time (ns)
    /// at which the first of them was captured, the stream's latency taken
    /// off; samples() is not emitted then. Must not block. Set before start().
    using Stamped = std::function<void(const char* pcm, qsizetype bytes, qint64 monotonicNs)>;
    virtual void setStamped(Stamped receiver) = 0;

    /// Starts recording in the given format; failed() tells why it cannot.
    virtual void start(const Format& format) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

Q_SIGNALS:
    /// The next piece of sound, whole frames only.
    void samples(const QByteArray& pcm);
    /// A German sentence for the user; the capture has stopped.
    void failed(const QString& reason);
};

QUELLIX_EXPORT_END
