#pragma once

#include "kit/export.h"

#include <QImage>
#include <QImageReader>
#include <QString>

QUELLIX_EXPORT_BEGIN

/// The picture a reading works on: decoded with the file's own rotation and
/// turned into 8-bit grey, never larger than a set number of pixels.
namespace OcrImage {

inline QString tooLarge()
{
    return QStringLiteral("Das Bild ist zu gross für die Texterkennung (mehr als 64 Megapixel).");
}

/// The grey picture of what `reader` points at, or a null image with the
/// German reason in `error`. A size the header states is checked before
/// anything is decoded; formats that do not state one are checked after
/// decoding, within the reader's own allocation limit.
inline QImage grey(QImageReader& reader, qint64 maxPixels, QString* error)
{
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > maxPixels) {
        *error = tooLarge();
        return {};
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        *error = reader.errorString();
        return {};
    }
    if (qint64(image.width()) * image.height() > maxPixels) {
        *error = tooLarge();
        return {};
    }
    return image.convertToFormat(QImage::Format_Grayscale8);
}

} // namespace OcrImage

QUELLIX_EXPORT_END
