#include "features/utilities/service/ocr_backend.h"

#include "core/module_library.h"

#include <QLoggingCategory>

#include <mutex>

Q_LOGGING_CATEGORY(lcOcr, "ch.tarnwick.quellix.ocr")

namespace {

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
        // Tesseract's OpenMP regions run on the calling thread (the module
        // turns parallel levels off when it loads). No variable is set for
        // that: every program started from here later would inherit it.
        QString why;
        using Entry = const OcrBackend* (*)();
        auto entry = reinterpret_cast<Entry>(ModuleLibrary::symbol("libquellix_ocr.so", "quellix_ocr_backend", &why));
        if (!entry) {
            qCWarning(lcOcr) << "recognition library not loaded:" << why;
            result.error = QStringLiteral("Die Texterkennung braucht das Paket «") + packageFor(why)
                + QStringLiteral("».");
            return;
        }
        const OcrBackend* backend = entry();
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
