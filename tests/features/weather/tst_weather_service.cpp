// The weather service against a local server that answers like Open-Meteo,
// and the tile that shows it.

#include "core/http.h"
#include "core/prefs.h"
#include "features/weather/views/weather_tile.h"
#include "features/weather/weather_service.h"
#include "support/local_http_server.h"
#include "support/patience.h"

#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <algorithm>
#include <memory>

namespace {

QByteArray fixture(const QString& name)
{
    QFile f(QStringLiteral(QUELLIX_TEST_DATA "/weather/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using Answer = LocalHttpServer::Answer;

} // namespace

class TstWeatherService final : public QObject {
    Q_OBJECT
private:
    QDateTime clock = QDateTime::currentDateTimeUtc();
    std::unique_ptr<LocalHttpServer> server;
    std::unique_ptr<WeatherService> weather;
    /// Per city: how the server answers its search.
    QHash<QString, Answer> searches;
    Answer forecast;

    /// Sends a request of the test's own through the same transfers after
    /// whatever the service sent, and waits for its answer: a request the
    /// service made before it has reached the server by then. Named for a
    /// city, it is answered as that city's search is (with its delay). The
    /// count of the service's requests the server saw, or -1 when no answer
    /// came.
    qsizetype askedBehind(const QString& city = QString())
    {
        bool back = false;
        Http::Request request;
        request.url = server->url(QStringLiteral("/barrier"));
        if (!city.isEmpty())
            request.url.setQuery(QUrlQuery{{QStringLiteral("name"), city}});
        const Http::Call call = Http::send(request, this, [&back](const Http::Reply&) { back = true; });
        if (!QTest::qWaitFor([&back] { return back; }, 30'000))
            return -1;
        return std::count_if(server->requests.begin(), server->requests.end(),
                             [](const QByteArray& head) { return !head.startsWith("GET /barrier "); });
    }

private Q_SLOTS:
    void init()
    {
        server = std::make_unique<LocalHttpServer>();
        searches = {{QStringLiteral("Zürich"), Answer{200, fixture(QStringLiteral("search_zurich.json"))}},
                    {QStringLiteral("Nirgendwo"), Answer{200, fixture(QStringLiteral("search_none.json"))}}};
        forecast = Answer{200, fixture(QStringLiteral("forecast_zurich.json"))};
        server->handler = [this](const QUrl& url) {
            if (url.path() == QLatin1String("/v1/forecast"))
                return forecast;
            return searches.value(QUrlQuery(url).queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded),
                                  Answer{400, fixture(QStringLiteral("error.json"))});
        };
        weather = std::make_unique<WeatherService>(Prefs::shared(), [this] { return clock; });
        weather->setBases(server->base(), server->base());
        // No answer of the local server is given up on a busy machine,
        // where a short limit would time one out and the reading stay stale:
        // only the stalled case waits for the limit, and sets a short one.
        weather->setTimeoutMs(patience);
    }
    void cleanup()
    {
        weather.reset();
        server.reset();
        Prefs::shared().setWeatherCity(QString());
    }

    void readsTheCityWeather()
    {
        Prefs::shared().setWeatherCity(QStringLiteral("  Zürich\t"));
        WeatherTile tile(*weather, [] {});
        tile.show();
        QCOMPARE(tile.findChild<QLabel*>(QStringLiteral("message"))->text(), QStringLiteral("Stadt in den Einstellungen festlegen"));
        weather->start();
        QTRY_VERIFY_WITH_TIMEOUT(weather->current(), patience);
        QCOMPARE(weather->current()->place, QStringLiteral("Zürich"));
        QVERIFY(!weather->error());
        QVERIFY(server->requests.first().contains("name=Z%C3%BCrich&count=1&language=de "));
        // The tile: rounded temperature, description, the curve and summary.
        QCOMPARE(tile.findChild<QLabel*>(QStringLiteral("temperature"))->text(), QStringLiteral("-1°"));
        QCOMPARE(tile.findChild<QLabel*>(QStringLiteral("description"))->text(), QStringLiteral("Bedeckt"));
        QVERIFY(tile.findChild<TemperatureCurve*>()->isVisible());
        QCOMPARE(tile.findChild<QLabel*>(QStringLiteral("summary"))->text(), QStringLiteral("H 3°  T -3°  ·  gerade"));
        QVERIFY(!tile.findChild<QLabel*>(QStringLiteral("sun"))->isVisible());

        // Fresh on opening: nothing asked; older than 600 s: asked again.
        const qsizetype asked = server->requests.size();
        clock = clock.addSecs(600);
        weather->refreshIfStale();
        QCOMPARE(askedBehind(), asked);
        clock = clock.addSecs(1);
        weather->refreshIfStale();
        QTRY_COMPARE_WITH_TIMEOUT(server->requests.size(), asked + 3, patience);
        // The 600 s fetch runs only while the island shows the tile; a fresh
        // reading is not fetched again on opening.
        QVERIFY(!weather->timerActive());
        weather->setShown(true);
        QVERIFY(weather->timerActive());
        QCOMPARE(askedBehind(), asked + 2);
        weather->setShown(false);
        QVERIFY(!weather->timerActive());
        weather->stop();
        clock = clock.addSecs(5000);
        weather->refreshIfStale();
        QCOMPARE(askedBehind(), asked + 2);
    }

    void failuresGiveTheNotice_data()
    {
        QTest::addColumn<QString>("city");
        QTest::addColumn<int>("forecastKind"); // how the forecast answers
        QTest::newRow("nothing found") << "Nirgendwo" << 0;
        QTest::newRow("error answer") << "Atlantis" << 0;
        QTest::newRow("stalled forecast") << "Zürich" << int(Answer::Kind::stall);
        QTest::newRow("reset forecast") << "Zürich" << int(Answer::Kind::reset);
    }
    void failuresGiveTheNotice()
    {
        QFETCH(QString, city);
        QFETCH(int, forecastKind);
        forecast.kind = Answer::Kind(forecastKind);
        if (forecast.kind == Answer::Kind::stall)
            weather->setTimeoutMs(500);
        Prefs::shared().setWeatherCity(city);
        WeatherTile tile(*weather, [] {});
        weather->start();
        QTRY_COMPARE_WITH_TIMEOUT(weather->error(), std::optional<QString>(QStringLiteral("Wetter nicht verfügbar")), patience);
        QVERIFY(!weather->current());
        QCOMPARE(tile.findChild<QLabel*>(QStringLiteral("message"))->text(), QStringLiteral("Wetter nicht verfügbar"));
    }

    void cityChangeDropsTheOldReading()
    {
        Prefs::shared().setWeatherCity(QStringLiteral("Zürich"));
        weather->start();
        QTRY_VERIFY_WITH_TIMEOUT(weather->current(), patience);
        // The same city failing keeps its reading beside the notice ...
        forecast.kind = Answer::Kind::reset;
        weather->refresh(true);
        QTRY_VERIFY_WITH_TIMEOUT(weather->error(), patience);
        QVERIFY(weather->current());
        // ... a mistyped city does not show the old city's weather.
        forecast.kind = Answer::Kind::answer;
        Prefs::shared().setWeatherCity(QStringLiteral("Zürch"));
        weather->refresh(true);
        QTRY_VERIFY_WITH_TIMEOUT(!weather->current(), patience);
        QCOMPARE(weather->error(), std::optional<QString>(QStringLiteral("Wetter nicht verfügbar")));

        // A slow answer for the earlier city is dropped for the newer one.
        Prefs::shared().setWeatherCity(QStringLiteral("Zürich"));
        searches[QStringLiteral("Zürich")].delayMs = 300;
        weather->refresh(true);
        Prefs::shared().setWeatherCity(QStringLiteral("Nirgendwo"));
        weather->refresh(true);
        const auto forecasts = [this] {
            return std::count_if(server->requests.begin(), server->requests.end(),
                                 [](const QByteArray& head) { return head.startsWith("GET /v1/forecast"); });
        };
        const qsizetype forecastsBefore = forecasts();
        // An answer with the same delay, asked after the earlier city's, is
        // back once that one has gone out; a forecast it would have led to
        // has been asked by the time a further answer is back.
        QVERIFY(askedBehind(QStringLiteral("Zürich")) >= 0);
        QVERIFY(askedBehind() >= 0);
        QCOMPARE(forecasts(), forecastsBefore);
        QVERIFY(!weather->current());
        QVERIFY(weather->error());

        // An empty city clears both and asks nothing.
        const qsizetype asked = askedBehind();
        Prefs::shared().setWeatherCity(QStringLiteral("   "));
        weather->refresh(true);
        QVERIFY(!weather->current());
        QVERIFY(!weather->error());
        QCOMPARE(askedBehind(), asked);
    }

    void tileWithFewHoursShowsTheSun()
    {
        forecast = Answer{200, fixture(QStringLiteral("forecast_bare.json"))};
        Prefs::shared().setWeatherCity(QStringLiteral("Zürich"));
        WeatherTile tile(*weather, [] {});
        tile.show();
        weather->start();
        QTRY_VERIFY_WITH_TIMEOUT(weather->current(), patience);
        QVERIFY(!tile.findChild<TemperatureCurve*>()->isVisible());
        QCOMPARE(tile.findChild<QLabel*>(QStringLiteral("sun"))->text(), QStringLiteral("\u2600\uFE0E –––"));
        QCOMPARE(tile.findChild<QLabel*>(QStringLiteral("temperature"))->text(), QStringLiteral("7°"));
    }
};

QTEST_MAIN(TstWeatherService)
#include "tst_weather_service.moc"
