#pragma once

#include "kit/export.h"

#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// What a finished multi-track movie holds.
struct TrackRecordingSummary {
    QString url;
    qint64 videoFrames = 0;
    qint64 systemAudioBuffers = 0;
    qint64 microphoneBuffers = 0;
    qint64 skippedBuffers = 0;
    /// Frame slots between the first frame and the end that hold no picture
    /// of their own: no grab came for them (the grab was held up, failed, or
    /// its frame was dropped). The movie's frames plus these are the frames
    /// it should hold.
    qint64 missedSlots = 0;
};

/// Writes one QuickTime movie with an H.264 video track and up to two AAC
/// tracks that are never mixed: the computer's sound (2 channels, 192 kbit/s)
/// and the microphone (1 channel, 96 kbit/s), in that order after the video.
/// The encoders run on a thread of their own inside the recording library;
/// the movie grows in a hidden temporary beside the target and takes a free
/// name beside it only once its trailer is written, and a movie that fails
/// leaves nothing behind.
///
/// Every buffer is stamped on CLOCK_MONOTONIC. The first video frame starts
/// the movie's time line; sound older than it never reaches the file, and
/// each track is placed on that line by its stamps. Each input has a bounded
/// queue: a full queue drops the buffer and counts it as skipped, as does a
/// buffer without a usable time, so whoever delivers never waits.
class TrackRecordingSink {
public:
    enum class Input { screen = 0, systemAudio = 1, microphone = 2 };

    struct Config {
        /// The movie's planned path; a name taken in the meantime moves on to
        /// the next free one in the same folder.
        QString target;
        /// Even, at least 2 × 2.
        QSize size;
        bool systemAudio = false;
        bool microphone = false;
        int fps = 30;
        /// HEVC on the graphics card where VA-API opens an encoder (the simple
        /// recorder's movie); H.264 in software otherwise and always for the
        /// multi-track movie.
        bool hardwareHevc = false;
    };
    /// The movie, or the German reason it could not be finished.
    struct Result {
        std::optional<TrackRecordingSummary> summary;
        QString failure;
    };
    /// Called once on the writer's thread.
    using Done = std::function<void(const Result&)>;
    /// The first write failure, once, on the writer's thread; later buffers
    /// are ignored and finish() reports the same text.
    using Failed = std::function<void(const QString& reason)>;

    static constexpr int sampleRate = 48000;
    static constexpr int systemAudioChannels = 2;
    static constexpr int microphoneChannels = 1;

    /// Opens the encoders and the temporary file; nothing and a German reason
    /// when that fails. Any thread.
    static std::unique_ptr<TrackRecordingSink> open(const Config& config, Failed failed, QString* error);

    virtual ~TrackRecordingSink() = default;
    /// One 32-bit BGRX frame, converted for the encoder on the calling thread
    /// while the writer encodes the frames before it. One thread at a time;
    /// while the encoder is a full queue behind it waits for it, up to a
    /// second, then drops the frame.
    virtual void appendVideo(const unsigned char* pixels, int stride, QSize size, qint64 monotonicNs) = 0;
    /// Interleaved signed 16-bit sound at sampleRate with the channels of
    /// that input's track (copied); `monotonicNs` is when its first frame
    /// was captured. Sound for a track that was not asked for is ignored.
    /// Any thread, never blocks.
    virtual void appendAudio(Input input, const char* pcm, qsizetype bytes, qint64 monotonicNs) = 0;
    /// Ends the movie: what is queued is written, audio tracks are filled with
    /// silence to the video's end, then the trailer and the rename. Returns at
    /// once; `done` reports the end. A second call reports "Aufnahme wird
    /// bereits abgeschlossen." and leaves the first alone. The object may be
    /// destroyed at once: the writer's thread keeps what it needs.
    virtual void finish(Done done) = 0;
};

QUELLIX_EXPORT_END
