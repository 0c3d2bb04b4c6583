#include "features/island/rules/island_geometry.h"

#include <QTest>

using namespace NotchGeometry;

// Two screens side by side in y-up space: a 1440 × 900 primary and a
// 1920 × 1080 one to its right, bottoms aligned.
static const QRectF primary(0, 0, 1440, 900);
static const QRectF second(1440, 0, 1920, 1080);

class TstIslandGeometry final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void constants_data();
    void constants();
    void screenPick_data();
    void screenPick();
    void topEdge_data();
    void topEdge();
    void measure_data();
    void measure();
    void rectangles();
    void closed_data();
    void closed();
    void flip_data();
    void flip();
    void mascot();
};

void TstIslandGeometry::constants_data()
{
    QTest::addColumn<double>("actual");
    QTest::addColumn<double>("expected");
    QTest::newRow("closed radius 32") << closedRadius(32) << 10.0;  // 10.24
    QTest::newRow("closed radius 25") << closedRadius(25) << 8.0;   // exactly 8
    QTest::newRow("open shoulder capped") << shoulder(37, true) << 12.0;
    QTest::newRow("open shoulder 25") << shoulder(25, true) << 10.0;
    QTest::newRow("closed shoulder 25") << shoulder(25, false) << 6.0;  // 5.5 rounds away from zero
    QTest::newRow("pill 24") << pillWidth(24) << 168.0;
    QTest::newRow("pill 24.5") << pillWidth(24.5) << 172.0;  // 171.5
    QTest::newRow("no toast wing") << wingHalfWidth(std::nullopt, 168) << 92.0;
    QTest::newRow("short toast wing") << wingHalfWidth(40.0, 168) << 92.0;
    QTest::newRow("toast wing") << wingHalfWidth(120.0, 168) << 136.0;
    // The row grows to the open island's width, 648 …
    QTest::newRow("widest toast wing") << wingHalfWidth(224.0, 168) << 240.0;
    QTest::newRow("one line in the wing") << toastWings(224.0, 168).belowWidth << 0.0;
    // … and a longer text is wrapped under the notch across it.
    QTest::newRow("long toast wing") << wingHalfWidth(225.0, 168) << 240.0;
    QTest::newRow("long toast below") << toastWings(400.0, 168).belowWidth << 648.0 - 32;
    QTest::newRow("wide notch") << toastWings(400.0, 600).halfWidth << 92.0;
}

void TstIslandGeometry::constants()
{
    QFETCH(double, actual);
    QFETCH(double, expected);
    QCOMPARE(actual, expected);
}

void TstIslandGeometry::screenPick_data()
{
    QTest::addColumn<QPointF>("mouse");
    QTest::addColumn<int>("zone");      // -1: none
    QTest::addColumn<int>("containing");
    const double c2 = 1440 + 960;
    QTest::newRow("below second top, left of centre") << QPointF(c2 - 100, 1030) << 1 << 1;
    QTest::newRow("on the top edge is outside the zone") << QPointF(c2, 1080) << -1 << 1;
    QTest::newRow("220 right of centre is outside") << QPointF(c2 + 220, 1000) << -1 << 1;
    QTest::newRow("220 left of centre is inside") << QPointF(c2 - 220, 1000) << 1 << 1;
    QTest::newRow("primary zone") << QPointF(720, 850) << 0 << 0;
    QTest::newRow("primary middle") << QPointF(720, 400) << -1 << 0;
    // Screen containment takes all four edges: the shared edge belongs to the first.
    QTest::newRow("shared edge") << QPointF(1440, 100) << -1 << 0;
    QTest::newRow("nowhere") << QPointF(-5, 100) << -1 << -1;
}

void TstIslandGeometry::screenPick()
{
    QFETCH(QPointF, mouse);
    QFETCH(int, zone);
    QFETCH(int, containing);
    const QList<QRectF> frames{primary, second};
    QCOMPARE(ScreenPick::topCenterScreen(mouse, frames, followZoneWidth, followZoneHeight).value_or(-1), zone);
    QCOMPARE(ScreenPick::screen(mouse, frames).value_or(-1), containing);
}

