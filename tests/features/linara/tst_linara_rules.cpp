// The geometry of the window row and the window-tool rules, and the layouts
// file read layout by layout.

#include "features/linara/rules/linara_math.h"
#include "features/linara/rules/window_layout.h"
#include "features/windowtools/rules/window_tool_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cmath>
#include <limits>

using LinaraMath::Snap;
using LinaraMath::Width;

Q_DECLARE_METATYPE(std::optional<Snap>)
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

class TstLinaraRules final : public QObject {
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

    void edge_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<std::optional<Snap>>("expected");
        QTest::newRow("top") << QPointF(500, 0) << std::optional<Snap>(Snap::full);
        QTest::newRow("above by the threshold") << QPointF(500, -12) << std::optional<Snap>(Snap::full);
        QTest::newRow("too far above") << QPointF(500, -12.5) << std::optional<Snap>();
        QTest::newRow("top wins in the corner") << QPointF(5, 5) << std::optional<Snap>(Snap::full);
        QTest::newRow("left") << QPointF(5, 400) << std::optional<Snap>(Snap::left);
        QTest::newRow("right") << QPointF(1000, 400) << std::optional<Snap>(Snap::right);
        QTest::newRow("right outside") << QPointF(1011, 400) << std::optional<Snap>(Snap::right);
        QTest::newRow("grown edge excluded") << QPointF(1012, 400) << std::optional<Snap>();
        QTest::newRow("bottom never") << QPointF(500, 799) << std::optional<Snap>();
        QTest::newRow("not a number") << QPointF(std::nan(""), 0) << std::optional<Snap>();
    }
    void edge()
    {
        QFETCH(QPointF, point);
        QFETCH(std::optional<Snap>, expected);
        QCOMPARE(WindowToolRules::edge(point, QRectF(0, 0, 1000, 800), 12), expected);
    }

    void smallRules()
    {
        QCOMPARE(WindowToolRules::nextIndex(1, 3), std::optional<int>(2));
        QCOMPARE(WindowToolRules::nextIndex(2, 3), std::optional<int>(0));
        QCOMPARE(WindowToolRules::nextIndex(std::nullopt, 3), std::optional<int>(0));
        QCOMPARE(WindowToolRules::nextIndex(7, 3), std::optional<int>(0));
        QCOMPARE(WindowToolRules::nextIndex(-1, 3), std::optional<int>(0));
        QCOMPARE(WindowToolRules::nextIndex(0, 0), std::nullopt);
        QCOMPARE(WindowToolRules::excludedIdentifiers(QStringLiteral(" a.desktop ,\n\n b.desktop\r\na.desktop ")),
                 (QSet<QString>{QStringLiteral("a.desktop"), QStringLiteral("b.desktop")}));
        QVERIFY(WindowToolRules::excludedIdentifiers(QStringLiteral(" ,\n , ")).isEmpty());
        QCOMPARE(WindowToolRules::movedToNextDisplay(QRectF(100, 80, 400, 200), QRectF(0, 0, 1000, 800),
                                                     QRectF(2000, 100, 500, 400)),
                 QRectF(2050, 140, 200, 100));
        QCOMPARE(WindowToolRules::movedToNextDisplay(QRectF(100, 80, 400, 200), QRectF(0, 0, 0, 800),
                                                     QRectF(2000, 100, 500, 400)).x(),
                 2100.0);
        QCOMPARE(WindowToolRules::previewSize(QSizeF(1280, 800)), QSize(640, 400));
        QCOMPARE(WindowToolRules::previewSize(QSizeF(160, 100)), QSize(640, 400));
        QCOMPARE(WindowToolRules::previewSize(QSizeF(1000, 2000)), QSize(200, 400));
        QCOMPARE(WindowToolRules::previewSize(QSizeF(1, 5000)), QSize(1, 400));
    }

    void matches_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("expected");
        QTest::newRow("empty matches all") << QString() << true;
        QTest::newRow("blanks match all") << QStringLiteral(" \t") << true;
        QTest::newRow("two words, any order, app and title") << QStringLiteral("bericht terminal") << true;
        QTest::newRow("case and accents fold") << QStringLiteral("ZURICH TERMINAL") << true;
        QTest::newRow("composed query, decomposed title") << QStringLiteral("zürich") << true;
        QTest::newRow("one word missing") << QStringLiteral("bericht firefox") << false;
    }
    void matches()
    {
        QFETCH(QString, query);
        QFETCH(bool, expected);
        // The title holds ü as u + combining diaeresis.
        const QString title = QStringLiteral("Bericht Zu") + QChar(0x0308) + QStringLiteral("rich");
        QCOMPARE(WindowToolRules::matches(query, QStringLiteral("Terminal"), title), expected);
    }

    void codePointOrder()
    {
        // Upper case before lower case; after composition, not by locale; a
        // character beyond the basic plane after U+FFFD.
        QVERIFY(WindowToolRules::compareCodePoints(QStringLiteral("Zeta"), QStringLiteral("alpha")) < 0);
        QVERIFY(WindowToolRules::compareCodePoints(QStringLiteral("u") + QChar(0x0308), QStringLiteral("ü")) == 0);
        QVERIFY(WindowToolRules::compareCodePoints(QString::fromUcs4(U"\U0001F600"), QString(QChar(0xFFFD))) > 0);
    }

    void layoutsDecodeOneByOne()
    {
        const QByteArray file = R"([
          {"id": "1B4E28BA-2FA1-11D2-883F-0016D3CCA427", "name": "Arbeit",
           "entries": [{"bundleID": "xterm.desktop", "title": "a", "frame": [[1, 2], [3, 4]]}]},
          {"id": "2B4E28BA-2FA1-11D2-883F-0016D3CCA427", "name": "Kaputt",
           "entries": [{"bundleID": "xterm.desktop", "frame": [[1, 2], [3, 4]]}]},
          {"id": "3B4E28BA-2FA1-11D2-883F-0016D3CCA427", "name": 7, "entries": []},
          {"id": "kein-uuid", "name": "X", "entries": []},
          {"id": "4B4E28BA-2FA1-11D2-883F-0016D3CCA427", "name": "Gross",
           "entries": [{"bundleID": "b", "appPath": "/x", "title": "", "frame": [[1e308, 0], [1, 1]]}]}
        ])";
        const auto decoded = WindowLayouts::decode(QJsonDocument::fromJson(file).array());
        QCOMPARE(decoded.skipped, 3);
        QVERIFY(!decoded.unreadable);
        QCOMPARE(decoded.layouts.size(), 2);
        QCOMPARE(decoded.layouts.at(0).name, QStringLiteral("Arbeit"));
        QCOMPARE(decoded.layouts.at(0).entries.at(0).appPath, std::nullopt);
        QCOMPARE(decoded.layouts.at(1).entries.at(0).appPath, std::optional<QString>(QStringLiteral("/x")));
        QVERIFY(WindowLayouts::decode(QJsonValue(QStringLiteral("x"))).unreadable);
        // Round trip: the id in upper case, the frame as two pairs.
        const QJsonValue encoded = decoded.layouts.at(0).toJson();
        QCOMPARE(encoded[QStringLiteral("id")].toString(), QStringLiteral("1B4E28BA-2FA1-11D2-883F-0016D3CCA427"));
        QCOMPARE(WindowLayout::fromJson(encoded), std::optional<WindowLayout>(decoded.layouts.at(0)));
    }

    void names()
    {
        QCOMPARE(WindowLayouts::savedName(QStringLiteral(" \tArbeit  "), 5), QStringLiteral("Arbeit"));
        QCOMPARE(WindowLayouts::savedName(QStringLiteral("   "), 2), QStringLiteral("Anordnung 3"));
        // Line breaks are not trimmed.
        QCOMPARE(WindowLayouts::trimmedName(QStringLiteral("\nA ")), QStringLiteral("\nA"));
    }
};

QTEST_GUILESS_MAIN(TstLinaraRules)
#include "tst_linara_rules.moc"
