#include "kit/svg_path.h"

#include <QTest>

class TstSvgPath final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parses_data();
    void parses();
    void refuses_data();
    void refuses();
    void arcIsASemicircleOnTheSweepSide_data();
    void arcIsASemicircleOnTheSweepSide();
    void hugeInputEndsWithAResult();
};

void TstSvgPath::parses_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("segments");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("separators only") << " ,\t ,\n" << "";
    QTest::newRow("commas and spaces alike") << "M0,0L10,10" << "M0,0 L10,10";
    QTest::newRow("spaces") << "M0 0 L10 10" << "M0,0 L10,10";
    QTest::newRow("bare pairs after M are lines")
        << "M0 0 10 0 10 10Z" << "M0,0 L10,0 L10,10 Z";
    QTest::newRow("relative move from origin") << "m5 5 l10 0" << "M5,5 L15,5";
    QTest::newRow("relative move after Z starts at subpath start")
        << "M10 10 L20 10 Z m5 0 l0 5" << "M10,10 L20,10 Z M15,10 L15,15";
    QTest::newRow("signs split numbers") << "M10-5" << "M10,-5";
    QTest::newRow("second dot starts a number") << "M1.5.5" << "M1.5,0.5";
    QTest::newRow("exponent") << "M1e2 -2.5E-1" << "M100,-0.25";
    QTest::newRow("trailing dot and plus sign") << "M1. +2" << "M1,2";
    QTest::newRow("H and V absolute") << "M1 2 H7 V9" << "M1,2 L7,2 L7,9";
    QTest::newRow("h and v relative, repeated") << "M1 2 h3 3 v-1" << "M1,2 L4,2 L7,2 L7,1";
    QTest::newRow("quadratic absolute") << "M0 0 Q5 5 10 0" << "M0,0 Q5,5 10,0";
    QTest::newRow("quadratic relative to the command's start")
        << "M10 10 q5 5 10 0 5 5 10 0" << "M10,10 Q15,15 20,10 Q25,15 30,10";
    QTest::newRow("other characters are skipped") << "M0;0 # L 3 @ 4" << "M0,0 L3,4";
}

void TstSvgPath::parses()
{
    QFETCH(QString, data);
    QFETCH(QString, segments);
    const auto path = SVGPath::parse(data);
    QVERIFY(path.has_value());
    QCOMPARE(SVGPath::describe(*path), segments);
}

void TstSvgPath::refuses_data()
{
    QTest::addColumn<QString>("data");
    QTest::newRow("number before any command") << "10 10 L 5 5";
    QTest::newRow("number after Z") << "M0 0 L1 1 Z 5 5";
    QTest::newRow("cubic") << "M0 0 C1 1 2 2 3 3";
    QTest::newRow("relative cubic") << "M0 0 L1 1 c1 1 2 2 3 3";
    QTest::newRow("smooth quadratic") << "M0 0 T1 1";
    QTest::newRow("letter that is no command") << "M0 0 X1 1";
    QTest::newRow("lone e is a letter") << "M0 0 L1 e";
    QTest::newRow("x without y at the end") << "M0 0 L5";
    QTest::newRow("letter where a number is due") << "M0 L1 1";
    QTest::newRow("quadratic missing its end") << "M0 0 Q1 1";
    QTest::newRow("arc radius zero") << "M0 0 A0 0 0 0 1 10 0";
    QTest::newRow("arc negative radius") << "M0 0 A-5 -5 0 0 1 -10 0";
    QTest::newRow("arc end not a diameter away") << "M0 0 A5 5 0 0 1 9 0";
    QTest::newRow("arc end on the start") << "M0 0 A5 5 0 0 1 0 0";
    QTest::newRow("arc missing flags") << "M0 0 A5 5 0 0";
    QTest::newRow("overflowing number") << "M1e400 0";
    QTest::newRow("relative steps leaving the finite range") << "M1e308 0 l1e308 0 l1e308 0";
    QTest::newRow("huge radius") << "M0 0 A1e308 1e308 0 0 1 10 0";
}

void TstSvgPath::refuses()
{
    QFETCH(QString, data);
    QVERIFY(!SVGPath::parse(data).has_value());
}

void TstSvgPath::arcIsASemicircleOnTheSweepSide_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QPointF>("through");
    QTest::newRow("sweep set bulges to negative y") << "M0 0 A5 5 0 0 1 10 0" << QPointF(5, -5);
    QTest::newRow("sweep clear bulges to positive y") << "M0 0 A5 5 0 0 0 10 0" << QPointF(5, 5);
    QTest::newRow("within a hundredth of the radius") << "M0 0 A5 5 0 0 1 10.04 0" << QPointF(5.02, -5);
    QTest::newRow("relative, vertical chord") << "M0 0 a5 5 0 1 1 0 10" << QPointF(5, 5);
}

void TstSvgPath::arcIsASemicircleOnTheSweepSide()
{
    QFETCH(QString, data);
    QFETCH(QPointF, through);
    const auto path = SVGPath::parse(data);
    QVERIFY(path.has_value());
    QCOMPARE(path->size(), 2);
    const SVGPath::Segment& arc = path->at(1);
    QCOMPARE(arc.kind, SVGPath::Segment::Kind::arc);
    QVERIFY(std::abs(arc.control.x() - through.x()) < 1e-9);
    QVERIFY(std::abs(arc.control.y() - through.y()) < 1e-9);
    // The angles as QPainterPath::arcTo reads them: starting at the start
    // point, half a turn, passing the bulge halfway.
    QCOMPARE(std::abs(arc.sweepAngle), 180.0);
    const auto at = [&](double degrees) {
        const double a = degrees * M_PI / 180;
        return arc.center + QPointF(std::cos(a), -std::sin(a)) * arc.radius;
    };
    const QPointF start = at(arc.startAngle);
    QVERIFY(std::hypot(start.x(), start.y()) < 0.05);
    const QPointF middle = at(arc.startAngle + arc.sweepAngle / 2);
    QVERIFY(std::hypot(middle.x() - through.x(), middle.y() - through.y()) < 0.05);
}

void TstSvgPath::hugeInputEndsWithAResult()
{
    // Long runs of repetition and of junk are read in one pass.
    QString lines = QStringLiteral("M0 0");
    lines.reserve(2'000'000);
    for (int i = 0; i < 100'000; ++i)
        lines += QStringLiteral(" 1 2");
    const auto many = SVGPath::parse(lines);
    QVERIFY(many.has_value());
    QCOMPARE(many->size(), 100'001);
    QVERIFY(!SVGPath::parse(QString(500'000, u'-') + QStringLiteral("1")).has_value());
    QVERIFY(SVGPath::parse(QString(500'000, u'.')).has_value());
}

QTEST_GUILESS_MAIN(TstSvgPath)
#include "tst_svg_path.moc"
