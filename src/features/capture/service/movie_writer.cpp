#include "features/capture/service/movie_writer.h"

#include "core/module_library.h"

#include <QLoggingCategory>

#include <atomic>
#include <mutex>

Q_LOGGING_CATEGORY(lcRecording, "ch.tarnwick.quellix.recording")

namespace {

std::atomic<bool> used{false};

struct Loaded {
    const RecordingBackend* backend = nullptr;
    QString error;
};

/// The FFmpeg libraries stay unmapped until the first recording.
const Loaded& loaded()
{
    static Loaded result;
    static std::once_flag once;
    std::call_once(once, [] {
        const auto* backend = ModuleLibrary::table<RecordingBackend>("libquellix_recording.so", "quellix_recording_backend", &result.error);
        if (backend && backend->abi != RecordingBackend::version) {
            result.error = QStringLiteral("wrong recording library");
            backend = nullptr;
        }
        if (!backend) {
            qCWarning(lcRecording) << "recording library not loaded:" << result.error;
            return;
        }
        result.backend = backend;
    });
    return result;
}

} // namespace

bool MovieWriter::libraryAvailable(QString* error)
{
    const Loaded& l = loaded();
    if (error)
        *error = l.error;
    return l.backend != nullptr;
}

bool MovieWriter::waitForAll(int milliseconds)
{
    if (!used)
        return true;
    const Loaded& l = loaded();
    return !l.backend || l.backend->waitForAll(milliseconds);
}

std::unique_ptr<MovieWriter> MovieWriter::open(const Config& config, Done done, QString* error)
{
    used = true;
    const Loaded& l = loaded();
    if (!l.backend) {
        if (error)
            *error = QStringLiteral("Die Aufnahmebibliothek fehlt.");
        return nullptr;
    }
    return std::unique_ptr<MovieWriter>(l.backend->open(config, std::move(done), error));
}

std::unique_ptr<TrackRecordingSink> TrackRecordingSink::open(const Config& config, Failed failed, QString* error)
{
    used = true;
    const Loaded& l = loaded();
    if (!l.backend) {
        if (error)
            *error = QStringLiteral("Die Aufnahmebibliothek fehlt.");
        return nullptr;
    }
    return std::unique_ptr<TrackRecordingSink>(l.backend->openTracks(config, std::move(failed), error));
}