void TstIslandGeometry::topEdge_data()
{
    QTest::addColumn<QPointF>("mouse");
    QTest::addColumn<bool>("expected");
    QTest::newRow("84 left on the edge") << QPointF(720 - 84, 900) << true;
    QTest::newRow("85 left on the edge") << QPointF(720 - 85, 900) << false;
    QTest::newRow("4 below") << QPointF(720, 896) << true;
    QTest::newRow("5 below") << QPointF(720, 895) << false;
    QTest::newRow("84 right") << QPointF(720 + 84, 899) << true;
}

void TstIslandGeometry::topEdge()
{
    QFETCH(QPointF, mouse);
    QFETCH(bool, expected);
    QCOMPARE(isOnTopEdge(mouse, primary, 200, triggerEdge), expected);
}

void TstIslandGeometry::measure_data()
{
    QTest::addColumn<QRectF>("visible");
    QTest::addColumn<double>("inset");
    QTest::addColumn<bool>("areas");
    QTest::addColumn<bool>("hasNotch");
    QTest::addColumn<QSizeF>("size");
    QTest::newRow("24 point bar") << QRectF(0, 0, 1440, 876) << 0.0 << false << false << QSizeF(168, 24);
    QTest::newRow("hidden bar counts as 24") << primary << 0.0 << false << false << QSizeF(168, 24);
    QTest::newRow("30 point panel") << QRectF(0, 40, 1440, 830) << 0.0 << false << false << QSizeF(210, 30);
    QTest::newRow("camera notch") << QRectF(0, 0, 1440, 868) << 32.0 << true << true << QSizeF(200, 32);
    QTest::newRow("inset without areas") << QRectF(0, 0, 1440, 868) << 32.0 << false << false << QSizeF(224, 32);
}

void TstIslandGeometry::measure()
{
    QFETCH(QRectF, visible);
    QFETCH(double, inset);
    QFETCH(bool, areas);
    QFETCH(bool, hasNotch);
    QFETCH(QSizeF, size);
    std::optional<QRectF> left, right;
    if (areas) {
        left = QRectF(0, 868, 620, 32);
        right = QRectF(820, 868, 620, 32);
    }
    const Notch n = measureNotch(primary, visible, inset, left, right);
    QCOMPARE(n.hasNotch, hasNotch);
    QCOMPARE(n.size, size);
}

void TstIslandGeometry::rectangles()
{
    const QSizeF notch(168, 24);
    const QRectF nr = notchRect(primary, notch);
    QCOMPARE(nr, QRectF(720 - 88, 876, 176, 25));
    const QRectF orr = openRect(primary, 648, 172);
    QCOMPARE(orr, QRectF(720 - 336, 900 - 196, 672, 244));
    // The top edge itself is inside both, although containment is half-open.
    QVERIFY(IslandGeom::contains(nr, QPointF(720, 900)));
    QVERIFY(IslandGeom::contains(orr, QPointF(720, 900)));
    QVERIFY(!IslandGeom::contains(nr, QPointF(720 + 88, 890)));
    QVERIFY(IslandGeom::contains(nr, QPointF(720 - 88, 890)));
    QCOMPARE(panelFrame(primary), QRectF(720 - 372, 380, 744, 520));
    QCOMPARE(dragZone(nr), QRectF(720 - 128, 846, 256, 85));
    QVERIFY(!IslandGeom::contains(QRectF(), QPointF(0, 0)));
}

