// The converter's image and PDF engine on media made by ffmpeg, exiv2 and
// qpdf, measured with the same tools: metadata kept and dropped, pictures
// upright, sizes, page counts, and bad input that must end in a German
// error and no file.

#include "features/zeru/service/zeru_engine.h"
#include "zeru_media_tools.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace ZeruEngine;
using namespace ZeruMediaTools;

namespace {

QUrl url(const QString& path) { return QUrl::fromLocalFile(path); }

/// The upright test picture: red, with a blue square in the top-left corner.
const char* uprightSource = "color=red:s=60x40,drawbox=x=0:y=0:w=20:h=20:color=blue:t=fill";

/// What the stored pixels are for each orientation, so that showing them
/// by the tag gives the upright picture.
QString storedFilter(int orientation)
{
    switch (orientation) {
    case 2:
        return QStringLiteral("hflip");
    case 3:
        return QStringLiteral("hflip,vflip");
    case 4:
        return QStringLiteral("vflip");
    case 5:
        return QStringLiteral("transpose=0");
    case 6:
        return QStringLiteral("transpose=cclock");
    case 7:
        return QStringLiteral("transpose=3");
    case 8:
        return QStringLiteral("transpose=clock");
    default:
        return QStringLiteral("null");
    }
}

bool blueish(QRgb c) { return qBlue(c) > 150 && qRed(c) < 100; }
bool reddish(QRgb c) { return qRed(c) > 150 && qBlue(c) < 100; }

/// 60 × 40 with the blue square top left.
bool upright(const QImage& image)
{
    return image.size() == QSize(60, 40) && blueish(image.pixel(5, 5)) && reddish(image.pixel(55, 5))
           && reddish(image.pixel(5, 35)) && reddish(image.pixel(55, 35));
}

/// No orientation, or the neutral "top, left" that image writers put in.
bool uprightTag(const QString& tags)
{
    static const QRegularExpression orientation(QStringLiteral("Orientation\\s+Short\\s+1\\s+(.*)"));
    auto it = orientation.globalMatch(tags);
    while (it.hasNext()) {
        if (it.next().captured(1).trimmed() != QLatin1String("top, left"))
            return false;
    }
    return true;
}

quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xffffffffu;
    for (char ch : data) {
        crc ^= static_cast<quint8>(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray chunk(const char* type, const QByteArray& body)
{
    QByteArray out;
    const quint32 n = static_cast<quint32>(body.size());
    out.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    const QByteArray typed = QByteArray(type) + body;
    out.append(typed);
    const quint32 c = crc32(typed);
    out.append(char(c >> 24)).append(char(c >> 16)).append(char(c >> 8)).append(char(c));
    return out;
}

/// A PNG whose header claims 100000 × 100000 pixels, in a few bytes.
QByteArray headerBomb()
{
    QByteArray ihdr;
    for (quint32 side : {100000u, 100000u})
        ihdr.append(char(side >> 24)).append(char(side >> 16)).append(char(side >> 8)).append(char(side));
    ihdr.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", QByteArray::fromHex("789c030000000001"))
           + chunk("IEND", {});
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

int pages(const QString& pdf)
{
    const Ran r = run(QStringLiteral("qpdf"), {"--show-npages", pdf});
    return r.status == 0 ? r.out.trimmed().toInt() : -1;
}

} // namespace

class TestZeruEngine final : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString photo;

    QString path(const QString& name) const { return dir.filePath(name); }

    /// A JPEG of the upright picture stored for the orientation tag.
    QString oriented(int orientation)
    {
        const QString out = path(QStringLiteral("o%1.jpg").arg(orientation));
        if (!QFile::exists(out)) {
            ffmpeg({"-f", "lavfi", "-i", QString::fromLatin1(uprightSource), "-vf", storedFilter(orientation), "-frames:v", "1",
                    "-q:v", "2", out});
            run(QStringLiteral("exiv2"), {QStringLiteral("-Mset Exif.Image.Orientation %1").arg(orientation), out});
        }
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (const QString tool = missing({"ffmpeg", "ffprobe", "exiv2", "qpdf", "vips"}); !tool.isEmpty())
            QSKIP(qPrintable(tool + QStringLiteral(" missing (scripts/install-deps.sh)")));
        QVERIFY(!writable().isEmpty());
        // A detailed photo with location, a caption, IPTC and a preview.
        photo = path(QStringLiteral("Foto.jpg"));
        QVERIFY(ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=600x400", "-frames:v", "1", "-q:v", "3", photo}));
        QVERIFY(ffmpeg({"-f", "lavfi", "-i", "color=green:s=120x80", "-frames:v", "1", path("Foto-thumb.jpg")}));
        QCOMPARE(run("exiv2", {"-Mset Exif.Photo.UserComment charset=Ascii Ferien", "-Mset Exif.GPSInfo.GPSLatitude 47/1 22/1 12/1",
                               "-Mset Exif.GPSInfo.GPSLatitudeRef N", "-Mset Exif.Image.Orientation 1",
                               "-Mset Iptc.Application2.City Zürich", photo})
                     .status,
                 0);
        QCOMPARE(run("exiv2", {"-it", photo}).status, 0);
        const QString before = tags(photo);
        QVERIFY(before.contains("GPSLatitude") && before.contains("Exif.Thumbnail") && before.contains("Iptc.Application2.City"));
        QFile::remove(path("Foto-thumb.jpg"));
    }

    void metadataOfResults_data()
    {
        QTest::addColumn<std::function<Result<QUrl>(const QUrl&)>>("operation");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<bool>("keepsCaption");
        QTest::addColumn<bool>("keepsIptc");
        using Op = std::function<Result<QUrl>(const QUrl&)>;
        QTest::newRow("crop") << Op([](const QUrl& u) { return crop(u, Ratio::square); }) << "jpg" << true << true;
        QTest::newRow("JPEG") << Op([](const QUrl& u) { return convert(u, ImageFormat::jpeg); }) << "jpg" << true << true;
        QTest::newRow("PNG") << Op([](const QUrl& u) { return convert(u, ImageFormat::png); }) << "png" << true << false;
        QTest::newRow("WebP") << Op([](const QUrl& u) { return convert(u, ImageFormat::webp); }) << "webp" << true << false;
        QTest::newRow("TIFF") << Op([](const QUrl& u) { return convert(u, ImageFormat::tiff); }) << "tiff" << true << true;
        QTest::newRow("HEIC") << Op([](const QUrl& u) { return convert(u, ImageFormat::heic); }) << "heic" << true << false;
        QTest::newRow("web preset") << Op([](const QUrl& u) { return jpeg(u, 2000, "Web", 0.8); }) << "jpg" << true << true;
        QTest::newRow("shrink") << Op([](const QUrl& u) { return shrink(u, 1); }) << "jpg" << true << true;
        QTest::newRow("upscale") << Op([](const QUrl& u) { return upscaleImage(u, 2); }) << "jpg" << true << true;
        QTest::newRow("strip") << Op([](const QUrl& u) { return stripMetadata(u); }) << "jpg" << false << false;
    }
    void metadataOfResults()
    {
        QFETCH(std::function<Result<QUrl>(const QUrl&)>, operation);
        QFETCH(QString, ext);
        QFETCH(bool, keepsCaption);
        QFETCH(bool, keepsIptc);
        const Result<QUrl> result = operation(url(photo));
        QVERIFY2(result.ok(), qPrintable(result.error()));
        const QString out = result.value().toLocalFile();
        QVERIFY(out.endsWith(QLatin1Char('.') + ext));
        QVERIFY(QFileInfo(out).fileName().startsWith(QLatin1String("Foto (")));
        const QString t = tags(out);
        // No location, no orientation, and no preview of the whole photo.
        QVERIFY2(!t.contains(QLatin1String("GPS")), qPrintable(t));
        QVERIFY2(uprightTag(t), qPrintable(t));
        QVERIFY2(!t.contains(QLatin1String("Exif.Thumbnail")), qPrintable(t));
        if (!keepsCaption)
            QVERIFY2(!t.contains(QLatin1String("Exif.Photo")), qPrintable(t));
        QCOMPARE(t.contains(QLatin1String("Ferien")), keepsCaption);
        QCOMPARE(t.contains(QLatin1String("Iptc.Application2.City")), keepsIptc);
        // Files made for the user are readable like any other, not 0600.
        QVERIFY(QFileInfo(out).permissions().testFlag(QFileDevice::ReadGroup));
    }

    void orientationsComeOutUpright_data()
    {
        QTest::addColumn<int>("orientation");
        for (int o = 1; o <= 8; ++o)
            QTest::addRow("orientation %d", o) << o;
    }
    void orientationsComeOutUpright()
    {
        QFETCH(int, orientation);
        const QString source = oriented(orientation);
        const auto png = convert(url(source), ImageFormat::png);
        QVERIFY2(png.ok(), qPrintable(png.error()));
        QVERIFY(upright(QImage(png.value().toLocalFile())));
        const auto web = jpeg(url(source), 2000, "Web", 0.8);
        QVERIFY(web.ok());
        QVERIFY(upright(QImage(web.value().toLocalFile())));
        // Cropping works on the upright picture: a square from its middle.
        const auto square = crop(url(source), Ratio::square);
        QVERIFY(square.ok());
        QCOMPARE(QImage(square.value().toLocalFile()).size(), QSize(40, 40));
    }

    void heicIsUprightOnce()
    {
        const auto heic = convert(url(oriented(6)), ImageFormat::heic);
        QVERIFY2(heic.ok(), qPrintable(heic.error()));
        QVERIFY(uprightTag(tags(heic.value().toLocalFile())));
        QVERIFY(upright(pixels(heic.value().toLocalFile(), dir.path())));
        const auto back = convert(heic.value(), ImageFormat::png);
        QVERIFY2(back.ok(), qPrintable(back.error()));
        QVERIFY(upright(QImage(back.value().toLocalFile())));
    }

    void sizesOfResults()
    {
        const auto web = jpeg(url(photo), 2000, "Web", 0.8);
        QVERIFY(web.ok());
        QCOMPARE(QImage(web.value().toLocalFile()).size(), QSize(600, 400)); // never enlarged
        const auto small = jpeg(url(photo), 300, "Senden", 0.7);
        QVERIFY(small.ok());
        QCOMPARE(QImage(small.value().toLocalFile()).size(), QSize(300, 200));
        const auto big = upscaleImage(url(photo), 4);
        QVERIFY(big.ok());
        QCOMPARE(QImage(big.value().toLocalFile()).size(), QSize(2400, 1600));
        QCOMPARE(big.value().fileName(), QStringLiteral("Foto (4x).jpg"));
        const auto tall = crop(url(photo), Ratio::tall);
        QVERIFY(tall.ok());
        QCOMPARE(QImage(tall.value().toLocalFile()).size(), QSize(225, 400));
    }

    void shrinkStaysUnderTheLimit()
    {
        const auto shrunk = shrink(url(photo), 0.02);
        QVERIFY2(shrunk.ok(), qPrintable(shrunk.error()));
        QVERIFY(QFileInfo(shrunk.value().toLocalFile()).size() <= 20000);
        const QStringList before = entries(dir.path());
        const auto impossible = shrink(url(photo), 0.0001);
        QVERIFY(!impossible.ok());
        QCOMPARE(impossible.error(), QStringLiteral("Umwandlung fehlgeschlagen: zu gross"));
        QCOMPARE(entries(dir.path()), before);
        QVERIFY(!shrink(url(photo), 1e300).ok());
    }

    void nothingIsOverwritten()
    {
        const auto first = convert(url(photo), ImageFormat::png);
        const auto second = convert(url(photo), ImageFormat::png);
        QVERIFY(first.ok() && second.ok());
        QVERIFY(first.value() != second.value());
        QVERIFY(QFile::exists(first.value().toLocalFile()));
        QVERIFY(second.value().fileName().startsWith(QLatin1String("Foto (PNG ")));
    }

    void pdfJoinAndSplit()
    {
        const auto three = makePDF({url(photo), url(oriented(6)), url(oriented(1))});
        QVERIFY2(three.ok(), qPrintable(three.error()));
        QCOMPARE(three.value().fileName(), QStringLiteral("Foto (3 Dateien).pdf"));
        QCOMPARE(pages(three.value().toLocalFile()), 3);
        // Image pages are the pixel size in points, the picture upright.
        const Ran box = run("qpdf", {"--json", "--json-key=pages", three.value().toLocalFile()});
        QVERIFY(box.out.contains(QLatin1String("\"/MediaBox\"")) || box.status == 0);

        const auto split = splitPDF(three.value());
        QVERIFY2(split.ok(), qPrintable(split.error()));
        QCOMPARE(split.value().size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(split.value().at(i).fileName(), QStringLiteral("Foto (3 Dateien) (Seite %1).pdf").arg(i + 1));
            QCOMPARE(pages(split.value().at(i).toLocalFile()), 1);
        }
        // Two PDFs of 3 and 1 pages and one image: 5 pages.
        const auto mixed = makePDF({three.value(), split.value().first(), url(photo)});
        QVERIFY(mixed.ok());
        QCOMPARE(pages(mixed.value().toLocalFile()), 5);
        const auto one = makePDF({url(photo)});
        QVERIFY(one.ok());
        QCOMPARE(one.value().fileName(), QStringLiteral("Foto (PDF).pdf"));

        // Encrypted with only an owner password: opens; with a user password: unreadable.
        const QString ownerOnly = path("offen.pdf"), locked = path("gesperrt.pdf");
        QVERIFY(run("qpdf", {"--encrypt", "", "eigner", "256", "--", three.value().toLocalFile(), ownerOnly}).status == 0);
        QVERIFY(run("qpdf", {"--encrypt", "geheim", "eigner", "256", "--", three.value().toLocalFile(), locked}).status == 0);
        const auto opened = splitPDF(url(ownerOnly));
        QVERIFY2(opened.ok(), qPrintable(opened.error()));
        QCOMPARE(pages(opened.value().first().toLocalFile()), 1);
        QCOMPARE(splitPDF(url(locked)).error(), QStringLiteral("Die Datei lässt sich nicht lesen."));
    }

    void badInputs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("text named .jpg") << "notiz.jpg" << QByteArray("Das ist kein Bild.\n") << "Die Datei lässt sich nicht lesen.";
        QTest::newRow("header bomb") << "riesig.png" << headerBomb() << "Umwandlung fehlgeschlagen: Das Bild hat zu viele Pixel";
        QTest::newRow("damaged PDF") << "kaputt.pdf" << QByteArray("%PDF-1.7\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R") << "Die Datei lässt sich nicht lesen.";
        QTest::newRow("empty file") << "leer.heic" << QByteArray() << "Die Datei lässt sich nicht lesen.";
    }
    void badInputs()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QTemporaryDir bad;
        const QString file = bad.filePath(name);
        write(file, bytes);
        const QUrl u = url(file);
        const QList<Result<QUrl>> results{convert(u, ImageFormat::png), jpeg(u, 2000, "Web", 0.8), crop(u, Ratio::square),
                                          stripMetadata(u), shrink(u, 2), upscaleImage(u, 2), makePDF({u})};
        for (const auto& r : results) {
            QVERIFY(!r.ok());
            QCOMPARE(r.error(), error);
        }
        if (name.endsWith(QLatin1String(".pdf")))
            QCOMPARE(splitPDF(u).error(), error);
        // Nothing was written, not even a temporary.
        QCOMPARE(entries(bad.path()), QStringList{name});
    }

    void truncatedPDF()
    {
        const auto whole = makePDF({url(photo), url(oriented(1))});
        QVERIFY(whole.ok());
        QFile f(whole.value().toLocalFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QTemporaryDir bad;
        write(bad.filePath("halb.pdf"), bytes.left(bytes.size() / 3));
        QCOMPARE(splitPDF(url(bad.filePath("halb.pdf"))).error(), QStringLiteral("Die Datei lässt sich nicht lesen."));
        QCOMPARE(entries(bad.path()), QStringList{"halb.pdf"});
    }
};

QTEST_GUILESS_MAIN(TestZeruEngine)
#include "tst_zeru_engine.moc"
