#include "features/capture/rules/image_edit_plan.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <limits>

using namespace ImageEditGeometry;

class TstImageEditPlan final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void unitRectangleClamps()
    {
        const UnitRectangle a = UnitRectangle::make(0.9, -1, 0.5, 2);
        QCOMPARE(a, (UnitRectangle{0.9, 0, 1 - 0.9, 1}));
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QCOMPARE(UnitRectangle::make(nan, 0.2, inf, 0.3), (UnitRectangle{0, 0.2, 0, 0.3}));
    }

    void coding()
    {
        const auto plain = ImageEditPlan::fromJson(QJsonDocument::fromJson(
            R"({"crop":{"x":0,"y":0,"width":1,"height":1},"redactions":[],"watermark":"","padding":0})").object());
        QCOMPARE(plain, std::optional(ImageEditPlan{}));
        QVERIFY(!ImageEditPlan::fromJson(QJsonDocument::fromJson(
                                             R"({"crop":{"x":0,"y":0,"width":1,"height":1},"redactions":[],"watermark":""})")
                                             .object()));
        ImageEditPlan plan;
        plan.crop = UnitRectangle::make(0.1, 0.2, 0.3, 0.4);
        plan.redactions = {UnitRectangle::make(0.5, 0.5, 0.1, 0.1)};
        plan.watermark = QStringLiteral("  Entwurf");
        plan.padding = -5;
        QCOMPARE(ImageEditPlan::fromJson(plan.toJson()), std::optional(plan));
    }

    void geometry()
    {
        QCOMPARE(cropPixels(UnitRectangle::make(0.25, 0.25, 0.5, 0.5), QSize(101, 101)), std::optional(QRect(25, 25, 51, 51)));
        QVERIFY(!cropPixels(UnitRectangle::make(0.5, 0, 0, 1), QSize(200, 100)));
        // Decoded plans are not clamped: numbers that are no pixels give no rectangle.
        QVERIFY(!cropPixels(UnitRectangle{1e300, 0, 1, 1}, QSize(200, 100)));
        QVERIFY(!cropPixels(UnitRectangle{std::numeric_limits<double>::quiet_NaN(), 0, 1, 1}, QSize(200, 100)));
        QVERIFY(!redactionOnCanvas(UnitRectangle{0, 0, 1e300, 1}, QSize(200, 100), QRect(0, 0, 200, 100), 0));
        QCOMPARE(clampedPadding(-5), 0);
        QCOMPARE(clampedPadding(300), 256);
        QCOMPARE(canvasSize(QSize(16000, 100), 192), QSize(16384, 484));
        QCOMPARE(watermarkPointSize(1000), 31);
        QCOMPARE(watermarkPointSize(300), 12);
        QCOMPARE(watermarkPointSize(4000), 64);
        QCOMPARE(watermarkMargin(0), 8);
        QCOMPARE(watermarkMargin(40), 40);
        QVERIFY(!watermarkText(QStringLiteral(" \n\t ")));
        QCOMPARE(watermarkText(QStringLiteral("  Wort")), std::optional(QStringLiteral("  Wort")));
        QCOMPARE(watermarkText(QString(250, QLatin1Char('a')))->size(), 200);
    }
};

QTEST_APPLESS_MAIN(TstImageEditPlan)
#include "tst_image_edit_plan.moc"
