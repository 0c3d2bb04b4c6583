// Which part of a screen cast's picture becomes the movie, and how its
// pixels are put in the movie's order.

#include "platform/freedesktop/screen_cast_portal.h"
#include "platform/pipewire/pipewire_module_api.h"

#include <QTest>
#include <QVector>

class TstScreenCastFrames final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cropFor_data()
    {
        QTest::addColumn<QRect>("region");
        QTest::addColumn<QRect>("shown");
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QRect>("crop");
        QTest::newRow("half of one output") << QRect(256, 192, 512, 384) << QRect(0, 0, 1024, 768) << QSize(1024, 768)
                                            << QRect(256, 192, 512, 384);
        QTest::newRow("second output") << QRect(1030, 10, 400, 300) << QRect(1024, 0, 800, 600) << QSize(800, 600)
                                       << QRect(6, 10, 400, 300);
        QTest::newRow("output at twice the pixels") << QRect(256, 192, 512, 384) << QRect(0, 0, 1024, 768) << QSize(2048, 1536)
                                                    << QRect(512, 384, 1024, 768);
        QTest::newRow("portal gave no place") << QRect(10, 20, 300, 200) << QRect() << QSize(640, 480) << QRect(10, 20, 300, 200);
        // A region the stream does not show: all of the stream, even sized.
        QTest::newRow("region elsewhere") << QRect(0, 0, 1024, 768) << QRect(1024, 0, 801, 601) << QSize(801, 601)
                                          << QRect(0, 0, 800, 600);
        QTest::newRow("region larger") << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1280, 720) << QSize(1280, 720)
                                       << QRect(0, 0, 1280, 720);
        QTest::newRow("no picture") << QRect(0, 0, 100, 100) << QRect() << QSize() << QRect();
    }
    void cropFor()
    {
        QFETCH(QRect, region);
        QFETCH(QRect, shown);
        QFETCH(QSize, pixels);
        QFETCH(QRect, crop);
        QCOMPARE(PortalScreenSource::cropFor(region, shown, pixels), crop);
    }

    void copyFrame_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QRect>("crop");
        QTest::addColumn<QSize>("size");
        QTest::newRow("BGRx as it is") << int(PipeWirePixels::bgrx) << QRect(2, 1, 4, 3) << QSize(4, 3);
        QTest::newRow("RGBA swapped") << int(PipeWirePixels::rgba) << QRect(2, 1, 4, 3) << QSize(4, 3);
        QTest::newRow("scaled down") << int(PipeWirePixels::rgbx) << QRect(0, 0, 8, 6) << QSize(4, 3);
    }
    void copyFrame()
    {
        QFETCH(int, layout);
        QFETCH(QRect, crop);
        QFETCH(QSize, size);
        // 8×6 pixels with padded rows; every pixel says where it is:
        // first byte x, second y, third 100 + x.
        constexpr int width = 8;
        constexpr int height = 6;
        constexpr int stride = width * 4 + 8;
        QVector<unsigned char> in(stride * height, 0xee);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                unsigned char* p = in.data() + y * stride + x * 4;
                p[0] = uchar(x);
                p[1] = uchar(y);
                p[2] = uchar(100 + x);
            }
        }
        const PipeWireFrame frame{in.constData(), stride, width, height, PipeWirePixels(layout)};
        QVector<unsigned char> out(size.width() * size.height() * 4);
        PortalScreenSource::copyFrame(frame, crop, size, out.data());
        const bool swapped = layout == int(PipeWirePixels::rgba) || layout == int(PipeWirePixels::rgbx);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const int sx = crop.x() + x * crop.width() / size.width();
                const int sy = crop.y() + y * crop.height() / size.height();
                const unsigned char* p = out.constData() + (y * size.width() + x) * 4;
                const int blue = swapped ? 100 + sx : sx;
                const int red = swapped ? sx : 100 + sx;
                QVERIFY2(p[0] == blue && p[1] == sy && p[2] == red,
                         qPrintable(QStringLiteral("at %1,%2: %3 %4 %5").arg(x).arg(y).arg(p[0]).arg(p[1]).arg(p[2])));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TstScreenCastFrames)
#include "tst_screen_cast_frames.moc"
