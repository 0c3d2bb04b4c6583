#include "features/island/rules/brisko_lines.h"
#include "features/zeru/rules/gif_plan.h"
#include "features/zeru/rules/output_naming.h"
#include "features/zeru/rules/upscale_plan.h"
#include "features/zeru/rules/zeru_panel_rules.h"
#include "features/zeru/rules/zeru_rules.h"
#include "features/zeru/rules/zeru_types.h"

#include <QTest>

#include <limits>

using namespace ZeruEngine;
using Kinds = QSet<Kind>;

Q_DECLARE_METATYPE(Kinds)
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

QUrl file(const QString& path) { return QUrl::fromLocalFile(path); }

QList<QUrl> files(const QStringList& names)
{
    QList<QUrl> out;
    for (const QString& n : names)
        out << file(QStringLiteral("/U/") + n);
    return out;
}

QStringList names(const QList<QUrl>& urls)
{
    QStringList out;
    for (const QUrl& u : urls)
        out << u.fileName();
    return out;
}

} // namespace

class TestZeruRules final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void outputNaming_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("asked");
        QTest::newRow("free") << "/U/Ferien.heic" << "Web" << "jpg" << QStringList() << "/U/Ferien (Web).jpg" << 1;
        QTest::newRow("two taken") << "/U/Ferien.heic" << "Web" << "jpg"
                                   << QStringList{"/U/Ferien (Web).jpg", "/U/Ferien (Web 2).jpg"} << "/U/Ferien (Web 3).jpg" << 3;
        QTest::newRow("no extension") << "/U/Notiz" << "PDF" << "pdf" << QStringList() << "/U/Notiz (PDF).pdf" << 1;
        QTest::newRow("last extension only") << "/U/Archiv.tar.gz" << "GIF" << "gif" << QStringList() << "/U/Archiv.tar (GIF).gif" << 1;
        QTest::newRow("blanks in tag") << "/U/Bild.png" << "ohne Metadaten" << "png" << QStringList()
                                       << "/U/Bild (ohne Metadaten).png" << 1;
        QTest::newRow("gap filled") << "/U/X.mov" << "GIF" << "gif" << QStringList{"/U/X (GIF).gif", "/U/X (GIF 3).gif"}
                                    << "/U/X (GIF 2).gif" << 2;
        QTest::newRow("hidden file") << "/U/.profile" << "PDF" << "pdf" << QStringList() << "/U/.profile (PDF).pdf" << 1;
        QTest::newRow("blanks and umlauts in the folder") << "/U/Bilder für Ämter/Foto.png" << "1x1" << "png" << QStringList()
                                                           << "/U/Bilder für Ämter/Foto (1x1).png" << 1;
    }
    void outputNaming()
    {
        QFETCH(QString, source);
        QFETCH(QString, tag);
        QFETCH(QString, ext);
        QFETCH(QStringList, taken);
        QFETCH(QString, expected);
        QFETCH(int, asked);
        QStringList questions;
        const QUrl result = OutputNaming::url(file(source), tag, ext, [&](const QUrl& candidate) {
            questions << candidate.toLocalFile();
            // The source itself is never a candidate.
            return taken.contains(candidate.toLocalFile());
        });
        QCOMPARE(result.toLocalFile(), expected);
        QCOMPARE(questions.size(), asked);
        QVERIFY(!questions.contains(source));
    }

    void imagePlan_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("factor");
        QTest::addColumn<int>("ew");
        QTest::addColumn<int>("eh");
        QTest::addColumn<double>("scale");
        QTest::newRow("1000x800 by 4") << 1000 << 800 << 4 << 4000 << 3200 << 4.0;
        QTest::newRow("5000x3000 by 4 hits the limit") << 5000 << 3000 << 4 << 12000 << 7200 << 2.4;
        QTest::newRow("12000x9000 stays") << 12000 << 9000 << 2 << 12000 << 9000 << 1.0;
        QTest::newRow("3000x2000 by 2") << 3000 << 2000 << 2 << 6000 << 4000 << 2.0;
        QTest::newRow("zero width") << 0 << 100 << 2 << 0 << 100 << 1.0;
    }
    void imagePlan()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, factor);
        QFETCH(int, ew);
        QFETCH(int, eh);
        QFETCH(double, scale);
        const auto plan = UpscalePlan::imageSize(w, h, factor);
        QCOMPARE(plan.width, ew);
        QCOMPARE(plan.height, eh);
        QCOMPARE(plan.factor, scale);
        // An image 11990 long gains too little to be worth it (the engine refuses at <= 1.01).
        QVERIFY(UpscalePlan::imageSize(11990, 100, 2).factor <= 1.01);
    }

    void videoPlan_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("ew");
        QTest::addColumn<int>("eh");
        QTest::newRow("1080p") << 1920 << 1080 << 3840 << 2160;
        QTest::newRow("portrait") << 1080 << 1920 << 2160 << 3840;
        QTest::newRow("720p") << 1280 << 720 << 2560 << 1440;
        QTest::newRow("odd sizes become even") << 321 << 241 << 642 << 482;
        QTest::newRow("4K") << 3840 << 2160 << 0 << 0;
        QTest::newRow("within 5 %") << 3700 << 2080 << 0 << 0;
        QTest::newRow("empty") << 0 << 100 << 0 << 0;
    }
    void videoPlan()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, ew);
        QFETCH(int, eh);
        const auto plan = UpscalePlan::videoSize(w, h, 2);
        QCOMPARE(plan.has_value(), ew > 0);
        if (plan) {
            QCOMPARE(plan->width, ew);
            QCOMPARE(plan->height, eh);
        }
    }

    void gifTimes_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<std::optional<double>>("start");
        QTest::addColumn<std::optional<double>>("end");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("last");
        const std::optional<double> none;
        QTest::newRow("30 s: the first 12 s") << 30.0 << none << none << 120 << 0.0 << 11.9;
        QTest::newRow("5 s") << 5.0 << none << none << 50 << 0.0 << 4.9;
        QTest::newRow("3 to 4.5") << 30.0 << std::optional(3.0) << std::optional(4.5) << 15 << 3.0 << 4.4;
        QTest::newRow("start 10, 12 s limit") << 30.0 << std::optional(10.0) << none << 120 << 10.0 << 21.9;
        QTest::newRow("end before start") << 30.0 << std::optional(5.0) << std::optional(2.0) << 1 << 5.0 << 5.0;
        QTest::newRow("start past the end") << 30.0 << std::optional(40.0) << none << 0 << 0.0 << 0.0;
        QTest::newRow("negative start, end past the video") << 2.0 << std::optional(-4.0) << std::optional(99.0) << 20 << 0.0 << 1.9;
        QTest::newRow("3 s clip") << 3.0 << none << none << 30 << 0.0 << 2.9;
        QTest::newRow("not finite") << std::numeric_limits<double>::infinity() << none << none << 0 << 0.0 << 0.0;
    }
    void gifTimes()
    {
        QFETCH(double, duration);
        QFETCH(std::optional<double>, start);
        QFETCH(std::optional<double>, end);
        QFETCH(int, count);
        QFETCH(double, first);
        QFETCH(double, last);
        const QList<double> times = GIFPlan::frameTimes(duration, start, end);
        QCOMPARE(times.size(), count);
        if (count > 0) {
            QVERIFY(qAbs(times.first() - first) < 1e-9);
            QVERIFY(qAbs(times.last() - last) < 1e-6);
        }
    }

    void gifSizes()
    {
        QCOMPARE(GIFPlan::scaledSize(1920, 1080), (GIFPlan::Size{480, 270}));
        QCOMPARE(GIFPlan::scaledSize(1080, 1920), (GIFPlan::Size{270, 480}));
        QCOMPARE(GIFPlan::scaledSize(400, 300), (GIFPlan::Size{400, 300}));
        QCOMPARE(GIFPlan::scaledSize(2000, 1), (GIFPlan::Size{480, 1}));
        QCOMPARE(GIFPlan::scaledSize(0, 0), (GIFPlan::Size{1, 1}));
    }

    void kinds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::newRow("upper-case JPG") << "photo.JPG" << int(Kind::image);
        QTest::newRow("pdf") << "scan.pdf" << int(Kind::pdf);
        QTest::newRow("mov") << "clip.mov" << int(Kind::video);
        QTest::newRow("mp4") << "clip.mp4" << int(Kind::video);
        QTest::newRow("heic") << "IMG_1.HEIC" << int(Kind::image);
        QTest::newRow("aiff") << "Ton.aiff" << int(Kind::audio);
        QTest::newRow("m4a") << "song.m4a" << int(Kind::audio);
        QTest::newRow("unknown") << "notes.xyz" << int(Kind::other);
        QTest::newRow("text") << "notes.txt" << int(Kind::other);
        QTest::newRow("no extension") << "Makefile" << int(Kind::other);
    }
    void kinds()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QCOMPARE(int(ZeruEngine::kind(file(QStringLiteral("/U/") + name))), kind);
    }

    void formats()
    {
        QStringList raw, exts;
        for (ImageFormat f : allFormats()) {
            raw << rawValue(f);
            exts << ext(f);
        }
        QCOMPARE(raw, (QStringList{"JPEG", "PNG", "HEIC", "TIFF", "WebP"}));
        QCOMPARE(exts, (QStringList{"jpg", "png", "heic", "tiff", "webp"}));
        const QList<ImageFormat> all = allFormats();
        const QList<ImageFormat> noWebP{ImageFormat::jpeg, ImageFormat::png, ImageFormat::heic, ImageFormat::tiff};
        QCOMPARE(sameFormat(file("/U/a.png"), all), ImageFormat::png);
        QCOMPARE(sameFormat(file("/U/a.HEIF"), all), ImageFormat::heic);
        QCOMPARE(sameFormat(file("/U/a.tif"), all), ImageFormat::tiff);
        QCOMPARE(sameFormat(file("/U/a.webp"), all), ImageFormat::webp);
        QCOMPARE(sameFormat(file("/U/a.webp"), noWebP), ImageFormat::jpeg);
        QCOMPARE(sameFormat(file("/U/a.gif"), all), ImageFormat::jpeg);
    }

    void cropSizes_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("ratio");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("square") << 4000 << 3000 << int(Ratio::square) << QRect(500, 0, 3000, 3000);
        QTest::newRow("tall rounds halves up") << 4000 << 3000 << int(Ratio::tall) << QRect(1156, 0, 1688, 3000);
        QTest::newRow("wide") << 4000 << 3000 << int(Ratio::wide) << QRect(0, 375, 4000, 2250);
        QTest::newRow("already square stays whole") << 800 << 800 << int(Ratio::square) << QRect(0, 0, 800, 800);
        QTest::newRow("3000x2000 tall") << 3000 << 2000 << int(Ratio::tall) << QRect(938, 0, 1125, 2000);
        QTest::newRow("portrait 4:5") << 1000 << 2000 << int(Ratio::portrait) << QRect(0, 375, 1000, 1250);
    }
    void cropSizes()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, ratio);
        QFETCH(QRect, rect);
        QCOMPARE(cropRect(w, h, Ratio(ratio)), rect);
        QCOMPARE(cropTag(Ratio::wide), QStringLiteral("16x9"));
    }

    void tagsAndFailures()
    {
        const QLocale swiss(QLocale::German, QLocale::Switzerland);
        QCOMPARE(shrinkTag(2, swiss), QStringLiteral("unter 2 MB"));
        // The user's own number format: Swiss German writes a point.
        QCOMPARE(shrinkTag(0.1, swiss), QStringLiteral("unter 0.1 MB"));
        QCOMPARE(shrinkTag(0.1, QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("unter 0,1 MB"));
        QCOMPARE(shrinkTag(1.5, QLocale::c()), QStringLiteral("unter 1.5 MB"));
        QCOMPARE(joinPDFTag(1), QStringLiteral("PDF"));
        QCOMPARE(joinPDFTag(3), QStringLiteral("3 Dateien"));
        QCOMPARE(pageTag(3), QStringLiteral("Seite 3"));
        QCOMPARE(joinVideosTag(3), QStringLiteral("Film aus 3 Clips"));
        QCOMPARE(tag(MediaTarget::m4a), QStringLiteral("Audio"));
        QCOMPARE(ext(MediaTarget::m4a), QStringLiteral("m4a"));
        QCOMPARE(Failure::exportFailed("HEIC").description(), QStringLiteral("Umwandlung fehlgeschlagen: HEIC"));
        QCOMPARE(Failure::unreadable().description(), QStringLiteral("Die Datei lässt sich nicht lesen."));
        QCOMPARE(Failure::unsupported().description(), QStringLiteral("Diese Umwandlung ist für diese Datei nicht möglich."));
        QCOMPARE(byteLimit(0.1), std::optional<qint64>(100000));
        QVERIFY(!byteLimit(0));
        QVERIFY(!byteLimit(-3));
        QVERIFY(!byteLimit(std::numeric_limits<double>::infinity()));
        QVERIFY(!byteLimit(1e13)); // 10^19 bytes do not fit
        QVERIFY(byteLimit(9e12));
    }

    void keptMetadata()
    {
        for (const char* gone : {"Exif.GPSInfo.GPSLatitude", "Exif.Image.Orientation", "Exif.Thumbnail.JPEGInterchangeFormat",
                                 "Xmp.exif.GPSLongitude", "Xmp.tiff.Orientation"})
            QVERIFY2(!keepsMetadata(QString::fromLatin1(gone)), gone);
        for (const char* kept : {"Exif.Photo.UserComment", "Exif.Image.Make", "Exif.Photo.DateTimeOriginal", "Xmp.dc.creator",
                                 "Iptc.Application2.City"})
            QVERIFY2(keepsMetadata(QString::fromLatin1(kept)), kept);
    }

    void joinGeometry()
    {
        QCOMPARE(evenRenderSize(1279, 719), QSize(1280, 720));
        QCOMPARE(evenRenderSize(1, 1), QSize(2, 2));
        // A portrait clip in a landscape film: whole, centred, bars left and right.
        const QRectF r = fittedRect(QSizeF(1080, 1920), QSizeF(1920, 1080));
        QCOMPARE(r.size(), QSizeF(607.5, 1080));
        QCOMPARE(r.x(), (1920 - 607.5) / 2);
    }

    void trimRanges()
    {
        using R = std::optional<std::pair<double, double>>;
        QCOMPARE(trimRange(10.0, 5.0, 30), R());
        QCOMPARE(trimRange(0.0, std::nullopt, 30), R({0.0, 30.0}));
        QCOMPARE(trimRange(-2.0, 99.0, 30), R({0.0, 30.0}));
        QCOMPARE(trimRange(5.0, std::nullopt, 30), R({5.0, 30.0}));
        QCOMPARE(trimRange(30.0, std::nullopt, 30), R());
    }

    void modelRules()
    {
        const QList<QUrl> dropped = files({"a.jpg", "b.txt", "c.mov"});
        const QList<QUrl> taken = ZeruRules::convertible(dropped);
        QCOMPARE(names(taken), (QStringList{"a.jpg", "c.mov"}));
        QVERIFY(ZeruRules::loadError(dropped, taken).isEmpty());
        QCOMPARE(ZeruRules::loadError(files({"notes.txt"}), {}), QStringLiteral("Zeru kann diese Dateien nicht umwandeln."));
        QVERIFY(ZeruRules::loadError({}, {}).isEmpty());
        QCOMPARE(BriskoLines::zeruOffer(0), QStringLiteral("Diese Dateien kann ich nicht umwandeln."));
        QCOMPARE(BriskoLines::zeruOffer(1), QStringLiteral("Eine Datei liegt bereit. Soll ich sie umwandeln?"));
        QCOMPARE(BriskoLines::zeruOffer(2), QStringLiteral("2 Dateien liegen bereit. Soll ich sie umwandeln?"));

        const QList<QUrl> three = files({"1.jpg", "2.jpg", "3.jpg"});
        QCOMPARE(names(ZeruRules::swapped(three, 0, 2)), (QStringList{"3.jpg", "2.jpg", "1.jpg"}));
        QCOMPARE(names(ZeruRules::swapped(three, 0, 3)), names(three));
        QCOMPARE(names(ZeruRules::swapped(three, -1, 0)), names(three));

        const QLocale swiss(QLocale::German, QLocale::Switzerland);
        QCOMPARE(names(ZeruRules::sortedByName(files({"Clip 10.mov", "Clip 2.mov", "clip 1.mov"}), swiss)),
                 (QStringList{"clip 1.mov", "Clip 2.mov", "Clip 10.mov"}));
        QCOMPARE(ZeruRules::finishLine(false, 1), QStringLiteral("Die Datei ist umgewandelt."));
        QCOMPARE(ZeruRules::finishLine(false, 5), QStringLiteral("Die Dateien sind umgewandelt."));
        QCOMPARE(ZeruRules::finishLine(false, 0), QStringLiteral("Die Dateien sind umgewandelt."));
        QCOMPARE(ZeruRules::finishLine(true, 1), QStringLiteral("Die Umwandlung ist fehlgeschlagen."));
    }

    void panelMode()
    {
        using ZeruPanelRules::Mode;
        QCOMPARE(ZeruPanelRules::mode(true, true, true, true), Mode::busy);
        QCOMPARE(ZeruPanelRules::mode(false, true, false, true), Mode::result);
        QCOMPARE(ZeruPanelRules::mode(false, false, true, false), Mode::result);
        QCOMPARE(ZeruPanelRules::mode(false, false, false, true), Mode::tools);
        QCOMPARE(ZeruPanelRules::mode(false, false, false, false), Mode::targets);
        QCOMPARE(ZeruPanelRules::fileSummary(files({"Foto.jpg"})), QStringLiteral("Foto.jpg"));
        QCOMPARE(ZeruPanelRules::fileSummary(files({"a.jpg", "b.jpg", "c.jpg"})), QStringLiteral("3 Dateien"));
        QCOMPARE(ZeruPanelRules::resultTitle(files({"Foto (Web).jpg"})), QStringLiteral("Fertig: Foto (Web).jpg"));
        QCOMPARE(ZeruPanelRules::resultTitle(files({"a", "b"})), QStringLiteral("Fertig: 2 Dateien"));
    }

    // The window manager takes Alt+click, so holding Alt alone never lets a
    // tool be clicked: a tap keeps the tools until the next tap. Steps: p
    // Alt down, r Alt up, o another key or a button; each row gives whether
    // the tools show after every step.
    void altLatch_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("shows");
        QTest::addColumn<QString>("hint");
        QTest::newRow("held") << "p" << "1" << "Werkzeuge";
        QTest::newRow("tap keeps them") << "pr" << "11" << "Werkzeuge · Alt tippen: zurück";
        QTest::newRow("second tap ends them") << "prpr" << "1110" << "Alt tippen für Werkzeuge";
        QTest::newRow("alt+click is no tap") << "por" << "110" << "Alt tippen für Werkzeuge";
        QTest::newRow("alt+click while kept") << "prpor" << "11111" << "Werkzeuge · Alt tippen: zurück";
        QTest::newRow("a key before alt does not spoil it") << "opr" << "011" << "Werkzeuge · Alt tippen: zurück";
        // Both the window and the session report the same press and release.
        QTest::newRow("told twice") << "pprr" << "1111" << "Werkzeuge · Alt tippen: zurück";
        QTest::newRow("typing while kept") << "proo" << "1111" << "Werkzeuge · Alt tippen: zurück";
    }

    void altLatch()
    {
        QFETCH(QString, steps);
        QFETCH(QString, shows);
        QFETCH(QString, hint);
        ZeruPanelRules::AltLatch alt;
        QString seen;
        for (const QChar step : steps) {
            if (step == u'p')
                alt.press();
            else if (step == u'r')
                alt.release();
            else
                alt.other();
            seen += alt.showsTools() ? u'1' : u'0';
        }
        QCOMPARE(seen, shows);
        QCOMPARE(ZeruPanelRules::hint(alt), hint);
        // The panel closing, or coming with Alt held from elsewhere, starts
        // anew: that press let go is no tap.
        alt.reset(true);
        QVERIFY(alt.showsTools());
        alt.release();
        QVERIFY(!alt.showsTools());
        QCOMPARE(ZeruPanelRules::hint(alt), QStringLiteral("Alt tippen für Werkzeuge"));
    }

    void targets_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<Kinds>("kinds");
        QTest::addColumn<QStringList>("cards");
        QTest::addColumn<QStringList>("formats");
        QTest::addColumn<bool>("join");
        const Kinds image{Kind::image}, video{Kind::video}, audio{Kind::audio}, pdf{Kind::pdf};
        QTest::newRow("one image") << 1 << image << QStringList{"JPEG, 2000 px", "Klein, 1600 px", "PDF"}
                                   << QStringList{"JPEG", "PNG", "HEIC", "TIFF", "WebP", "Hochskalieren 2×", "4×", "PDF"} << false;
        QTest::newRow("three images") << 3 << image << QStringList{"JPEG, 2000 px", "Klein, 1600 px", "PDF"}
                                      << QStringList{"JPEG", "PNG", "HEIC", "TIFF", "WebP", "Hochskalieren 2×", "4×", "Ein PDF"}
                                      << false;
        QTest::newRow("images and PDFs") << 2 << (image | pdf) << QStringList{"PDF"} << QStringList{"Ein PDF"} << false;
        QTest::newRow("one PDF") << 1 << pdf << QStringList{"PDF"} << QStringList{"PDF"} << false;
        QTest::newRow("one video") << 1 << video << QStringList{"MP4, 1080p", "MP4, 720p"}
                                   << QStringList{"Hochskalieren (bis 4K)", "MP4", "MOV", "M4A"} << false;
        QTest::newRow("two videos") << 2 << video << QStringList{"MP4, 1080p", "MP4, 720p"}
                                    << QStringList{"Hochskalieren (bis 4K)", "MP4", "MOV", "M4A"} << true;
        QTest::newRow("videos and audio") << 2 << (video | audio) << QStringList{"MP4, 1080p", "MP4, 720p"}
                                          << QStringList{"MP4", "MOV", "M4A"} << false;
        QTest::newRow("audio only") << 2 << audio << QStringList{"MP4, 1080p", "MP4, 720p"} << QStringList{"M4A"} << false;
        QTest::newRow("images and videos") << 2 << (image | video) << QStringList{} << QStringList{} << false;
    }
    void targets()
    {
        QFETCH(int, count);
        QFETCH(Kinds, kinds);
        QFETCH(QStringList, cards);
        QFETCH(QStringList, formats);
        QFETCH(bool, join);
        QStringList gotCards, gotFormats;
        for (auto card : ZeruPanelRules::cards(count, kinds))
            gotCards << ZeruPanelRules::cardText(card).subtitle;
        for (const auto& button : ZeruPanelRules::formatButtons(count, kinds, allFormats()))
            gotFormats << button.title;
        QCOMPARE(gotCards, cards);
        QCOMPARE(gotFormats, formats);
        QCOMPARE(ZeruPanelRules::showsJoinRow(count, kinds), join);
        // Where WebP cannot be written the row has no WebP button.
        const QList<ImageFormat> noWebP{ImageFormat::jpeg, ImageFormat::png};
        for (const auto& button : ZeruPanelRules::formatButtons(count, kinds, noWebP))
            QVERIFY(button.title != QLatin1String("WebP"));
        QCOMPARE(ZeruPanelRules::joinTitle(2), QStringLiteral("Zu einem Film verbinden (2 Clips)"));
    }

    void tools_data()
    {
        using T = ZeruPanelRules::Tool;
        QTest::addColumn<int>("count");
        QTest::addColumn<Kinds>("kinds");
        QTest::addColumn<QList<int>>("tools");
        const Kinds image{Kind::image}, video{Kind::video}, audio{Kind::audio}, pdf{Kind::pdf};
        QTest::newRow("images") << 2 << image << QList<int>{int(T::imageTools)};
        QTest::newRow("video") << 1 << video << QList<int>{int(T::trim)};
        QTest::newRow("video and image") << 2 << (video | image) << QList<int>{int(T::trim)};
        QTest::newRow("one PDF") << 1 << pdf << QList<int>{int(T::split)};
        QTest::newRow("two PDFs") << 2 << pdf << QList<int>{int(T::none)};
        QTest::newRow("audio") << 1 << audio << QList<int>{int(T::none)};
        QTest::newRow("images and PDFs") << 2 << (image | pdf) << QList<int>{int(T::none)};
    }
    void tools()
    {
        QFETCH(int, count);
        QFETCH(Kinds, kinds);
        QFETCH(QList<int>, tools);
        QList<int> got;
        for (auto t : ZeruPanelRules::tools(count, kinds))
            got << int(t);
        QCOMPARE(got, tools);
    }

    void fields_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<double>>("shrink");
        QTest::addColumn<std::optional<double>>("trim");
        const std::optional<double> none;
        QTest::newRow("2") << "2" << std::optional(2.0) << std::optional(2.0);
        QTest::newRow("decimal comma") << "1,5" << std::optional(1.5) << none;
        QTest::newRow("decimal point") << "1.5" << std::optional(1.5) << std::optional(1.5);
        QTest::newRow("letters") << "abc" << none << none;
        QTest::newRow("zero") << "0" << none << std::optional(0.0);
        QTest::newRow("negative") << "-3" << none << std::optional(-3.0);
        QTest::newRow("overflow") << "1e400" << none << none;
        QTest::newRow("too many bytes") << "1e13" << none << std::optional(1e13);
        QTest::newRow("empty") << "" << none << none;
        QTest::newRow("blanks around") << " 5 " << std::optional(5.0) << std::optional(5.0);
    }
    void fields()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<double>, shrink);
        QFETCH(std::optional<double>, trim);
        QCOMPARE(ZeruPanelRules::shrinkSize(text), shrink);
        QCOMPARE(ZeruPanelRules::trimValue(text), trim);
    }
};

QTEST_APPLESS_MAIN(TestZeruRules)
#include "tst_zeru_rules.moc"
