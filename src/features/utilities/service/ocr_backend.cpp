#include "features/utilities/service/ocr_backend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <dlfcn.h>

#include <mutex>

Q_LOGGING_CATEGORY(lcOcr, "ch.tarnwick.quellix.ocr")

namespace {

QString ownFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ownFolder), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

/// The Debian package that holds the library the loader missed.
QString packageFor(const QString& loaderError)
{
    if (loaderError.contains(QLatin1String("libtesseract")))
        return QStringLiteral("libtesseract5");
    if (loaderError.contains(QLatin1String("libZXing"), Qt::CaseInsensitive))
        return QStringLiteral("libzxing2");
    if (loaderError.contains(QLatin1String("liblept")))
        return QStringLiteral("liblept5");
    return QStringLiteral("quellix");
}

struct Loaded {
    const OcrBackend* backend = nullptr;
    QString error;
};

const Loaded& loaded()
{
    static Loaded result;
    static std::once_flag once;
    std::call_once(once, [] {
        // Tesseract's OpenMP threads only compete with each other on one
        // small image (twenty times slower on a busy machine); the OpenMP
        // runtime reads the limit once, when the library loads it.
        if (!qEnvironmentVariableIsSet("OMP_THREAD_LIMIT"))
            qputenv("OMP_THREAD_LIMIT", "1");
        const QString path = QDir(ownFolder()).filePath(QStringLiteral("libquellix_ocr.so"));
        void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const QString why = QString::fromLocal8Bit(dlerror());
            qCWarning(lcOcr) << "recognition library not loaded:" << why;
            result.error = QStringLiteral("Die Texterkennung braucht das Paket «") + packageFor(why)
                + QStringLiteral("».");
            return;
        }
        using Entry = const OcrBackend* (*)();
        auto entry = reinterpret_cast<Entry>(dlsym(handle, "quellix_ocr_backend"));
        const OcrBackend* backend = entry ? entry() : nullptr;
        if (!backend || backend->abi != OcrBackend::version) {
            result.error = QStringLiteral("Die Texterkennung passt nicht zu dieser Quellix-Version.");
            return;
        }
        result.backend = backend;
    });
    return result;
}

} // namespace

const OcrBackend* OcrBackend::get(QString* error)
{
    const Loaded& l = loaded();
    if (!l.backend && error)
        *error = l.error;
    return l.backend;
}
