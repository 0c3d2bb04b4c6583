// The weather and lyrics groups of "--selftest", pointed at a local server
// the way the whole program's tests point them: they pass against answers
// of the real shape and skip (count nothing) when nothing answers.

#include "core/self_test.h"
#include "support/local_http_server.h"

#include <QFile>
#include <QTest>

namespace {

QByteArray fixture(const QString& name)
{
    QFile f(QStringLiteral(QUELLIX_TEST_DATA "/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TstNetworkSelfTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void groups_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("served");
        QTest::newRow("weather") << "weather" << true;
        QTest::newRow("weather offline") << "weather" << false;
        QTest::newRow("lyrics") << "lyrics" << true;
        QTest::newRow("lyrics offline") << "lyrics" << false;
    }
    void groups()
    {
        QFETCH(QString, group);
        QFETCH(bool, served);
        LocalHttpServer server;
        server.set(QStringLiteral("/v1/search"), {200, fixture(QStringLiteral("weather/search_zurich.json"))});
        server.set(QStringLiteral("/v1/forecast"), {200, fixture(QStringLiteral("weather/forecast_zurich.json"))});
        server.set(QStringLiteral("/api/get"), {200, fixture(QStringLiteral("nowplaying/lrclib_get.json"))});
        // Nothing listens on port 1 of this machine: as good as no network.
        const QByteArray base = served ? server.base().toString().toUtf8() : QByteArrayLiteral("http://127.0.0.1:1");
        qputenv("APP_OPEN_METEO_URL", base);
        qputenv("APP_LRCLIB_URL", base);
        SelfTest::resetForTesting();
        if (group == QLatin1String("weather"))
            SelfTest::weather();
        else
            SelfTest::lyrics();
        QCOMPARE(SelfTest::count(), served ? 1 : 0);
        QCOMPARE(SelfTest::failures(), 0);
        if (served && group == QLatin1String("lyrics"))
            QVERIFY(server.requests.last().contains("User-Agent: Quellix/1.0 (selftest)"));
    }
};

QTEST_GUILESS_MAIN(TstNetworkSelfTest)
#include "tst_network_selftest.moc"
