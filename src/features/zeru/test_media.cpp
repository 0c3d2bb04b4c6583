#include "features/zeru/test_media.h"

#include "features/zeru/service/zeru_backend.h"

#include <QDataStream>
#include <QFile>

#include <cmath>

namespace SelfTest {

std::optional<QString> makeImage(const QString& path, int width, int height, bool gps)
{
    const ZeruBackend* media = ZeruBackend::get();
    if (!media || width < 1 || height < 1)
        return std::nullopt;
    QByteArray rgb(qsizetype(width) * height * 3, Qt::Uninitialized);
    auto* px = reinterpret_cast<uchar*>(rgb.data());
    for (qsizetype i = 0; i < qsizetype(width) * height; ++i) {
        px[3 * i] = 214;
        px[3 * i + 1] = 60;
        px[3 * i + 2] = 122;
    }
    // Square i has its corner at ((i · 7919) mod w, (i · 104729) mod h),
    // counted from the lower left; squares at the edges are clipped.
    for (int i = 0; i < 4000; ++i) {
        const int x0 = int((qint64(i) * 7919) % width);
        const int y0 = int((qint64(i) * 104729) % height);
        const uchar r = uchar(i % 255), g = uchar((7 * i) % 255), b = 128;
        for (int y = y0; y < std::min(height, y0 + 24); ++y) {
            uchar* line = px + qsizetype(height - 1 - y) * width * 3;
            for (int x = x0; x < std::min(width, x0 + 24); ++x) {
                line[3 * x] = r;
                line[3 * x + 1] = g;
                line[3 * x + 2] = b;
            }
        }
    }
    QFile::remove(path);
    if (!media->writeTestPNG(path, rgb, width, height, QStringLiteral("Test"), gps ? std::optional(47.37) : std::nullopt))
        return std::nullopt;
    return path;
}

std::optional<QString> makeVideo(const QString& path, int seconds, int width, int height)
{
    // Encoding runs frame by frame to its end; nothing waits on a writer
    // that may never get ready.
    const ZeruBackend* media = ZeruBackend::get();
    if (!media || !media->writeTestMovie(path, seconds, width, height))
        return std::nullopt;
    return path;
}

std::optional<QString> makeSound(const QString& path)
{
    constexpr int rate = 44100, channels = 2, frames = rate;
    QByteArray pcm;
    QDataStream samples(&pcm, QIODevice::WriteOnly);
    samples.setByteOrder(QDataStream::BigEndian);
    for (int i = 0; i < frames; ++i) {
        const qint16 v = qint16(std::lround(8000 * std::sin(2 * M_PI * 440 * i / rate)));
        samples << v << v;
    }
    QByteArray file;
    QDataStream out(&file, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out.writeRawData("FORM", 4);
    out << quint32(4 + 26 + 16 + pcm.size());
    out.writeRawData("AIFF", 4);
    out.writeRawData("COMM", 4);
    out << quint32(18) << quint16(channels) << quint32(frames) << quint16(16);
    // 44100 as an 80-bit extended float.
    const char rate80[10] = {0x40, 0x0e, char(0xac), 0x44, 0, 0, 0, 0, 0, 0};
    out.writeRawData(rate80, 10);
    out.writeRawData("SSND", 4);
    out << quint32(8 + pcm.size()) << quint32(0) << quint32(0);
    out.writeRawData(pcm.constData(), int(pcm.size()));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(file) != file.size())
        return std::nullopt;
    return path;
}

QVariantMap properties(const QString& path)
{
    const ZeruBackend* media = ZeruBackend::get();
    return media ? media->imageProperties(path) : QVariantMap();
}

QSizeF pixelSize(const QString& path)
{
    const QVariantMap p = properties(path);
    return {p.value(QStringLiteral("PixelWidth")).toDouble(), p.value(QStringLiteral("PixelHeight")).toDouble()};
}

std::optional<QString> exif(const QString& path)
{
    const QVariantMap e = properties(path).value(QStringLiteral("{Exif}")).toMap();
    if (!e.contains(QStringLiteral("UserComment")))
        return std::nullopt;
    return e.value(QStringLiteral("UserComment")).toString();
}

} // namespace SelfTest
