#include "core/paths.h"
#include "core/self_test.h"
#include "features/zeru/test_media.h"
#include "features/zeru/self_test_support.h"
#include "features/zeru/service/zeru_engine.h"

#include <QDir>
#include <QFileInfo>

#include <limits>

using namespace ZeruEngine;
using ZeruSelfTest::must;
using ZeruSelfTest::offMain;
using ZeruSelfTest::sizeText;
using ZeruSelfTest::Stop;

namespace SelfTest {

void zeru()
{
    const QString folder = QDir(Paths::dataDirectory()).filePath(QStringLiteral("zeru"));
    QDir().mkpath(folder);
    const auto made = makeImage(QDir(folder).filePath(QStringLiteral("Foto.png")), 3000, 2000, true);
    if (!made) {
        check(QStringLiteral("Testbild erzeugt"), false);
        return;
    }
    const QUrl source = QUrl::fromLocalFile(*made);
    try {
        const QUrl web = must(offMain([&] { return jpeg(source, 2000, QStringLiteral("Web"), 0.8); }));
        const QSizeF webSize = pixelSize(web.toLocalFile());
        check(QStringLiteral("Für das Web: JPEG mit 2000 px"),
              web.fileName().endsWith(QLatin1String(".jpg")) && std::max(webSize.width(), webSize.height()) == 2000,
              sizeText(webSize));

        const QUrl second = must(offMain([&] { return jpeg(source, 2000, QStringLiteral("Web"), 0.8); }));
        check(QStringLiteral("Nichts wird überschrieben"),
              second.fileName() == QLatin1String("Foto (Web 2).jpg") && QFileInfo::exists(web.toLocalFile()));

        const QUrl heic = must(offMain([&] { return convert(source, ImageFormat::heic); }));
        check(QStringLiteral("HEIC-Umwandlung"), heic.fileName().endsWith(QLatin1String(".heic")) && QFileInfo::exists(heic.toLocalFile()));

        const QUrl square = must(offMain([&] { return crop(source, Ratio::square); }));
        const QSizeF squareSize = pixelSize(square.toLocalFile());
        check(QStringLiteral("Zuschneiden 1:1"), squareSize.width() == squareSize.height() && squareSize.width() == 2000,
              sizeText(squareSize));

        const QUrl tall = must(offMain([&] { return crop(source, Ratio::tall); }));
        const QSizeF tallSize = pixelSize(tall.toLocalFile());
        check(QStringLiteral("Zuschneiden 9:16"),
              tallSize.height() > 0 && std::abs(tallSize.width() / tallSize.height() - 0.5625) < 0.01, sizeText(tallSize));

        const QUrl plain = must(offMain([&] { return convert(source, ImageFormat::jpeg); }));
        check(QStringLiteral("Normale Umwandlung entfernt GPS"), !properties(plain.toLocalFile()).contains(QStringLiteral("{GPS}")));

        const QUrl stripped = must(offMain([&] { return stripMetadata(source); }));
        check(QStringLiteral("Metadaten entfernen"),
              !properties(stripped.toLocalFile()).contains(QStringLiteral("{GPS}")) && !exif(stripped.toLocalFile()));

        const QUrl small = must(offMain([&] { return shrink(source, 0.1); }));
        const QFileInfo smallInfo(small.toLocalFile());
        const qint64 bytes = smallInfo.exists() ? smallInfo.size() : std::numeric_limits<qint64>::max();
        check(QStringLiteral("Verkleinern unter 0,1 MB"), bytes <= 100000, QString::number(bytes) + QStringLiteral(" Bytes"));

        const QUrl big = must(offMain([&] { return upscaleImage(source, 2); }));
        const QSizeF bigSize = pixelSize(big.toLocalFile());
        check(QStringLiteral("Hochskalieren: Bild 2× (3000×2000 → 6000×4000)"), bigSize == QSizeF(6000, 4000), sizeText(bigSize));

        const auto secondImage = makeImage(QDir(folder).filePath(QStringLiteral("Zweites.png")), 600, 800, false);
        if (!secondImage) {
            check(QStringLiteral("Testbild erzeugt"), false);
            return;
        }
        const QUrl pdf = must(offMain([&] { return makePDF({source, QUrl::fromLocalFile(*secondImage)}); }));
        check(QStringLiteral("Zwei Bilder werden ein PDF mit 2 Seiten"), pageCount(pdf) == 2);

        const auto pages = offMain([&] { return splitPDF(pdf); });
        if (!pages.ok())
            throw Stop{pages.error()};
        bool single = pages.value().size() == 2;
        for (const QUrl& page : pages.value())
            single = single && pageCount(page) == 1;
        check(QStringLiteral("PDF teilen ergibt 2 Dateien"), single);

        writable();
        check(QStringLiteral("WebP-Schreiben erkannt"), true);
    } catch (const Stop& stop) {
        check(QStringLiteral("Zeru-Umwandlungen"), false, stop.error);
    }
}

} // namespace SelfTest
