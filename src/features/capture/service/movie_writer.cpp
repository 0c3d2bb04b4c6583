#include "features/capture/service/movie_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <dlfcn.h>

#include <atomic>
#include <mutex>

Q_LOGGING_CATEGORY(lcRecording, "ch.tarnwick.quellix.recording")

namespace {

QString ownFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ownFolder), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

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
        const QString path = QDir(ownFolder()).filePath(QStringLiteral("libquellix_recording.so"));
        void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            result.error = QString::fromLocal8Bit(dlerror());
            qCWarning(lcRecording) << "recording library not loaded:" << result.error;
            return;
        }
        using Entry = const RecordingBackend* (*)();
        auto entry = reinterpret_cast<Entry>(dlsym(handle, "quellix_recording_backend"));
        const RecordingBackend* backend = entry ? entry() : nullptr;
        if (!backend || backend->abi != RecordingBackend::version) {
            result.error = QStringLiteral("wrong recording library at ") + path;
            qCWarning(lcRecording) << result.error;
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
