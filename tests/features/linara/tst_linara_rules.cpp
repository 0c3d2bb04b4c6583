// The window-tool rules, and the layouts file read layout by layout.

#include "features/linara/rules/window_layout.h"
#include "features/windowtools/rules/window_tool_rules.h"
#include "kit/linara_math.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cmath>

using LinaraMath::Snap;

Q_DECLARE_METATYPE(std::optional<Snap>)

class TstLinaraRules final : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
