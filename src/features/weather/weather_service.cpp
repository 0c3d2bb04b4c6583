#include "features/weather/weather_service.h"

#include "core/prefs.h"
#include "kit/plain_text.h"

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
    : QObject(parent), m_prefs(prefs), m_now(std::move(now)), m_repeat(refreshSeconds, this, [this] { refresh(true); })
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
    if (!m_repeat.setStarted(true))
        return;
    refresh(true);
}

void WeatherService::stop()
{
    m_repeat.setStarted(false);
    cancel();
}

void WeatherService::setShown(bool shown)
{
    if (m_repeat.setShown(shown) && shown)
        refreshIfStale();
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
    get(OpenMeteo::searchURL(m_geocoding, city), [this, done](const Http::Reply& search) {
        const auto place = search.success() ? OpenMeteo::decodeSearch(search.body) : std::nullopt;
        if (!place) {
            done(std::nullopt);
            return;
        }
        get(OpenMeteo::forecastURL(m_forecast, *place), [this, done, name = place->name](const Http::Reply& forecast) {
            done(forecast.success() ? OpenMeteo::decodeForecast(forecast.body, name, m_now()) : std::nullopt);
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

void WeatherService::get(const QUrl& url, Http::Done done)
{
    Http::Request request;
    request.url = url;
    request.timeoutMs = m_timeoutMs;
    request.maxBytes = bodyCap;
    // The generation also holds back an answer that comes without a running
    // call (no network module), once a newer fetch or a cancel came.
    const quint64 generation = ++m_generation;
    m_call = Http::send(std::move(request), this, [this, generation, done = std::move(done)](const Http::Reply& reply) {
        if (generation == m_generation)
            done(reply);
    });
}

void WeatherService::cancel()
{
    ++m_generation;
    m_call.abort();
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
