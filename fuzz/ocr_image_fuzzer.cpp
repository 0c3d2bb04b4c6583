// Pictures handed to text recognition: any bytes, in any format Qt reads.
// The decoder must not crash, and what comes back is grey and within the
// pixel limit.

#include "features/utilities/service/ocr_image.h"

#include <QBuffer>
#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

namespace {
// Small enough that one run stays quick.
constexpr qint64 maxPixels = 4LL * 1000 * 1000;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Image format plugins are found through the application's paths.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), qsizetype(size));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(64);
    QString error;
    const QImage grey = OcrImage::grey(reader, maxPixels, &error);
    if (grey.isNull())
        return 0;
    if (grey.format() != QImage::Format_Grayscale8 || qint64(grey.width()) * grey.height() > maxPixels)
        std::abort();
    return 0;
}
