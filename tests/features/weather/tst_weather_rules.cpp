#include "features/weather/rules/weather_rules.h"

#include <QFile>
#include <QTest>
#include <QTimeZone>
#include <QUrlQuery>

namespace {

QByteArray fixture(const char* name)
{
    QFile f(QStringLiteral(QUELLIX_TEST_DATA "/weather/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QDateTime fetched = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

} // namespace

class TstWeatherRules final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void picksComingHours_data()
    {
        QTest::addColumn<QStringList>("times");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QList<double>>("expected");
        const QStringList t{"2026-12-15T22:00", "2026-12-15T23:00", "2026-12-16T00:00"};
        const QList<double> v{1, 2, 3};
        QTest::newRow("minutes do not count") << t << v << "2026-12-15T22:45" << QList<double>{1, 2, 3};
        QTest::newRow("across midnight") << t << v << "2026-12-15T23:10" << QList<double>{2, 3};
        QTest::newRow("last hour") << t << v << "2026-12-16T00:59" << QList<double>{3};
        QTest::newRow("after the series") << t << v << "2026-12-16T01:00" << QList<double>{};
        QTest::newRow("before the series") << t << v << "2026-12-14T01:00" << QList<double>{1, 2, 3};
        QTest::newRow("short now") << t << v << "2026-12-15" << QList<double>{};
        QTest::newRow("unequal lists") << t << QList<double>{1, 2} << "2026-12-15T22:00" << QList<double>{};
    }
    void picksComingHours()
    {
        QFETCH(QStringList, times);
        QFETCH(QList<double>, values);
        QFETCH(QString, now);
        QFETCH(QList<double>, expected);
        QCOMPARE(WeatherHours::next(times, values, now, 2 + 1), expected);
    }

    void describesCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("day");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("text");
        QTest::newRow("clear night") << 0 << false << "moon.stars.fill" << "Klar";
        QTest::newRow("2 by night") << 2 << false << "cloud.moon.fill" << "Leicht bewölkt";
        QTest::newRow("3 by day") << 3 << true << "cloud.fill" << "Bedeckt";
        QTest::newRow("3 by night") << 3 << false << "cloud.fill" << "Bedeckt";
        QTest::newRow("showers") << 81 << true << "cloud.rain.fill" << "Regen";
        QTest::newRow("snow grains") << 77 << true << "cloud.snow.fill" << "Schnee";
        QTest::newRow("thunder") << 99 << false << "cloud.bolt.rain.fill" << "Gewitter";
        QTest::newRow("4") << 4 << true << "cloud.fill" << "–";
        QTest::newRow("100") << 100 << true << "cloud.fill" << "–";
        QTest::newRow("-1") << -1 << false << "cloud.fill" << "–";
    }
    void describesCodes()
    {
        QFETCH(int, code);
        QFETCH(bool, day);
        QFETCH(QString, symbol);
        QFETCH(QString, text);
        QCOMPARE(WeatherCode::describe(code, day), (WeatherCode::Description{symbol, text}));
    }

    void scalesTheCurve()
    {
        QCOMPARE(Sparkline::normalized({}), QList<double>{});
        QCOMPARE(Sparkline::normalized({10, 12, 14}), (QList<double>{0, 0.5, 1}));
        QCOMPARE(Sparkline::normalized({3, 3.00001, 3}), (QList<double>{0.5, 0.5, 0.5}));
        QCOMPARE(Sparkline::normalized({-7}), QList<double>{0.5});
        // Highest 2 points below the top, lowest 2 above the bottom.
        QCOMPARE(Sparkline::points({0, 0.5, 1}, QSizeF(100, 20)),
                 (QList<QPointF>{{0, 18}, {50, 10}, {100, 2}}));
        QVERIFY(Sparkline::points({0.5}, QSizeF(100, 20)).isEmpty());
    }

    void writesDegreesAndAge_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("-0.5") << -0.5 << "-1";
        QTest::newRow("-0.4 is no minus zero") << -0.4 << "0";
        QTest::newRow("2.5") << 2.5 << "3";
        QTest::newRow("2.4") << 2.4 << "2";
        QTest::newRow("large") << 12345.6 << "12346";
    }
    void writesDegreesAndAge()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(WeatherText::degrees(value), text);
    }

    void writesAge_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("59 s") << 59 << "gerade";
        QTest::newRow("60 s") << 60 << "vor 1 Min.";
        QTest::newRow("125 s") << 125 << "vor 2 Min.";
        QTest::newRow("90 min") << 5400 << "vor 90 Min.";
        QTest::newRow("future") << -300 << "gerade";
    }
    void writesAge()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(WeatherText::age(fetched, fetched.addSecs(seconds)), text);
    }

    void buildsAddresses()
    {
        const QUrl base(QStringLiteral("https://geocoding-api.open-meteo.com"));
        QCOMPARE(OpenMeteo::searchURL(base, QStringLiteral("St. Gallen & Co")).toString(QUrl::FullyEncoded),
                 QStringLiteral("https://geocoding-api.open-meteo.com/v1/search?name=St.%20Gallen%20%26%20Co&count=1&language=de"));
        const QUrl forecast = OpenMeteo::forecastURL(QUrl(QStringLiteral("https://api.open-meteo.com")), {QStringLiteral("Zürich"), 47.36667, 8.55});
        QCOMPARE(forecast.path(), QStringLiteral("/v1/forecast"));
        const QUrlQuery q(forecast);
        QCOMPARE(q.queryItemValue(QStringLiteral("latitude")), QStringLiteral("47.36667"));
        QCOMPARE(q.queryItemValue(QStringLiteral("longitude")), QStringLiteral("8.55"));
        QCOMPARE(q.queryItemValue(QStringLiteral("timezone")), QStringLiteral("auto"));
        QCOMPARE(q.queryItemValue(QStringLiteral("forecast_days")), QStringLiteral("2"));
    }

    void readsRealAnswers()
    {
        const auto place = OpenMeteo::decodeSearch(fixture("search_zurich.json"));
        QVERIFY(place);
        QCOMPARE(place->name, QStringLiteral("Zürich"));
        QCOMPARE(place->latitude, 47.36667);
        QVERIFY(!OpenMeteo::decodeSearch(fixture("search_none.json")));
        QVERIFY(!OpenMeteo::decodeSearch(R"({"results":[]})"));

        const auto w = OpenMeteo::decodeForecast(fixture("forecast_zurich.json"), QStringLiteral("Zürich"), fetched);
        QVERIFY(w);
        QCOMPARE(w->temperature, -0.5);
        QCOMPARE(w->feelsLike, -4.2);
        QCOMPARE(w->code, 3);
        QVERIFY(!w->isDay);
        QCOMPARE(w->high, 2.5);
        QCOMPARE(w->low, -3.4);
        QCOMPARE(w->sunrise, QStringLiteral("08:08"));
        QCOMPARE(w->sunset, QStringLiteral("16:34"));
        QCOMPARE(w->hours.size(), 12);
        QCOMPARE(w->hours.first(), -0.5); // from 22:00, the reading's hour
        QCOMPARE(w->fetched, fetched);

        // No hourly series, no apparent temperature, empty daily lists.
        const auto bare = OpenMeteo::decodeForecast(fixture("forecast_bare.json"), QStringLiteral("X"), fetched);
        QVERIFY(bare);
        QCOMPARE(bare->feelsLike, 7.0);
        QCOMPARE(bare->high, 0.0);
        QCOMPARE(bare->sunrise, QStringLiteral("–"));
        QVERIFY(bare->hours.isEmpty());
        QVERIFY(!OpenMeteo::decodeForecast(fixture("error.json"), QStringLiteral("X"), fetched));
    }

    void refusesBrokenForecasts_data()
    {
        QTest::addColumn<QByteArray>("body");
        const QByteArray daily = R"("daily":{"temperature_2m_max":[1],"temperature_2m_min":[0],"sunrise":["x"],"sunset":["y"]})";
        QTest::newRow("no current") << QByteArray("{" + daily + "}");
        QTest::newRow("code as text") << QByteArray(R"({"current":{"time":"2026-12-15T12:00","temperature_2m":1,"weather_code":"3","is_day":1},)" + daily + "}");
        QTest::newRow("code not whole") << QByteArray(R"({"current":{"time":"2026-12-15T12:00","temperature_2m":1,"weather_code":3.5,"is_day":1},)" + daily + "}");
        QTest::newRow("apparent null") << QByteArray(R"({"current":{"time":"t","temperature_2m":1,"apparent_temperature":null,"weather_code":3,"is_day":1},)" + daily + "}");
        QTest::newRow("daily missing list") << QByteArray(R"({"current":{"time":"t","temperature_2m":1,"weather_code":3,"is_day":1},"daily":{"temperature_2m_max":[1]}})");
        QTest::newRow("hourly wrong element") << QByteArray(R"({"current":{"time":"2026-12-15T12:00","temperature_2m":1,"weather_code":3,"is_day":1},)" + daily + R"(,"hourly":{"time":["a"],"temperature_2m":["b"]}})");
        QTest::newRow("top array") << QByteArray("[]");
    }
    void refusesBrokenForecasts()
    {
        QFETCH(QByteArray, body);
        QVERIFY(!OpenMeteo::decodeForecast(body, QStringLiteral("X"), fetched));
    }
};

QTEST_GUILESS_MAIN(TstWeatherRules)
#include "tst_weather_rules.moc"
