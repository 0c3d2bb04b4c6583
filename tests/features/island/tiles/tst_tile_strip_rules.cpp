#include "features/island/tiles/rules/tile_strip_rules.h"

#include <QTest>

using namespace TileStripRules;

class TstTileStripRules final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void edgesAndOverflow_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("content");
        QTest::addColumn<double>("frame");
        QTest::addColumn<bool>("overflows");
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("leading");
        QTest::addColumn<bool>("trailing");
        QTest::newRow("not measured yet") << 0.0 << 1.0 << 1.0 << false << false << false << true << true;
        QTest::newRow("fits") << 0.0 << 400.0 << 632.0 << false << false << false << true << true;
        QTest::newRow("wider by one point") << 0.0 << 633.0 << 632.0 << false << false << false << true << true;
        QTest::newRow("at the start") << 0.0 << 1000.0 << 632.0 << true << false << true << true << false;
        QTest::newRow("one point counts as the start") << 1.0 << 1000.0 << 632.0 << true << false << true << true << false;
        QTest::newRow("in the middle") << 100.0 << 1000.0 << 632.0 << true << true << true << false << false;
        QTest::newRow("end within a point") << 367.0 << 1000.0 << 632.0 << true << true << false << false << true;
    }

    void edgesAndOverflow()
    {
        QFETCH(double, offset);
        QFETCH(double, content);
        QFETCH(double, frame);
        QFETCH(bool, overflows);
        QFETCH(bool, left);
        QFETCH(bool, right);
        QFETCH(bool, leading);
        QFETCH(bool, trailing);
        QCOMPARE(overflow(content, frame), overflows);
        QCOMPARE(moreOnLeft(offset), left);
        QCOMPARE(moreOnRight(offset, frame, content), right);
        QCOMPARE(edges({offset, content, frame}), (Edges{leading, trailing}));
    }

    void scrollThumb_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("content");
        QTest::addColumn<double>("frame");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("x");
        QTest::newRow("start") << 0.0 << 1264.0 << 632.0 << 316.0 << 0.0;
        QTest::newRow("half way") << 316.0 << 1264.0 << 632.0 << 316.0 << 158.0;
        QTest::newRow("end") << 632.0 << 1264.0 << 632.0 << 316.0 << 316.0;
        QTest::newRow("overscrolled") << 900.0 << 1264.0 << 632.0 << 316.0 << 316.0;
        QTest::newRow("very long row keeps 24") << 0.0 << 100000.0 << 632.0 << 24.0 << 0.0;
        QTest::newRow("row that fits") << 0.5 << 500.0 << 632.0 << 632.0 << 0.0;
    }

    void scrollThumb()
    {
        QFETCH(double, offset);
        QFETCH(double, content);
        QFETCH(double, frame);
        QFETCH(double, width);
        QFETCH(double, x);
        const Thumb t = thumb(offset, content, frame);
        QCOMPARE(t.width, width);
        QCOMPARE(t.x, x);
    }

    void paging_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("set");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("target"); // -1: no change
        QTest::newRow("empty list") << 1 << -1 << false << 0 << -1;
        QTest::newRow("right from nothing") << 1 << -1 << false << 4 << 1;
        QTest::newRow("left from nothing sets the first") << -1 << -1 << false << 4 << 0;
        QTest::newRow("left at the first") << -1 << 0 << true << 4 << -1;
        QTest::newRow("right at the last") << 1 << 3 << true << 4 << -1;
        QTest::newRow("right") << 1 << 1 << true << 4 << 2;
        QTest::newRow("left") << -1 << 2 << true << 4 << 1;
        QTest::newRow("position left the list") << -1 << -1 << true << 4 << -1;
    }

    void paging()
    {
        QFETCH(int, direction);
        QFETCH(int, current);
        QFETCH(bool, set);
        QFETCH(int, count);
        QFETCH(int, target);
        const auto moved = page(direction, current, set, count);
        QCOMPARE(moved.value_or(-1), target);
    }

    void leadingTile()
    {
        const QList<double> starts{0, 160, 416, 736};
        QCOMPARE(tileAt(0, starts), 0);
        QCOMPARE(tileAt(158, starts), 0);
        QCOMPARE(tileAt(159, starts), 1);
        QCOMPARE(tileAt(5000, starts), 3);
        QCOMPARE(tileAt(0, {}), -1);
    }
};

QTEST_APPLESS_MAIN(TstTileStripRules)
#include "tst_tile_strip_rules.moc"
