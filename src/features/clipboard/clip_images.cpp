#include "features/clipboard/clip_images.h"

#include "features/clipboard/rules/clipboard_formats.h"

#include <QBuffer>
#include <QImageReader>

namespace ClipImages {

namespace {
QByteArray formatName(const QString& mime) { return mime.section(QLatin1Char('/'), 1).toLatin1(); }
} // namespace

QSize size(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize s = reader.size();
    return s.isValid() ? s : QSize();
}

ClipImage prepared(const QByteArray& bytes, const QString& format)
{
    ClipImage out;
    out.bytes = bytes;
    out.format = format;
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, formatName(format));
    reader.setAllocationLimit(allocationLimitMiB);
    out.size = reader.size();
    const QImage image = reader.read();
    if (image.isNull())
        return out;
    out.size = image.size();
    out.thumbnail = image.scaled(thumbnailBox, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (format != QLatin1String(ClipboardFormats::png)) {
        QByteArray png;
        QBuffer target(&png);
        if (target.open(QIODevice::WriteOnly) && image.save(&target, "PNG")) {
            out.bytes = png;
            out.format = QString::fromLatin1(ClipboardFormats::png);
        }
    }
    return out;
}

} // namespace ClipImages
