#include "features/systemtools/rules/favorite_tool_action.h"
#include "features/systemtools/rules/quick_tools_rules.h"
#include "kit/json_codec.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

namespace {

FavoriteToolAction favorite(const QString& title)
{
    return FavoriteToolAction{QUuid::createUuid(), title, FavoriteToolAction::Kind::file, QStringLiteral("/tmp/") + title};
}

QStringList titles(const QList<FavoriteToolAction>& list)
{
    QStringList out;
    for (const auto& f : list)
        out << f.title;
    return out;
}

std::optional<QList<FavoriteToolAction>> decode(const QByteArray& json)
{
    const QJsonDocument d = QJsonDocument::fromJson(json);
    return JsonCodec<QList<FavoriteToolAction>>::decode(d.isArray() ? QJsonValue(d.array()) : QJsonValue(d.object()));
}

} // namespace

class TstQuickToolsRules final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void favoritesFileForm()
    {
        const QList<FavoriteToolAction> list{
            {QUuid::fromString(QStringLiteral("{0b7d5f9e-1c2a-4e3b-9f00-aa11bb22cc33}")), QStringLiteral("Notizen"),
             FavoriteToolAction::Kind::application, QStringLiteral("/usr/share/applications/notizen.desktop")},
            favorite(QStringLiteral("b"))};
        const QByteArray bytes = jsonFileBytes(JsonCodec<QList<FavoriteToolAction>>::encode(list));
        // Sorted keys, an upper-case id, and a reader that takes back what was written.
        QVERIFY(bytes.indexOf("\"id\"") < bytes.indexOf("\"kind\""));
        QVERIFY(bytes.indexOf("\"kind\"") < bytes.indexOf("\"target\""));
        QVERIFY(bytes.indexOf("\"target\"") < bytes.indexOf("\"title\""));
        QVERIFY(bytes.contains("0B7D5F9E-1C2A-4E3B-9F00-AA11BB22CC33"));
        QCOMPARE(decode(bytes), std::optional(list));
        // Escaped slashes and unknown keys are read as well.
        const auto escaped = decode(R"([{"id":"0B7D5F9E-1C2A-4E3B-9F00-AA11BB22CC33","kind":"file","target":"\/tmp\/a","title":"a","extra":1}])");
        QVERIFY(escaped);
        QCOMPARE(escaped->constFirst().target, QStringLiteral("/tmp/a"));
    }

    void badEntrySpoilsTheList_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("unknown kind") << QByteArray(R"([{"id":"0B7D5F9E-1C2A-4E3B-9F00-AA11BB22CC33","kind":"script","target":"x","title":"x"}])");
        QTest::newRow("missing title") << QByteArray(R"([{"id":"0B7D5F9E-1C2A-4E3B-9F00-AA11BB22CC33","kind":"file","target":"x"}])");
        QTest::newRow("bad id") << QByteArray(R"([{"id":"nope","kind":"file","target":"x","title":"x"}])");
        QTest::newRow("number as title") << QByteArray(R"([{"id":"0B7D5F9E-1C2A-4E3B-9F00-AA11BB22CC33","kind":"file","target":"x","title":3}])");
        QTest::newRow("object, not list") << QByteArray(R"({"id":"0B7D5F9E-1C2A-4E3B-9F00-AA11BB22CC33"})");
    }
    void badEntrySpoilsTheList()
    {
        QFETCH(QByteArray, json);
        QVERIFY(!decode(json));
    }

    // Random damage to a valid file never crashes the decoder.
    void decoderFuzz()
    {
        const QByteArray valid = jsonFileBytes(JsonCodec<QList<FavoriteToolAction>>::encode({favorite(QStringLiteral("a")), favorite(QStringLiteral("b"))}));
        QRandomGenerator random(120);
        for (int round = 0; round < 3000; ++round) {
            QByteArray bytes = valid;
            for (int i = random.bounded(1, 6); i > 0; --i)
                bytes[random.bounded(bytes.size())] = char(random.bounded(256));
            if (const auto list = decode(bytes))
                QVERIFY(list->size() <= 2);
        }
    }

    void moveSwaps_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("first down") << 0 << 1 << QStringList{"b", "a", "c"};
        QTest::newRow("last up") << 2 << -1 << QStringList{"a", "c", "b"};
        QTest::newRow("swap, not shift") << 0 << 2 << QStringList{"c", "b", "a"};
        QTest::newRow("first up") << 0 << -1 << QStringList();
        QTest::newRow("last down") << 2 << 1 << QStringList();
    }
    void moveSwaps()
    {
        QFETCH(int, index);
        QFETCH(int, offset);
        QFETCH(QStringList, expected);
        const QList<FavoriteToolAction> list{favorite(QStringLiteral("a")), favorite(QStringLiteral("b")), favorite(QStringLiteral("c"))};
        const auto moved = FavoriteList::moved(list, list.at(index).id, offset);
        QCOMPARE(moved.has_value(), !expected.isEmpty());
        if (moved)
            QCOMPARE(titles(*moved), expected);
        QVERIFY(!FavoriteList::moved(list, QUuid::createUuid(), 1));
    }

    void limit()
    {
        QVERIFY(FavoriteList::canAdd(15));
        QVERIFY(!FavoriteList::canAdd(16));
        QVERIFY(!FavoriteList::canAdd(20));
    }

    void placement_data()
    {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QPoint>("origin");
        // A 1920 × 1040 visible area below a 40-point bar, a 560 × 480 panel.
        QTest::newRow("middle: centred on the pointer") << QPoint(960, 560) << QPoint(680, 320);
        QTest::newRow("10 from the right edge") << QPoint(1910, 560) << QPoint(1360, 320);
        QTest::newRow("bottom right corner") << QPoint(1919, 1079) << QPoint(1360, 600);
        QTest::newRow("top left corner") << QPoint(0, 0) << QPoint(0, 40);
    }
    void placement()
    {
        QFETCH(QPoint, pointer);
        QFETCH(QPoint, origin);
        QCOMPARE(QuickToolsRules::placement(pointer, QRect(0, 40, 1920, 1040), QSize(560, 480)), origin);
    }

    void ringGoesClockwiseFromTheTop()
    {
        const QSizeF area(400, 300);
        const QPointF top = QuickToolsRules::radialCentre(0, area);
        QCOMPARE(top.x(), 200.0);
        QCOMPARE(top.y(), 150.0 - 128);
        const QPointF right = QuickToolsRules::radialCentre(2, area);
        QCOMPARE(right.x(), 200.0 + 148);
        QVERIFY(std::abs(right.y() - 150) < 1e-9);
        const QPointF upperRight = QuickToolsRules::radialCentre(1, area);
        QVERIFY(upperRight.x() > 200 && upperRight.y() < 150);
    }

    void submitOrder_data()
    {
        using S = QuickToolsRules::Submit;
        QTest::addColumn<QuickToolsRules::Candidates>("candidates");
        QTest::addColumn<S>("expected");
        QTest::newRow("conversion first") << QuickToolsRules::Candidates{true, true, true, true, true, true} << S::conversion;
        QTest::newRow("calculation over favourite") << QuickToolsRules::Candidates{false, true, true, true, true, true} << S::calculation;
        QTest::newRow("favourite over app") << QuickToolsRules::Candidates{false, false, true, true, true, true} << S::favorite;
        QTest::newRow("app over file") << QuickToolsRules::Candidates{false, false, false, true, true, true} << S::app;
        QTest::newRow("file over window") << QuickToolsRules::Candidates{false, false, false, false, true, true} << S::file;
        QTest::newRow("window") << QuickToolsRules::Candidates{false, false, false, false, false, true} << S::window;
        QTest::newRow("nothing") << QuickToolsRules::Candidates{} << S::nothing;
    }
    void submitOrder()
    {
        QFETCH(QuickToolsRules::Candidates, candidates);
        QFETCH(QuickToolsRules::Submit, expected);
        QCOMPARE(QuickToolsRules::submit(candidates), expected);
    }

    void conversions_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("text");
        QTest::newRow("the bar's own example") << QStringLiteral("5 km in mi") << QStringLiteral("3.107 mi");
        QTest::newRow("label of the target") << QStringLiteral("1 l in floz") << QStringLiteral("33.814 fl oz");
        QTest::newRow("units of different kinds") << QStringLiteral("5 km in kg") << QString();
        QTest::newRow("currency is the tile's") << QStringLiteral("100 chf in eur") << QString();
        QTest::newRow("clock time is the tile's") << QStringLiteral("15:00 zürich in tokio") << QString();
        QTest::newRow("a calculation") << QStringLiteral("2+3*4") << QString();
    }
    void conversions()
    {
        QFETCH(QString, query);
        QFETCH(QString, text);
        QCOMPARE(QuickToolsRules::conversion(query).value_or(QString()), text);
    }

    void numbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 14.0 << QStringLiteral("14");
        QTest::newRow("fraction") << 2.5 << QStringLiteral("2.5");
        QTest::newRow("negative") << -0.5 << QStringLiteral("-0.5");
        QTest::newRow("third") << 1.0 / 3 << QStringLiteral("0.3333333333");
        QTest::newRow("huge") << 1e300 << QStringLiteral("1e+300");
        QTest::newRow("zero") << -0.0 << QStringLiteral("0");
    }
    void numbers()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(QuickToolsRules::formatNumber(value), text);
    }
};

Q_DECLARE_METATYPE(QuickToolsRules::Candidates)

QTEST_APPLESS_MAIN(TstQuickToolsRules)
#include "tst_quick_tools_rules.moc"
