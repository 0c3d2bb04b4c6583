#include "features/capture/png_writer.h"
#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThreadPool>
#include <QtConcurrent>
#include <QtTest>
#include <zlib.h>

namespace {

// Noise and gradients so that every filter byte and deflate block matters.
QImage pattern(int width, int height, QImage::Format format)
{
    QImage image(width, height, format);
    quint32 seed = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 24);
            const int a = format == QImage::Format_ARGB32 ? (x * 37 + y * 11) % 256 : 255;
            image.setPixel(x, y, qRgba((x * 7) % 256, (y * 5 + noise / 16) % 256, noise, a));
        }
    }
    return image;
}

} // namespace

class TestPngWriter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<int>("bands");
        QTest::newRow("rgb32 one band per core") << pattern(301, 257, QImage::Format_RGB32) << 0;
        QTest::newRow("rgb32 many bands") << pattern(640, 400, QImage::Format_RGB32) << 7;
        QTest::newRow("argb32 with alpha") << pattern(123, 199, QImage::Format_ARGB32) << 5;
        QTest::newRow("premultiplied alpha") << pattern(64, 64, QImage::Format_ARGB32).convertToFormat(QImage::Format_ARGB32_Premultiplied) << 3;
        QTest::newRow("1x1") << pattern(1, 1, QImage::Format_RGB32) << 0;
        QTest::newRow("1x1 alpha") << pattern(1, 1, QImage::Format_ARGB32) << 4;
        QTest::newRow("odd width") << pattern(333, 97, QImage::Format_RGB32) << 4;
        QTest::newRow("one row") << pattern(1001, 1, QImage::Format_RGB32) << 8;
        QTest::newRow("more bands than rows") << pattern(17, 5, QImage::Format_ARGB32) << 64;
        QTest::newRow("flat colour") << QImage(800, 600, QImage::Format_RGB32) << 0;
    }

    void roundTrip()
    {
        QFETCH(QImage, image);
        QFETCH(int, bands);
        if (image.pixel(0, 0) == 0 && image.width() == 800)
            image.fill(QColor(30, 120, 200));
        const QByteArray png = PngWriter::encode(image, bands);
        QVERIFY(!png.isEmpty());

        QBuffer buffer;
        buffer.setData(png);
        QImageReader reader(&buffer, "PNG");
        const QImage decoded = reader.read();
        QVERIFY2(!decoded.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(decoded.size(), image.size());
        QCOMPARE(decoded.hasAlphaChannel(), image.hasAlphaChannel());
        const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        QCOMPARE(decoded.convertToFormat(format), image.convertToFormat(format));
        checkStructure(png);
    }

    void nullImageGivesNothing() { QVERIFY(PngWriter::encode(QImage()).isEmpty()); }

    // A screenshot is encoded on a pool thread; one processor gives the pool
    // that one thread, and other work may hold every other.
    void encodesOnAPoolWithNoThreadToSpare_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("bands");
        QTest::newRow("one processor, bands per core") << 1 << 0;
        QTest::newRow("one processor, several bands") << 1 << 6;
        QTest::newRow("every other thread busy") << 3 << 6;
    }

    void encodesOnAPoolWithNoThreadToSpare()
    {
        QFETCH(int, threads);
        QFETCH(int, bands);
        QThreadPool* pool = QThreadPool::globalInstance();
        const int before = pool->maxThreadCount();
        pool->setMaxThreadCount(threads);
        QSemaphore busy;
        QSemaphore release;
        const auto restore = qScopeGuard([&] {
            release.release(threads - 1);
            pool->waitForDone();
            pool->setMaxThreadCount(before);
        });
        for (int i = 1; i < threads; ++i)
            pool->start([&] {
                busy.release();
                release.acquire();
            });
        QTRY_COMPARE(busy.available(), threads - 1);

        const QImage image = pattern(97, 300, QImage::Format_RGB32);
        QFuture<QByteArray> png = QtConcurrent::run([image, bands] { return PngWriter::encode(image, bands); });
        QTRY_VERIFY_WITH_TIMEOUT(png.isFinished(), 20000);
        QCOMPARE(QImage::fromData(png.result(), "PNG").convertToFormat(QImage::Format_RGB32), image);
    }

private:
    // libpng tolerates some damage (a wrong Adler-32 among it) that other
    // readers reject: check every chunk's CRC and the zlib stream on its own.
    static void checkStructure(const QByteArray& png)
    {
        QVERIFY(png.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)));
        QByteArray idat;
        qsizetype at = 8;
        QByteArray last;
        while (at + 12 <= png.size()) {
            const auto* p = reinterpret_cast<const uchar*>(png.constData() + at);
            const quint32 length = quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
            QVERIFY(at + 12 + qsizetype(length) <= png.size());
            const uLong crc = crc32(0, p + 4, uInt(length + 4));
            const uchar* c = p + 8 + length;
            QCOMPARE(quint32(c[0]) << 24 | quint32(c[1]) << 16 | quint32(c[2]) << 8 | c[3], quint32(crc));
            last = png.mid(at + 4, 4);
            if (last == "IDAT")
                idat.append(png.mid(at + 8, length));
            at += 12 + qsizetype(length);
        }
        QCOMPARE(at, png.size());
        QCOMPARE(last, QByteArray("IEND"));
        // Inflate as one zlib stream: the header, the joined pieces and the
        // checksum of the whole must agree, with nothing after the end.
        z_stream stream{};
        QCOMPARE(inflateInit(&stream), Z_OK);
        QByteArray out(1 << 16, Qt::Uninitialized);
        stream.next_in = reinterpret_cast<Bytef*>(idat.data());
        stream.avail_in = uInt(idat.size());
        int result = Z_OK;
        while (result == Z_OK) {
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = uInt(out.size());
            result = inflate(&stream, Z_NO_FLUSH);
        }
        const uInt left = stream.avail_in;
        inflateEnd(&stream);
        QCOMPARE(result, Z_STREAM_END);
        QCOMPARE(left, 0u);
    }
};

QTEST_GUILESS_MAIN(TestPngWriter)
#include "tst_png_writer.moc"
