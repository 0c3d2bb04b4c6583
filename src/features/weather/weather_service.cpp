#include "features/weather/weather_service.h"

#include "core/prefs.h"
#include "kit/plain_text.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

WeatherService& WeatherService::shared()
{
    static WeatherService* instance = [] {
        auto* service = new WeatherService(Prefs::shared(), [] { return QDateTime::currentDateTimeUtc(); });
        applyBaseOverride(*service);
        return service;
    }();
    return *instance;
}

WeatherService::WeatherService(Prefs& prefs, Now now, QObject* parent)
    : QObject(parent), m_prefs(prefs), m_now(std::move(now))
{
}

WeatherService::~WeatherService() { cancel(); }

void WeatherService::applyBaseOverride(WeatherService& service)
{
    const QUrl override(qEnvironmentVariable("APP_OPEN_METEO_URL"));
    if (override.isValid() && !override.host().isEmpty())
        service.setBases(override, override);
}

void WeatherService::setBases(const QUrl& geocoding, const QUrl& forecast)
{
    m_geocoding = geocoding;
    m_forecast = forecast;
}

void WeatherService::start()
{
    if (m_timer)
        return;
    m_timer = new QTimer(this);
    m_timer->setInterval(refreshSeconds * 1000);
    connect(m_timer, &QTimer::timeout, this, [this] { refresh(true); });
    m_timer->start();
    refresh(true);
}

void WeatherService::stop()
{
    delete m_timer;
    m_timer = nullptr;
    cancel();
}

void WeatherService::refreshIfStale()
{
    if (!started())
        return;
    if (!m_current || m_current->fetched.secsTo(m_now()) > refreshSeconds)
        refresh(true);
}

void WeatherService::refresh(bool force)
{
    const QString city = PlainText::trimBlanks(m_prefs.weatherCity());
    if (city.isEmpty()) {
        setCurrent(std::nullopt);
        setError(std::nullopt);
        cancel();
        return;
    }
    if (!force && city == m_lastCity && m_current)
        return;
    m_lastCity = city;
    cancel();
    fetch(city, [this, city](std::optional<WeatherCurrent> reading) {
        if (city != m_lastCity)
            return;
        if (!reading) {
            failed(city);
            return;
        }
        m_currentCity = city;
        setCurrent(std::move(reading));
        setError(std::nullopt);
    });
}

void WeatherService::fetch(const QString& city, const std::function<void(std::optional<WeatherCurrent>)>& done)
{
    QNetworkReply* search = get(OpenMeteo::searchURL(m_geocoding, city));
    connect(search, &QNetworkReply::finished, this, [this, search, done] {
        search->deleteLater();
        if (search != m_reply)
            return; // cancelled
        const auto place = search->error() == QNetworkReply::NoError ? OpenMeteo::decodeSearch(search->read(bodyCap))
                                                                     : std::nullopt;
        if (!place) {
            m_reply = nullptr;
            done(std::nullopt);
            return;
        }
        QNetworkReply* forecast = get(OpenMeteo::forecastURL(m_forecast, *place));
        connect(forecast, &QNetworkReply::finished, this, [this, forecast, done, name = place->name] {
            forecast->deleteLater();
            if (forecast != m_reply)
                return;
            m_reply = nullptr;
            done(forecast->error() == QNetworkReply::NoError
                     ? OpenMeteo::decodeForecast(forecast->read(bodyCap), name, m_now())
                     : std::nullopt);
        });
    });
}

void WeatherService::failed(const QString& city)
{
    // A reading of another city must not stand beside the failure as if it
    // were this one's.
    if (m_currentCity != city)
        setCurrent(std::nullopt);
    setError(failureText());
}

QNetworkReply* WeatherService::get(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(m_timeoutMs);
    QNetworkReply* reply = network().get(request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > bodyCap || total > bodyCap)
            reply->abort();
    });
    m_reply = reply;
    return reply;
}

void WeatherService::cancel()
{
    if (QNetworkReply* reply = m_reply) {
        m_reply = nullptr;
        reply->abort();
    }
}

QNetworkAccessManager& WeatherService::network()
{
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    return *m_network;
}

void WeatherService::setCurrent(std::optional<WeatherCurrent> current)
{
    if (m_current == current)
        return;
    m_current = std::move(current);
    if (!m_current)
        m_currentCity.clear();
    Q_EMIT currentChanged();
}

void WeatherService::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    Q_EMIT errorChanged();
}
