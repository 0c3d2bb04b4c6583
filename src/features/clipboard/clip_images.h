#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

QUELLIX_EXPORT_BEGIN

/// The picture of an image entry: the image as PNG bytes (the copied bytes
/// until the conversion in the background is done) and a small thumbnail.
struct ClipImage {
    QByteArray bytes;
    /// The format of `bytes` ("image/png" once converted).
    QString format;
    QSize size;
    QImage thumbnail;
};

/// Reading copied pictures, which are outside input: the size from the
/// header alone, the full decode only under an allocation limit. Any thread.
namespace ClipImages {

/// The largest picture decoded, in MiB of pixels (8K × 8K at 32 bits).
inline constexpr int allocationLimitMiB = 256;
/// The thumbnail's box: twice the 56 × 40 points of a list row.
inline constexpr QSize thumbnailBox{112, 80};

/// The picture's size as its header says; empty when unreadable.
QSize size(const QByteArray& bytes);

/// Decodes the picture (within the limit), makes its thumbnail and, unless
/// it is PNG already, the PNG bytes. A picture that does not decode keeps
/// its bytes and has no thumbnail.
ClipImage prepared(const QByteArray& bytes, const QString& format);

} // namespace ClipImages

QUELLIX_EXPORT_END
