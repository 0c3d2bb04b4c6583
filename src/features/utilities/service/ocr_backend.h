#pragma once

#include "kit/export.h"

#include <QString>
#include <QStringList>

QUELLIX_EXPORT_BEGIN

/// What one reading of an image gives: the text lines, the QR payloads in
/// the order found, or a German reason it failed.
struct OcrReading {
    QString text;
    QStringList codes;
    /// Empty on success.
    QString error;
};

/// The text recognition library (libquellix_ocr.so), which holds everything
/// that needs Tesseract or ZXing. The program opens it on first use, so a
/// start that recognises nothing loads neither. Any thread; readings are
/// taken one at a time.
struct OcrBackend {
    int version;

    /// German and English text (one line per recognised line) and QR codes
    /// of the image file. Images over `maxPixels` are refused before they
    /// are decoded; Tesseract stops after `deadlineMs`.
    OcrReading (*read)(const QString& path, qint64 maxPixels, int deadlineMs);
    /// The QR codes of the image file alone, without reading its text.
    OcrReading (*readCodes)(const QString& path, qint64 maxPixels);

    /// The loaded library, or nothing with a German reason in `error` that
    /// names the package to install.
    static const OcrBackend* get(QString* error = nullptr);
};

/// The one symbol the library exports.
extern "C" const OcrBackend* quellix_ocr_backend();

inline constexpr int ocrBackendVersion = 2;
inline constexpr const char* ocrBackendEntry = "quellix_ocr_backend";

namespace OcrLimits {
/// 64 megapixels.
inline constexpr qint64 maxPixels = 64LL * 1000 * 1000;
inline constexpr int deadlineMs = 60 * 1000;
} // namespace OcrLimits

QUELLIX_EXPORT_END
