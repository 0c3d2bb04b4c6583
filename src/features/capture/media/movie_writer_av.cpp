#include "features/capture/media/track_engine.h"
#include "features/capture/service/movie_writer.h"
#include "features/capture/service/track_recording_sink.h"

#include <memory>

namespace {

const QString noFrames = QStringLiteral("Keine vollständigen Videobilder empfangen.");

/// The simple recorder's movie: the multi-track writer with its video track
/// only, reporting in the simple recorder's terms.
class AvMovieWriter final : public MovieWriter {
public:
    AvMovieWriter(TrackEngine::Handle handle, std::shared_ptr<TrackRecordingSink::Done> report)
        : m_handle(std::move(handle)), m_report(std::move(report))
    {
    }
    ~AvMovieWriter() override { finish(); }

    void pushVideo(const unsigned char* pixels, int stride, QSize size, qint64 monotonicNs) override
    {
        m_handle.appendVideo(pixels, stride, size, monotonicNs);
    }
    void finish() override { m_handle.finish(*m_report); }

private:
    TrackEngine::Handle m_handle;
    std::shared_ptr<TrackRecordingSink::Done> m_report;
};

MovieWriter* openWriter(const MovieWriter::Config& config, MovieWriter::Done done, QString* error)
{
    auto report = std::make_shared<TrackRecordingSink::Done>([done = std::move(done)](const TrackRecordingSink::Result& r) {
        MovieWriter::Outcome o;
        if (r.summary) {
            o.ok = true;
            o.path = r.summary->url;
            o.frames = quint64(r.summary->videoFrames);
            o.skipped = quint64(r.summary->skippedBuffers);
            o.missed = quint64(r.summary->missedSlots);
        } else {
            o.error = r.failure == noFrames ? r.failure : QStringLiteral("Die Aufnahme konnte nicht abgeschlossen werden: ") + r.failure;
        }
        if (done)
            done(o);
    });
    // A movie that can no longer be written ends at once and says so.
    auto self = std::make_shared<std::weak_ptr<TrackEngine::State>>();
    TrackRecordingSink::Failed failed = [self, report](const QString&) {
        if (const std::shared_ptr<TrackEngine::State> state = self->lock())
            TrackEngine::Handle{state}.finish(*report);
    };
    TrackRecordingSink::Config tracks;
    tracks.target = config.target;
    tracks.size = config.size;
    tracks.fps = config.fps;
    // Software HEVC at full size cannot keep up on small machines; on the
    // graphics card it costs next to nothing, else H.264 serves.
    tracks.hardwareHevc = true;
    QString why;
    TrackEngine::Handle handle = TrackEngine::open(tracks, std::move(failed), &why);
    if (!handle.state) {
        if (error)
            *error = QStringLiteral("Die Aufnahme liess sich nicht anlegen: ") + why;
        return nullptr;
    }
    *self = handle.state;
    return new AvMovieWriter(std::move(handle), std::move(report));
}

class AvTrackSink final : public TrackRecordingSink {
public:
    explicit AvTrackSink(TrackEngine::Handle handle) : m_handle(std::move(handle)) {}
    ~AvTrackSink() override { m_handle.finish({}); }

    void appendVideo(const unsigned char* pixels, int stride, QSize size, qint64 monotonicNs) override
    {
        m_handle.appendVideo(pixels, stride, size, monotonicNs);
    }
    void appendAudio(Input input, const char* pcm, qsizetype bytes, qint64 monotonicNs) override
    {
        m_handle.appendAudio(input, pcm, bytes, monotonicNs);
    }
    void finish(Done done) override
    {
        if (!m_handle.finish(done) && done)
            done(Result{std::nullopt, QStringLiteral("Aufnahme wird bereits abgeschlossen.")});
    }

private:
    TrackEngine::Handle m_handle;
};

TrackRecordingSink* openTracks(const TrackRecordingSink::Config& config, TrackRecordingSink::Failed failed, QString* error)
{
    TrackEngine::Handle handle = TrackEngine::open(config, std::move(failed), error);
    return handle.state ? new AvTrackSink(std::move(handle)) : nullptr;
}

const RecordingBackend table{recordingBackendVersion, &openWriter, &TrackEngine::waitForAll, &openTracks};

} // namespace

extern "C" QUELLIX_EXPORT const RecordingBackend* quellix_recording_backend() { return &table; }
