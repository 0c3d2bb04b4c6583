#include "features/utilities/service/ocr_backend.h"

#include "core/module_library.h"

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

} // namespace

const OcrBackend* OcrBackend::get(QString* error)
{
    // Tesseract's OpenMP regions run on the calling thread (the module
    // turns parallel levels off when it loads). No variable is set for
    // that: every program started from here later would inherit it.
    QString why;
    const auto* found = ModuleLibrary::openOnce<OcrBackend>("libquellix_ocr.so", ocrBackendEntry, ocrBackendVersion, &why);
    if (!found && error)
        *error = QStringLiteral("Die Texterkennung braucht das Paket «") + packageFor(why) + QStringLiteral("».");
    return found;
}
