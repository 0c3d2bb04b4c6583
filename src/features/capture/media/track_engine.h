#pragma once

#include "kit/export.h"

#include "features/capture/service/track_recording_sink.h"

#include <memory>

QUELLIX_EXPORT_BEGIN

/// The encoders and the file of one movie, shared by both recorders: the
/// simple one writes its video track only. Lives inside the recording
/// library.
namespace TrackEngine {

struct State;

/// A running writer thread; the handle may go before the thread ends.
struct Handle {
    std::shared_ptr<State> state;
    void appendVideo(const unsigned char* pixels, int stride, QSize size, qint64 monotonicNs) const;
    void appendAudio(TrackRecordingSink::Input input, const char* pcm, qsizetype bytes, qint64 monotonicNs) const;
    /// Starts the end once; false (and `done` is not called) when it had
    /// already begun.
    bool finish(TrackRecordingSink::Done done) const;
};

/// Opens the temporary and the encoders and starts the writer's thread;
/// an empty handle and the bare German reason when that fails.
Handle open(const TrackRecordingSink::Config& config, TrackRecordingSink::Failed failed, QString* error);

/// Waits until every writer's thread has ended; false when the time ran out.
bool waitForAll(int milliseconds);

} // namespace TrackEngine

QUELLIX_EXPORT_END
