#include "ui/grid_probes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

class TstGridProbes final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void encodesInFieldOrder();
    void decodes_data();
    void decodes();
    void notifiesOnChange();
};

void TstGridProbes::encodesInFieldOrder()
{
    GridProbes::Probe probe{GridProbes::Kind::area, QStringLiteral("Kopf"), QStringLiteral("insel"), std::nullopt,
                            4, 1.5, 2, 300, 40};
    QCOMPARE(probe.encoded(),
             QByteArray("{\"kind\":\"area\",\"name\":\"Kopf\",\"area\":\"insel\",\"inset\":4,\"x\":1.5,\"y\":2,\"width\":300,\"height\":40}"));
    QVERIFY(!probe.toJson().toObject().contains(QStringLiteral("edge")));
    QCOMPARE(GridProbes::Probe::fromJson(probe.toJson()), probe);
    probe.edge = QStringLiteral("oben \"links\"");
    QVERIFY(probe.encoded().contains("\"area\":\"insel\",\"edge\":\"oben \\\"links\\\"\",\"inset\""));
    QCOMPARE(GridProbes::Probe::fromJson(QJsonDocument::fromJson(probe.encoded()).object()), probe);
}

void TstGridProbes::decodes_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("hasEdge");
    const QByteArray base = "\"name\":\"a\",\"area\":\"b\",\"inset\":0,\"x\":1,\"y\":2,\"width\":3,\"height\":4";
    QTest::newRow("edge null") << "{\"kind\":\"probe\",\"edge\":null," + base + "}" << true << false;
    QTest::newRow("edge text") << "{\"kind\":\"probe\",\"edge\":\"top\"," + base + "}" << true << true;
    QTest::newRow("extra keys ignored") << "{\"kind\":\"area\",\"more\":[1]," + base + "}" << true << false;
    QTest::newRow("kind in wrong case") << "{\"kind\":\"Area\"," + base + "}" << false << false;
    QTest::newRow("missing inset") << QByteArray("{\"kind\":\"area\",\"name\":\"a\",\"area\":\"b\",\"x\":1,\"y\":2,\"width\":3,\"height\":4}") << false << false;
    QTest::newRow("number as text") << QByteArray("{\"kind\":\"area\",\"name\":\"a\",\"area\":\"b\",\"inset\":\"0\",\"x\":1,\"y\":2,\"width\":3,\"height\":4}") << false << false;
    QTest::newRow("edge of wrong type") << "{\"kind\":\"probe\",\"edge\":5," + base + "}" << false << false;
    QTest::newRow("not an object") << QByteArray("[1]") << false << false;
}

void TstGridProbes::decodes()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, ok);
    QFETCH(bool, hasEdge);
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    const QJsonValue value = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    const auto probe = GridProbes::Probe::fromJson(value);
    QCOMPARE(probe.has_value(), ok);
    if (probe)
        QCOMPARE(probe->edge.has_value(), hasEdge);
}

void TstGridProbes::notifiesOnChange()
{
    GridProbes probes;
    QSignalSpy changed(&probes, &GridProbes::probesChanged);
    QMap<QString, GridProbes::Probe> map{{QStringLiteral("k"), GridProbes::Probe{}}};
    probes.setProbes(map);
    probes.setProbes(map);
    QCOMPARE(changed.count(), 1);
}

QTEST_GUILESS_MAIN(TstGridProbes)
#include "tst_grid_probes.moc"
