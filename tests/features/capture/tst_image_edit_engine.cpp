#include "features/capture/image_edit_engine.h"
#include "unprivileged.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Error = ImageEditEngine::Error;

QImage rendered(const QImage& source, const ImageEditPlan& plan)
{
    auto r = ImageEditEngine::render(source, plan);
    return std::holds_alternative<QImage>(r) ? std::get<QImage>(r) : QImage();
}

std::optional<Error> failure(const QImage& source, const ImageEditPlan& plan)
{
    auto r = ImageEditEngine::render(source, plan);
    return std::holds_alternative<Error>(r) ? std::optional(std::get<Error>(r)) : std::nullopt;
}

QImage filled(QSize size, const QColor& colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

bool allBlack(const QImage& image, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != qRgba(0, 0, 0, 255))
                return false;
    return true;
}

} // namespace

class TstImageEditEngine final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sizes_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<UnitRectangle>("crop");
        QTest::addColumn<int>("padding");
        QTest::addColumn<QSize>("result");
        QTest::newRow("default plan") << QSize(100, 50) << UnitRectangle::full() << 0 << QSize(100, 50);
        QTest::newRow("padding -5 is none") << QSize(100, 50) << UnitRectangle::full() << -5 << QSize(100, 50);
        QTest::newRow("padding 300 is 256") << QSize(100, 50) << UnitRectangle::full() << 300 << QSize(612, 562);
        QTest::newRow("crop made whole") << QSize(101, 101) << UnitRectangle::make(0.25, 0.25, 0.5, 0.5) << 0 << QSize(51, 51);
        QTest::newRow("at the canvas limit") << QSize(16000, 100) << UnitRectangle::full() << 192 << QSize(16384, 484);
    }
    void sizes()
    {
        QFETCH(QSize, source);
        QFETCH(UnitRectangle, crop);
        QFETCH(int, padding);
        QFETCH(QSize, result);
        ImageEditPlan plan;
        plan.crop = crop;
        plan.padding = padding;
        QCOMPARE(rendered(filled(source, Qt::blue), plan).size(), result);
    }

    void failures_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<UnitRectangle>("crop");
        QTest::addColumn<int>("padding");
        QTest::addColumn<Error>("error");
        QTest::newRow("crop of width 0") << QSize(200, 100) << UnitRectangle::make(0.5, 0, 0, 1) << 0 << Error::emptyCrop;
        QTest::newRow("crop far out") << QSize(200, 100) << UnitRectangle{1e300, 0, 1, 1} << 0 << Error::emptyCrop;
        QTest::newRow("border past the limit") << QSize(16000, 100) << UnitRectangle::full() << 256 << Error::tooLarge;
        QTest::newRow("20000 wide") << QSize(20000, 100) << UnitRectangle::full() << 0 << Error::tooLarge;
    }
    void failures()
    {
        QFETCH(QSize, source);
        QFETCH(UnitRectangle, crop);
        QFETCH(int, padding);
        QFETCH(Error, error);
        ImageEditPlan plan;
        plan.crop = crop;
        plan.padding = padding;
        QCOMPARE(failure(filled(source, Qt::blue), plan), std::optional(error));
        QVERIFY(ImageEditEngine::description(error).contains(QLatin1String("zu gross"))
                == (error == Error::tooLarge));
    }

    void picture()
    {
        QImage source = filled(QSize(200, 100), QColor(0, 128, 0));
        // Transparent parts come out white.
        for (int x = 0; x < 10; ++x)
            source.setPixelColor(x, 50, Qt::transparent);
        ImageEditPlan plan;
        QImage out = rendered(source, plan);
        QCOMPARE(out.pixelColor(5, 50), QColor(Qt::white));
        QCOMPARE(out.pixelColor(100, 10), QColor(0, 128, 0));

        // The part of a box outside the crop is dropped; the border stays white.
        plan.crop = UnitRectangle::make(0, 0, 0.75, 1);
        plan.redactions = {UnitRectangle::make(0.5, 0, 0.5, 1)};
        out = rendered(source, plan);
        QCOMPARE(out.size(), QSize(150, 100));
        QVERIFY(allBlack(out, QRect(100, 0, 50, 100)));
        QCOMPARE(out.pixelColor(99, 50), QColor(0, 128, 0));
        plan.padding = 10;
        out = rendered(source, plan);
        QVERIFY(allBlack(out, QRect(110, 10, 50, 100)));
        QCOMPARE(out.pixelColor(165, 50), QColor(Qt::white));
        QCOMPARE(out.pixelColor(120, 5), QColor(Qt::white));
        // A box of numbers that are no pixels is left out.
        plan.redactions = {UnitRectangle{std::numeric_limits<double>::quiet_NaN(), 0, 1e300, 1}};
        QCOMPARE(rendered(source, plan).pixelColor(120, 50), QColor(0, 128, 0));
    }

    void watermark_data()
    {
        QTest::addColumn<int>("padding");
        QTest::addColumn<int>("margin");
        QTest::newRow("no border") << 0 << 8;
        QTest::newRow("border 40") << 40 << 40;
    }
    void watermark()
    {
        QFETCH(int, padding);
        QFETCH(int, margin);
        ImageEditPlan plan;
        plan.padding = padding;
        plan.watermark = QStringLiteral(" \n ");
        const QImage white = filled(QSize(400, 200), Qt::white);
        const QImage plain = rendered(white, plan);
        QCOMPARE(plain, rendered(white, ImageEditPlan{ImageEditPlan{}.crop, {}, {}, padding}));
        plan.watermark = QStringLiteral("Entwurf");
        const QImage marked = rendered(white, plan);
        const int bottom = marked.height() - 1 - margin;
        QVERIFY(QColor(marked.pixel(margin + 1, bottom - 1)).lightness() < 120);
        QCOMPARE(QColor(marked.pixel(margin - 1, bottom - 1)), QColor(Qt::white));
        QCOMPARE(QColor(marked.pixel(margin + 1, bottom + 2)), QColor(Qt::white));
    }

    /// Boxes cover what they marked on the picture as shown, whatever
    /// orientation the file stores and whatever the crop.
    void boxesAreBlackForEveryOrientation_data()
    {
        QTest::addColumn<int>("orientation");
        for (int o = 1; o <= 8; ++o)
            QTest::newRow(qPrintable(QString::number(o))) << o;
    }
    void boxesAreBlackForEveryOrientation()
    {
        QFETCH(int, orientation);
        if (QStandardPaths::findExecutable(QStringLiteral("exiv2")).isEmpty())
            QSKIP("needs exiv2 (scripts/install-deps.sh)");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("photo.jpg"));
        QImage stored(300, 160, QImage::Format_RGB32);
        QPainter(&stored).fillRect(stored.rect(), QColor(200, 220, 240));
        QVERIFY(stored.save(path, "JPEG", 95));
        QProcess exiv2;
        exiv2.start(QStringLiteral("exiv2"), {QStringLiteral("-M"),
                                              QStringLiteral("set Exif.Image.Orientation Short %1").arg(orientation), path});
        QVERIFY(exiv2.waitForFinished(5000) && exiv2.exitCode() == 0);
        auto loaded = ImageEditEngine::load(path);
        QVERIFY(std::holds_alternative<QImage>(loaded));
        const QSize upright = std::get<QImage>(loaded).size();
        QCOMPARE(upright, orientation >= 5 ? QSize(160, 300) : QSize(300, 160));

        QRandomGenerator random(quint32(orientation) * 7919);
        for (int round = 0; round < 20; ++round) {
            const auto unit = [&] { return random.bounded(1.0); };
            ImageEditPlan plan;
            const double cx = unit() * 0.5;
            const double cy = unit() * 0.5;
            plan.crop = UnitRectangle::make(cx, cy, 0.3 + unit() * (0.7 - cx), 0.3 + unit() * (0.7 - cy));
            plan.padding = random.bounded(-5, 40);
            for (int b = 0; b < 3; ++b)
                plan.redactions.append(UnitRectangle::make(unit(), unit(), 0.05 + unit() * 0.3, 0.05 + unit() * 0.3));
            auto r = ImageEditEngine::render(path, plan);
            QVERIFY(std::holds_alternative<QImage>(r));
            const QImage out = std::get<QImage>(r);
            const int p = qBound(0, plan.padding, 256);
            const QRect crop(qFloor(plan.crop.x * upright.width()), qFloor(plan.crop.y * upright.height()), 0, 0);
            const QRect picture(QPoint(p, p), out.size() - QSize(2 * p, 2 * p));
            for (const UnitRectangle& box : plan.redactions) {
                // The box in the upright picture, one pixel in from each edge, on the canvas.
                const QRect marked(qCeil(box.x * upright.width()) + 1, qCeil(box.y * upright.height()) + 1,
                                   qFloor(box.width * upright.width()) - 2, qFloor(box.height * upright.height()) - 2);
                const QRect onCanvas = marked.translated(p - crop.x(), p - crop.y()).intersected(picture);
                if (!onCanvas.isEmpty())
                    QVERIFY2(allBlack(out, onCanvas), qPrintable(QStringLiteral("round %1").arg(round)));
            }
        }
    }

    void badInputsChangeNothing()
    {
        QTemporaryDir dir;
        const QString text = dir.filePath(QStringLiteral("notes.png"));
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("kein Bild");
        f.close();
        auto r = ImageEditEngine::render(text, ImageEditPlan{});
        QCOMPARE(std::get<Error>(r), Error::unreadable);
        QCOMPARE(ImageEditEngine::load(text).index(), std::size_t(1));
    }

    void failedSaveKeepsTheOldFile()
    {
        QUELLIX_RUN_UNPRIVILEGED();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.png"));
        QVERIFY(filled(QSize(4, 4), Qt::red).save(path));
        const QByteArray before = [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QCOMPARE(ImageEditEngine::save(filled(QSize(8, 8), Qt::blue), path), std::optional(Error::writeFailed));
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QVERIFY(!ImageEditEngine::save(filled(QSize(8, 8), Qt::blue), path));
        QCOMPARE(QImage(path).size(), QSize(8, 8));
    }
};

QTEST_MAIN(TstImageEditEngine)
#include "tst_image_edit_engine.moc"
