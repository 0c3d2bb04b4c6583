#include "features/capture/rules/capture_plan.h"
#include "features/capture/rules/shelf_watch.h"
#include "features/capture/rules/zoom_plan.h"

#include <limits>

#include <QSet>
#include <QTest>

using Request = CapturePlan::ScreenshotRequest;

class TstCaptureRules final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void modes()
    {
        QCOMPARE(CaptureModes::allCases(), (QList<CaptureMode>{CaptureMode::screen, CaptureMode::window, CaptureMode::area}));
        QCOMPARE(CaptureModes::fromRaw(QStringLiteral("window")), std::optional(CaptureMode::window));
        QVERIFY(!CaptureModes::fromRaw(QStringLiteral("Screen")));
        for (CaptureMode m : CaptureModes::allCases())
            QCOMPARE(CaptureModes::fromRaw(CaptureModes::rawValue(m)), std::optional(m));
    }

    void request_data()
    {
        QTest::addColumn<CaptureMode>("mode");
        QTest::addColumn<std::optional<int>>("display");
        QTest::addColumn<std::optional<int>>("asked");
        QTest::newRow("screen, no display") << CaptureMode::screen << std::optional<int>() << std::optional<int>();
        QTest::newRow("screen 0 is the first") << CaptureMode::screen << std::optional<int>(0) << std::optional<int>();
        QTest::newRow("screen -1") << CaptureMode::screen << std::optional<int>(-1) << std::optional<int>();
        QTest::newRow("screen 2") << CaptureMode::screen << std::optional<int>(2) << std::optional<int>(2);
        QTest::newRow("window ignores the display") << CaptureMode::window << std::optional<int>(3) << std::optional<int>();
        QTest::newRow("area ignores the display") << CaptureMode::area << std::optional<int>(1) << std::optional<int>();
    }
    void request()
    {
        QFETCH(CaptureMode, mode);
        QFETCH(std::optional<int>, display);
        QFETCH(std::optional<int>, asked);
        QCOMPARE(CapturePlan::request(mode, display), (Request{mode, asked}));
    }

    void names_data()
    {
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("screenshot");
        QTest::addColumn<QString>("recording");
        const QDateTime newYear(QDate(2026, 1, 1), QTime(0, 0), QTimeZone("Europe/Zurich"));
        QTest::newRow("zurich") << newYear << QByteArray("Europe/Zurich") << "Bildschirmfoto 2026-01-01 um 00.00.00.png"
                                << "Bildschirmaufnahme 2026-01-01 um 00.00.00.mov";
        QTest::newRow("same instant in utc") << newYear << QByteArray("UTC") << "Bildschirmfoto 2025-12-31 um 23.00.00.png"
                                             << "Bildschirmaufnahme 2025-12-31 um 23.00.00.mov";
        QTest::newRow("march") << QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9), QTimeZone::utc()) << QByteArray("UTC")
                               << "Bildschirmfoto 2025-03-07 um 14.05.09.png"
                               << "Bildschirmaufnahme 2025-03-07 um 14.05.09.mov";
        QTest::newRow("year 999") << QDateTime(QDate(999, 6, 5), QTime(7, 8, 9), QTimeZone::utc()) << QByteArray("UTC")
                                  << "Bildschirmfoto 999-06-05 um 07.08.09.png"
                                  << "Bildschirmaufnahme 999-06-05 um 07.08.09.mov";
    }
    void names()
    {
        QFETCH(QDateTime, at);
        QFETCH(QByteArray, zone);
        QFETCH(QString, screenshot);
        QFETCH(QString, recording);
        QCOMPARE(CapturePlan::fileName(at, QTimeZone(zone)), screenshot);
        QCOMPARE(CapturePlan::recordingName(at, QTimeZone(zone)), recording);
    }

    void freeNames_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("free");
        QTest::newRow("empty folder") << QStringList{} << "a.png" << "a.png";
        QTest::newRow("two taken") << QStringList{"a.png", "a 2.png"} << "a.png" << "a 3.png";
        QTest::newRow("gap is used") << QStringList{"a.png", "a 3.png"} << "a.png" << "a 2.png";
        QTest::newRow("no extension") << QStringList{"notes"} << "notes" << "notes 2";
        QTest::newRow("last extension only") << QStringList{"x.tar.gz"} << "x.tar.gz" << "x.tar 2.gz";
        QTest::newRow("hidden name has no extension") << QStringList{".env"} << ".env" << ".env 2";
        QTest::newRow("long run")
            << QStringList{"b.mov", "b 2.mov", "b 3.mov", "b 4.mov", "b 5.mov", "b 6.mov", "b 7.mov", "b 8.mov",
                           "b 9.mov", "b 10.mov"}
            << "b.mov" << "b 11.mov";
    }
    void freeNames()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, name);
        QFETCH(QString, free);
        QStringList asked;
        const QString got = CapturePlan::freeURL(QStringLiteral("/s"), name, [&](const QString& path) {
            asked.append(path);
            return present.contains(path.mid(3));
        });
        QCOMPARE(got, QStringLiteral("/s/") + free);
        QCOMPARE(asked.constLast(), got);
    }

    void shelfNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("inMixed");
        QTest::addColumn<bool>("inScreenshots");
        QTest::newRow("gnome") << "Screenshot from 2025-03-07 14-05-09.png" << true << true;
        QTest::newRow("gnome german") << "Bildschirmfoto vom 2025-03-07 14-05-09.png" << true << true;
        QTest::newRow("kde") << "Screenshot_20250307_140509.png" << true << true;
        QTest::newRow("xfce") << "Screenshot_2025-03-07_14-05-09.png" << true << true;
        QTest::newRow("scrot") << "2025-03-07-140509_1920x1080_scrot.png" << true << true;
        QTest::newRow("ours") << "Bildschirmfoto 2025-03-07 um 14.05.09 2.png" << true << true;
        QTest::newRow("a photo") << "IMG_2041.jpg" << false << true;
        QTest::newRow("not an image") << "Screenshot from 2025-03-07 14-05-09.txt" << false << false;
        QTest::newRow("temporary") << ".quellix-ab12.part" << false << false;
        QTest::newRow("hidden image") << ".Screenshot_20250307_140509.png" << false << false;
    }
    void shelfNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, inMixed);
        QFETCH(bool, inScreenshots);
        QCOMPARE(ShelfWatch::counts(ShelfWatch::Folder::mixed, name), inMixed);
        QCOMPARE(ShelfWatch::counts(ShelfWatch::Folder::screenshots, name), inScreenshots);
    }

    void shelfPick()
    {
        const QDateTime started(QDate(2025, 3, 7), QTime(12, 0), QTimeZone::utc());
        QSet<QString> seen{QStringLiteral("/p/shown.png")};
        const QList<ShelfWatch::Candidate> files{
            {QStringLiteral("/p/old.png"), started.addSecs(-2)},
            {QStringLiteral("/p/margin.png"), started.addMSecs(-500)},
            {QStringLiteral("/p/shown.png"), started.addSecs(9)},
            {QStringLiteral("/p/newer.png"), started.addSecs(3)},
            {QStringLiteral("/p/tie.png"), started.addSecs(3)},
        };
        QCOMPARE(ShelfWatch::pick(files, started, seen), std::optional(QStringLiteral("/p/newer.png")));
        // Every candidate was judged: none of them shows later.
        QVERIFY(seen.contains(QStringLiteral("/p/margin.png")) && seen.contains(QStringLiteral("/p/tie.png")));
        QVERIFY(!seen.contains(QStringLiteral("/p/old.png")));
        QVERIFY(!ShelfWatch::pick(files, started, seen));
    }
    void zoomRegion_data()
    {
        QTest::addColumn<QRectF>("display");
        QTest::addColumn<QPointF>("mouse");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QRectF>("region");
        const QRectF laptop(0, 0, 1512, 982);
        QTest::newRow("centred") << laptop << QPointF(756, 491) << 0.5 << QRectF(378, 245.5, 756, 491);
        QTest::newRow("top-left corner") << laptop << QPointF(0, 982) << 0.5 << QRectF(0, 0, 756, 491);
        QTest::newRow("bottom-right corner") << laptop << QPointF(1512, 0) << 0.5 << QRectF(756, 491, 756, 491);
        QTest::newRow("display left of the main one")
            << QRectF(-1920, 0, 1920, 1080) << QPointF(-960, 540) << 0.5 << QRectF(480, 270, 960, 540);
        QTest::newRow("0.1 counts as 0.2") << laptop << QPointF(756, 491) << 0.1
                                           << QRectF(756 - 151.2, 491 - 98.2, 302.4, 196.4);
        QTest::newRow("3 counts as the whole display") << laptop << QPointF(100, 100) << 3.0 << QRectF(0, 0, 1512, 982);
        QTest::newRow("not a number counts as 0.5")
            << laptop << QPointF(756, 491) << std::numeric_limits<double>::quiet_NaN() << QRectF(378, 245.5, 756, 491);
        QTest::newRow("at least 2 wide") << QRectF(0, 0, 2, 100) << QPointF(1, 50) << 0.2 << QRectF(0.8, 40, 2, 20);
    }
    void zoomRegion()
    {
        QFETCH(QRectF, display);
        QFETCH(QPointF, mouse);
        QFETCH(double, fraction);
        QFETCH(QRectF, region);
        const QRectF got = ZoomPlan::sourceRect(display, mouse, fraction);
        QVERIFY2(qAbs(got.x() - region.x()) < 1e-9 && qAbs(got.y() - region.y()) < 1e-9
                     && qAbs(got.width() - region.width()) < 1e-9 && qAbs(got.height() - region.height()) < 1e-9,
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())));
    }

    void zoomRegionTopDown()
    {
        // A second X screen below the first: the pointer near its top edge.
        const QRectF lower(0, 1080, 1920, 1080);
        QCOMPARE(ZoomPlan::sourceRectTopDown(lower, QPointF(960, 1100), 0.5), QRectF(480, 0, 960, 540));
        QCOMPARE(ZoomPlan::sourceRectTopDown(lower, QPointF(1900, 2150), 0.5), QRectF(960, 540, 960, 540));
    }

    void movieSize_data()
    {
        QTest::addColumn<QSizeF>("points");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("zoomed 683 x 384 rounds down to even") << QSizeF(683, 384) << 1.0 << QSize(682, 384);
        QTest::newRow("full 1366 x 768") << QSizeF(1366, 768) << 1.0 << QSize(1366, 768);
        QTest::newRow("scale 2") << QSizeF(1512, 982) << 2.0 << QSize(3024, 1964);
        QTest::newRow("odd full size rounds down to even") << QSizeF(1025, 767) << 1.0 << QSize(1024, 766);
        QTest::newRow("fractions truncate") << QSizeF(302.4, 196.4) << 1.0 << QSize(302, 196);
        QTest::newRow("tiny is 2") << QSizeF(0.4, 1) << 1.0 << QSize(2, 2);
    }
    void movieSize()
    {
        QFETCH(QSizeF, points);
        QFETCH(double, scale);
        QFETCH(QSize, pixels);
        QCOMPARE(ZoomPlan::outputSize(points, scale), pixels);
    }
};


QTEST_APPLESS_MAIN(TstCaptureRules)
#include "tst_capture_rules.moc"
