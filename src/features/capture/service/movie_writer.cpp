#include "features/capture/service/movie_writer.h"

#include "core/module_library.h"

#include <atomic>

namespace {

std::atomic<bool> used{false};

/// The FFmpeg libraries stay unmapped until the first recording.
const RecordingBackend* backend(QString* error = nullptr)
{
    return ModuleLibrary::openOnce<RecordingBackend>("libquellix_recording.so", recordingBackendEntry, recordingBackendVersion, error);
}

} // namespace

bool MovieWriter::libraryAvailable(QString* error)
{
    return backend(error) != nullptr;
}

bool MovieWriter::waitForAll(int milliseconds)
{
    if (!used)
        return true;
    const RecordingBackend* library = backend();
    return !library || library->waitForAll(milliseconds);
}

std::unique_ptr<MovieWriter> MovieWriter::open(const Config& config, Done done, QString* error)
{
    used = true;
    const RecordingBackend* library = backend();
    if (!library) {
        if (error)
            *error = QStringLiteral("Die Aufnahmebibliothek fehlt.");
        return nullptr;
    }
    return std::unique_ptr<MovieWriter>(library->open(config, std::move(done), error));
}

std::unique_ptr<TrackRecordingSink> TrackRecordingSink::open(const Config& config, Failed failed, QString* error)
{
    used = true;
    const RecordingBackend* library = backend();
    if (!library) {
        if (error)
            *error = QStringLiteral("Die Aufnahmebibliothek fehlt.");
        return nullptr;
    }
    return std::unique_ptr<TrackRecordingSink>(library->openTracks(config, std::move(failed), error));
}
