#pragma once

#include "kit/export.h"

#include "features/capture/service/track_recording_sink.h"

#include <QSize>
#include <QString>

#include <functional>
#include <memory>

QUELLIX_EXPORT_BEGIN

/// Writes one H.264 QuickTime movie from screen frames, on a thread of its
/// own inside the recording library (opened on first use). The movie grows
/// in a hidden temporary beside the target and takes a free name beside it
/// only once it is complete; a failed movie leaves nothing behind.
class MovieWriter {
public:
    struct Config {
        /// The movie's planned path; a name taken in the meantime moves on to
        /// the next free one in the same folder.
        QString target;
        QSize size;
        int fps = 30;
    };
    /// The end of a movie, reported exactly once.
    struct Outcome {
        bool ok = false;
        /// The finished movie, when ok.
        QString path;
        /// The German reason, when not ok.
        QString error;
        quint64 frames = 0;
        /// Frames dropped because the encoder stayed a full queue behind or
        /// their time had passed.
        quint64 skipped = 0;
        /// Frame slots of the recording's time that hold no picture of their
        /// own: no grab came for them, or its frame was dropped.
        quint64 missed = 0;
    };
    /// Called once on the writer's thread.
    using Done = std::function<void(const Outcome&)>;

    /// Opens the encoder and the temporary file; nothing and a German reason
    /// when either fails. `done` reports the end: after finish(), or earlier
    /// when writing fails (then later frames are dropped). Any thread.
    static std::unique_ptr<MovieWriter> open(const Config& config, Done done, QString* error);

    /// Waits until every movie told to finish is complete (for the end of the
    /// program); false when the time ran out. Loads nothing. Any thread.
    static bool waitForAll(int milliseconds);

    /// The recording library could be opened; its load error otherwise.
    static bool libraryAvailable(QString* error = nullptr);

    virtual ~MovieWriter() = default;
    /// Queues one 32-bit BGRX frame stamped on CLOCK_MONOTONIC, converted for
    /// the encoder on the calling thread. While the encoder is a full queue
    /// behind it waits for it (up to a second; then the frame is dropped and
    /// counted). One thread at a time.
    virtual void pushVideo(const unsigned char* pixels, int stride, QSize size, qint64 monotonicNs) = 0;
    /// Ends the movie: the queued frames are written, then the trailer, then
    /// the rename. Returns at once; later calls do nothing. The object may
    /// be destroyed at once: the writer's thread keeps what it needs.
    virtual void finish() = 0;
};

/// What the recording library hands the core library; the version must
/// match.
struct RecordingBackend {
    int version;
    MovieWriter* (*open)(const MovieWriter::Config& config, MovieWriter::Done done, QString* error);
    bool (*waitForAll)(int milliseconds);
    TrackRecordingSink* (*openTracks)(const TrackRecordingSink::Config& config, TrackRecordingSink::Failed failed,
                                      QString* error);
};

inline constexpr int recordingBackendVersion = 3;
inline constexpr const char* recordingBackendEntry = "quellix_recording_backend";

QUELLIX_EXPORT_END
