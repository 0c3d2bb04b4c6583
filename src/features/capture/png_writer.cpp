#include "features/capture/png_writer.h"
#include "core/spare_threads.h"
#include <QThread>
#include <algorithm>
#include <cstring>
#include <vector>
#include <zlib.h>

namespace {

// Bands much shorter than this lose compression to the restarted window and
// gain nothing in speed.
constexpr int minimumBandRows = 32;
constexpr int idatChunk = 1 << 20;

struct Band {
    int first = 0;
    int rows = 0;
    bool last = false;
    QByteArray deflated;
    uLong adler = 1;
    uLong filteredLength = 0;
    bool ok = false;
};

void appendBigEndian(QByteArray& out, quint32 value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    out.append(bytes, 4);
}

void appendChunk(QByteArray& out, const char type[4], const char* data, qsizetype length)
{
    appendBigEndian(out, quint32(length));
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data, length);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(out.constData() + start), uInt(length + 4));
    appendBigEndian(out, quint32(crc));
}

// Up filter on every row: it needs only the raw row above, which is at hand
// across band edges, and suits screen content that repeats vertically.
void deflateBand(const QImage& image, int bytesPerRow, Band& band)
{
    const uLong rowLength = uLong(bytesPerRow) + 1;
    band.filteredLength = rowLength * uLong(band.rows);
    std::vector<unsigned char> filtered(band.filteredLength);
    for (int r = 0; r < band.rows; ++r) {
        const int y = band.first + r;
        const uchar* row = image.constScanLine(y);
        unsigned char* out = filtered.data() + rowLength * uLong(r);
        out[0] = 2;
        if (y == 0) {
            std::memcpy(out + 1, row, size_t(bytesPerRow));
        } else {
            const uchar* above = image.constScanLine(y - 1);
            for (int i = 0; i < bytesPerRow; ++i)
                out[1 + i] = static_cast<unsigned char>(row[i] - above[i]);
        }
    }
    band.adler = adler32(1, filtered.data(), uInt(band.filteredLength));

    z_stream stream{};
    if (deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    // A sync flush ends the piece on a byte boundary without a final block,
    // so the pieces join into one raw stream; the last band closes it.
    band.deflated.resize(qsizetype(deflateBound(&stream, band.filteredLength) + 64));
    stream.next_in = filtered.data();
    stream.avail_in = uInt(band.filteredLength);
    const int flush = band.last ? Z_FINISH : Z_SYNC_FLUSH;
    qsizetype written = 0;
    int result = Z_OK;
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(band.deflated.data() + written);
        stream.avail_out = uInt(band.deflated.size() - written);
        result = deflate(&stream, flush);
        written = band.deflated.size() - qsizetype(stream.avail_out);
        if (result == Z_STREAM_ERROR)
            break;
        if (band.last ? result == Z_STREAM_END : (stream.avail_in == 0 && stream.avail_out > 0))
            break;
        band.deflated.resize(band.deflated.size() * 2);
    }
    deflateEnd(&stream);
    band.deflated.resize(written);
    band.ok = result != Z_STREAM_ERROR;
}

} // namespace

QByteArray PngWriter::encode(const QImage& source, int bands)
{
    if (source.isNull())
        return {};
    const bool alpha = source.hasAlphaChannel();
    const QImage image = source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const int height = image.height();
    const int bytesPerRow = image.width() * (alpha ? 4 : 3);

    if (bands <= 0)
        bands = std::max(1, std::min(QThread::idealThreadCount(), height / minimumBandRows));
    bands = std::clamp(bands, 1, height);
    std::vector<Band> pieces(static_cast<size_t>(bands));
    for (int i = 0; i < bands; ++i) {
        Band& band = pieces[size_t(i)];
        band.first = int(qint64(height) * i / bands);
        band.rows = int(qint64(height) * (i + 1) / bands) - band.first;
        band.last = i == bands - 1;
    }
    // Called on pool threads: the calling thread deflates too and only idle
    // threads join, so neither one processor nor a busy pool can stall it.
    SpareThreads::each(pieces.size(), [&](size_t i) { deflateBand(image, bytesPerRow, pieces[i]); });

    QByteArray stream;
    stream.append("\x78\x9c", 2);
    uLong adler = 1;
    for (const Band& band : pieces) {
        if (!band.ok)
            return {};
        stream.append(band.deflated);
        adler = adler32_combine(adler, band.adler, z_off_t(band.filteredLength));
    }
    appendBigEndian(stream, quint32(adler));

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendBigEndian(header, quint32(image.width()));
    appendBigEndian(header, quint32(height));
    header.append(char(8));
    header.append(char(alpha ? 6 : 2));
    header.append(3, char(0));
    appendChunk(png, "IHDR", header.constData(), header.size());
    png.reserve(png.size() + stream.size() + (stream.size() / idatChunk + 2) * 12);
    for (qsizetype at = 0; at < stream.size(); at += idatChunk)
        appendChunk(png, "IDAT", stream.constData() + at, std::min<qsizetype>(idatChunk, stream.size() - at));
    appendChunk(png, "IEND", nullptr, 0);
    return png;
}