void TstIslandGeometry::closed_data()
{
    QTest::addColumn<bool>("hasNotch");
    QTest::addColumn<bool>("urgent");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<bool>("ring");
    QTest::addColumn<bool>("near");
    QTest::addColumn<double>("toast");  // < 0: none
    QTest::addColumn<QSizeF>("size");   // clickable width × height without the extra point
    QTest::newRow("pill at rest") << false << false << false << false << false << -1.0 << QSizeF(0, 0);
    QTest::newRow("quiet wings without near") << false << false << true << false << false << -1.0 << QSizeF(0, 0);
    QTest::newRow("notch at rest") << true << false << false << false << false << -1.0 << QSizeF(184, 24);
    QTest::newRow("urgent") << false << true << false << false << false << -1.0 << QSizeF(168 + 184, 24);
    QTest::newRow("urgent toast") << false << true << false << false << false << 150.0 << QSizeF(168 + 332, 24);
    // Wrapped under the notch: the text's two lines (28) and the room below it.
    QTest::newRow("urgent long toast") << false << true << false << false << false << 500.0 << QSizeF(648, 24 + 28 + 8);
    QTest::newRow("near and quiet") << false << false << true << false << true << -1.0 << QSizeF(352, 24);
    QTest::newRow("ring") << true << false << false << true << false << -1.0 << QSizeF(176, 28);
    QTest::newRow("near alone") << false << false << false << false << true << -1.0 << QSizeF(208, 32);
}

void TstIslandGeometry::closed()
{
    QFETCH(bool, hasNotch);
    QFETCH(bool, urgent);
    QFETCH(bool, quiet);
    QFETCH(bool, ring);
    QFETCH(bool, near);
    QFETCH(double, toast);
    QFETCH(QSizeF, size);
    ClosedState s;
    s.hasNotch = hasNotch;
    s.urgentWings = urgent;
    s.quietWings = quiet;
    s.hasRing = ring;
    s.near = near;
    if (toast >= 0)
        s.toastTextWidth = toast;
    s.toastTextHeight = 28;
    const QRectF r = closedRect(primary, QSizeF(168, 24), s);
    if (size.isEmpty()) {
        QCOMPARE(r, QRectF());
        return;
    }
    QCOMPARE(r, QRectF(720 - size.width() / 2, 900 - size.height(), size.width(), size.height() + 1));
}

void TstIslandGeometry::flip_data()
{
    QTest::addColumn<double>("primaryBottom");
    QTest::addColumn<QRectF>("qt");
    QTest::addColumn<QRectF>("up");
    // 1440 × 900 primary at the origin of Qt's space.
    QTest::newRow("primary") << 900.0 << QRectF(0, 0, 1440, 900) << QRectF(0, 0, 1440, 900);
    QTest::newRow("panel") << 900.0 << QRectF(348, 0, 744, 520) << QRectF(348, 380, 744, 520);
    // A taller second screen whose top lies 180 above the primary's.
    QTest::newRow("taller neighbour") << 900.0 << QRectF(1440, -180, 1920, 1080) << QRectF(1440, 0, 1920, 1080);
    // A screen stacked below the primary has negative y-up coordinates.
    QTest::newRow("below") << 900.0 << QRectF(0, 900, 1280, 800) << QRectF(0, -800, 1280, 800);
}

void TstIslandGeometry::flip()
{
    QFETCH(double, primaryBottom);
    QFETCH(QRectF, qt);
    QFETCH(QRectF, up);
    const YFlip f{primaryBottom};
    QCOMPARE(f.rectFromQt(qt), up);
    QCOMPARE(f.rectToQt(up), qt);
    // The top row of pixels is the top edge itself.
    QCOMPARE(f.pointFromQt(qt.topLeft()), QPointF(up.x(), IslandGeom::maxY(up)));
    QCOMPARE(f.pointToQt(f.pointFromQt(QPointF(7, 13))), QPointF(7, 13));
}

void TstIslandGeometry::mascot()
{
    QCOMPARE(mascotAnchor(primary, QSizeF(168, 24), 648, 172, true, 5, 10), QPointF(720 + 324 - 23 + 5, 900 - 172 - 10 + 19));
    QCOMPARE(mascotAnchor(primary, QSizeF(168, 24), 648, 172, false, 5, 10), QPointF(720, 900 - 24 - 19));
}

QTEST_GUILESS_MAIN(TstIslandGeometry)
#include "tst_island_geometry.moc"
