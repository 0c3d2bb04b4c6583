// The geometry of the window row, the snap positions, grid and stack, and the
// frames a window can take.

#include "kit/linara_math.h"

#include <QTest>

#include <cmath>
#include <limits>

using LinaraMath::Snap;
using LinaraMath::Width;

Q_DECLARE_METATYPE(std::optional<QRect>)

namespace {
QList<double> xs(const QList<QRectF>& frames)
{
    QList<double> out;
    for (const QRectF& f : frames)
        out << f.x();
    return out;
}
} // namespace

class TstLinaraMath final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void row()
    {
        const QRectF area(0, 0, 1440, 900);
        // Three halves: the third starts at the area's right edge.
        const QList<QRectF> halves = LinaraMath::row(3, {}, area, 8, 0);
        QCOMPARE(xs(halves), (QList<double>{8, 724, 1440}));
        QCOMPARE(halves.at(0).width(), 708.0);
        QCOMPARE(halves.at(0).height(), 884.0);
        // Each width is rounded on its own.
        const QList<QRectF> thirds = LinaraMath::row(3, {Width::third, Width::third, Width::third}, area, 8, 0);
        QCOMPARE(xs(thirds), (QList<double>{8, 485, 962}));
        QCOMPARE(thirds.at(0).width(), 469.0);
        QCOMPARE(LinaraMath::row(2, {Width::twoThirds, Width::twoThirds}, area, 8, 0).at(1).x(), 963.0);
        // Extra widths are ignored, missing ones are halves, an offset shifts all.
        QCOMPARE(LinaraMath::row(1, {Width::full, Width::third}, area, 8, 0), (QList<QRectF>{QRectF(8, 8, 1424, 884)}));
        QCOMPARE(xs(LinaraMath::row(2, {}, area, 8, 716)), (QList<double>{-708, 8}));
        QVERIFY(LinaraMath::row(0, {}, area, 8, 0).isEmpty());
    }

    void offset()
    {
        const QRectF area(0, 0, 1440, 900);
        const QList<QRectF> frames = LinaraMath::row(3, {}, area, 8, 0);
        QCOMPARE(LinaraMath::offset(2, frames, area, 0, 8), 716.0);
        QCOMPARE(LinaraMath::offset(1, frames, area, 0, 8), 0.0);
        QCOMPARE(LinaraMath::offset(5, frames, area, 3, 8), 3.0);
        QCOMPARE(LinaraMath::offset(1, LinaraMath::row(2, {Width::full, Width::full}, area, 8, 0), area, 0, 8), 1432.0);
        // Back to a frame left of the area: the row moves right.
        QCOMPARE(LinaraMath::offset(0, LinaraMath::row(3, {}, area, 8, 716), area, 716, 8), 0.0);
    }

    void snapGridStack()
    {
        const QRectF area(0, 25, 1440, 875);
        QCOMPARE(LinaraMath::snap(Snap::left, area, 8), QRectF(8, 33, 708, 859));
        QCOMPARE(LinaraMath::snap(Snap::right, area, 8), QRectF(724, 33, 708, 859));
        const QRectF center = LinaraMath::snap(Snap::center, area, 8);
        QCOMPARE(center.x(), 292.8);
        QVERIFY(std::abs(center.y() - 118.9) < 0.01);
        QCOMPARE(center.size(), QSizeF(854.4, 687.2));
        // A left and a right part tile the shrunk area with one gap between.
        const QRectF l2 = LinaraMath::snap(Snap::leftTwoThirds, area, 8), r1 = LinaraMath::snap(Snap::rightThird, area, 8);
        QCOMPARE(r1.left() - l2.right(), 8.0);
        QCOMPARE(LinaraMath::grid(1, area, 8).value(0), LinaraMath::snap(Snap::full, area, 8));
        const QList<QRectF> five = LinaraMath::grid(5, QRectF(0, 0, 1000, 600), 10);
        QCOMPARE(five.at(4), QRectF(340, 305, 320, 285));
        QCOMPARE(LinaraMath::grid(3, QRectF(0, 0, 1000, 600), 10).size(), 3);
        QCOMPARE(LinaraMath::stack(3, QRectF(0, 0, 1000, 600), 10),
                 (QList<QRectF>{QRectF(10, 10, 485, 580), QRectF(505, 10, 485, 285), QRectF(505, 305, 485, 285)}));
        QCOMPARE(LinaraMath::stack(2, QRectF(0, 0, 1000, 600), 10).at(1), QRectF(505, 10, 485, 580));
        Width w = Width::half;
        for (int i = 0; i < 4; ++i)
            w = LinaraMath::next(w);
        QCOMPARE(w, Width::half);
        QCOMPARE(RawEnum::fromRawValue<Snap>(QStringLiteral("Left")), std::nullopt);
    }

    void windowFrame_data()
    {
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<std::optional<QRect>>("expected");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("rounded") << QRectF(292.8, 118.9, 854.4, 687.2) << std::optional<QRect>(QRect(293, 119, 854, 687));
        QTest::newRow("huge is clamped") << QRectF(1e308, -1e308, 1e308, 70000)
                                         << std::optional<QRect>(QRect(32767, -32768, 32767, 32767));
        QTest::newRow("not a number") << QRectF(nan, 0, 10, 10) << std::optional<QRect>();
        QTest::newRow("infinite") << QRectF(0, 0, std::numeric_limits<double>::infinity(), 10) << std::optional<QRect>();
        QTest::newRow("under a pixel") << QRectF(0, 0, 0.5, 10) << std::optional<QRect>();
        QTest::newRow("negative width") << QRectF(0, 0, -20, 10) << std::optional<QRect>();
        // An area smaller than two gaps gives degenerate frames; none is written.
        QTest::newRow("tiny area snap") << LinaraMath::snap(Snap::left, QRectF(0, 0, 10, 10), 24) << std::optional<QRect>();
        QTest::newRow("tiny area row") << LinaraMath::row(1, {}, QRectF(0, 0, 10, 10), 24, 0).at(0) << std::optional<QRect>();
    }
    void windowFrame()
    {
        QFETCH(QRectF, frame);
        QFETCH(std::optional<QRect>, expected);
        QCOMPARE(LinaraMath::windowFrame(frame), expected);
    }
};

QTEST_GUILESS_MAIN(TstLinaraMath)
#include "tst_linara_math.moc"
