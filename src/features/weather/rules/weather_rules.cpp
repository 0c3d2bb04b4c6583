#include "features/weather/rules/weather_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace WeatherHours {

QList<double> next(const QStringList& times, const QList<double>& values, const QString& now, int count)
{
    if (times.size() != values.size() || now.size() < 13 || count <= 0)
        return {};
    const QString key = now.left(13);
    for (qsizetype i = 0; i < times.size(); ++i) {
        if (times.at(i).left(13).compare(key) >= 0)
            return values.mid(i, count);
    }
    return {};
}

} // namespace WeatherHours

namespace WeatherCode {

Description describe(int code, bool isDay)
{
    auto d = [](const char* symbol, const char* text) {
        return Description{QString::fromUtf8(symbol), QString::fromUtf8(text)};
    };
    switch (code) {
    case 0:
        return isDay ? d("sun.max.fill", "Klar") : d("moon.stars.fill", "Klar");
    case 1:
    case 2:
        return isDay ? d("cloud.sun.fill", "Leicht bewölkt") : d("cloud.moon.fill", "Leicht bewölkt");
    case 3:
        return d("cloud.fill", "Bedeckt");
    case 45:
    case 48:
        return d("cloud.fog.fill", "Nebel");
    case 51:
    case 53:
    case 55:
    case 56:
    case 57:
        return d("cloud.drizzle.fill", "Nieselregen");
    case 61:
    case 63:
    case 65:
    case 66:
    case 67:
    case 80:
    case 81:
    case 82:
        return d("cloud.rain.fill", "Regen");
    case 71:
    case 73:
    case 75:
    case 77:
    case 85:
    case 86:
        return d("cloud.snow.fill", "Schnee");
    case 95:
    case 96:
    case 99:
        return d("cloud.bolt.rain.fill", "Gewitter");
    default:
        return d("cloud.fill", "–");
    }
}

} // namespace WeatherCode

namespace Sparkline {

QList<double> normalized(const QList<double>& values)
{
    if (values.isEmpty())
        return {};
    const auto [lo, hi] = std::minmax_element(values.cbegin(), values.cend());
    const double low = *lo, span = *hi - *lo;
    QList<double> out;
    out.reserve(values.size());
    for (double v : values)
        out.append(span > 0.0001 ? (v - low) / span : 0.5);
    return out;
}

QList<QPointF> points(const QList<double>& normalized, const QSizeF& size)
{
    const qsizetype n = normalized.size();
    if (n < 2)
        return {};
    const double step = size.width() / double(n - 1);
    QList<QPointF> out;
    for (qsizetype i = 0; i < n; ++i)
        out.append(QPointF(step * double(i), (size.height() - 4) * (1 - normalized.at(i)) + 2));
    return out;
}

} // namespace Sparkline

namespace OpenMeteo {

namespace {

std::optional<double> number(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return std::nullopt;
    return v.toDouble();
}

/// A whole number (JSON numbers are doubles: 3.0 counts, 3.5 does not).
std::optional<int> integer(const QJsonObject& o, const char* key)
{
    const auto v = number(o, key);
    if (!v || std::trunc(*v) != *v || std::abs(*v) > 1e9)
        return std::nullopt;
    return int(*v);
}

std::optional<QList<double>> numbers(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isArray())
        return std::nullopt;
    QList<double> out;
    for (const QJsonValue& e : v.toArray()) {
        if (!e.isDouble() || !std::isfinite(e.toDouble()))
            return std::nullopt;
        out.append(e.toDouble());
    }
    return out;
}

std::optional<QStringList> texts(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue& e : v.toArray()) {
        if (!e.isString())
            return std::nullopt;
        out.append(e.toString());
    }
    return out;
}

std::optional<QJsonObject> object(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

/// The shortest text that reads back as the same number.
QString shortest(double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); }

} // namespace

QUrl searchURL(const QUrl& base, const QString& city)
{
    QUrl url = base;
    url.setPath(QStringLiteral("/v1/search"));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("name"), QString::fromUtf8(QUrl::toPercentEncoding(city)));
    q.addQueryItem(QStringLiteral("count"), QStringLiteral("1"));
    q.addQueryItem(QStringLiteral("language"), QStringLiteral("de"));
    url.setQuery(q);
    return url;
}

QUrl forecastURL(const QUrl& base, const Place& place)
{
    QUrl url = base;
    url.setPath(QStringLiteral("/v1/forecast"));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("latitude"), shortest(place.latitude));
    q.addQueryItem(QStringLiteral("longitude"), shortest(place.longitude));
    q.addQueryItem(QStringLiteral("current"), QStringLiteral("temperature_2m,apparent_temperature,weather_code,is_day"));
    q.addQueryItem(QStringLiteral("daily"), QStringLiteral("temperature_2m_max,temperature_2m_min,sunrise,sunset"));
    q.addQueryItem(QStringLiteral("hourly"), QStringLiteral("temperature_2m"));
    q.addQueryItem(QStringLiteral("forecast_days"), QStringLiteral("2"));
    q.addQueryItem(QStringLiteral("timezone"), QStringLiteral("auto"));
    url.setQuery(q);
    return url;
}

std::optional<Place> decodeSearch(const QByteArray& body)
{
    const auto root = object(body);
    if (!root)
        return std::nullopt;
    const QJsonValue results = root->value(QStringLiteral("results"));
    if (!results.isArray() || results.toArray().isEmpty() || !results.toArray().first().isObject())
        return std::nullopt;
    const QJsonObject first = results.toArray().first().toObject();
    const QJsonValue name = first.value(QStringLiteral("name"));
    const auto lat = number(first, "latitude");
    const auto lon = number(first, "longitude");
    if (!name.isString() || !lat || !lon)
        return std::nullopt;
    return Place{name.toString(), *lat, *lon};
}

std::optional<WeatherCurrent> decodeForecast(const QByteArray& body, const QString& place, const QDateTime& fetched)
{
    const auto root = object(body);
    if (!root)
        return std::nullopt;
    const QJsonValue currentValue = root->value(QStringLiteral("current"));
    const QJsonValue dailyValue = root->value(QStringLiteral("daily"));
    if (!currentValue.isObject() || !dailyValue.isObject())
        return std::nullopt;
    const QJsonObject c = currentValue.toObject();
    const QJsonObject d = dailyValue.toObject();
    const QJsonValue time = c.value(QStringLiteral("time"));
    const auto temperature = number(c, "temperature_2m");
    const auto code = integer(c, "weather_code");
    const auto isDay = integer(c, "is_day");
    const auto max = numbers(d, "temperature_2m_max");
    const auto min = numbers(d, "temperature_2m_min");
    const auto sunrise = texts(d, "sunrise");
    const auto sunset = texts(d, "sunset");
    if (!time.isString() || !temperature || !code || !isDay || !max || !min || !sunrise || !sunset)
        return std::nullopt;
    // A key present with the wrong type fails like a missing one.
    if (c.contains(QStringLiteral("apparent_temperature")) && !number(c, "apparent_temperature"))
        return std::nullopt;
    WeatherCurrent w;
    w.place = place;
    w.temperature = *temperature;
    w.feelsLike = number(c, "apparent_temperature").value_or(*temperature);
    w.code = *code;
    w.isDay = *isDay == 1;
    w.high = max->isEmpty() ? 0 : max->first();
    w.low = min->isEmpty() ? 0 : min->first();
    w.sunrise = sunrise->isEmpty() ? QStringLiteral("–") : sunrise->first().right(5);
    w.sunset = sunset->isEmpty() ? QStringLiteral("–") : sunset->first().right(5);
    if (root->contains(QStringLiteral("hourly"))) {
        const QJsonValue hourlyValue = root->value(QStringLiteral("hourly"));
        if (!hourlyValue.isObject())
            return std::nullopt;
        const auto times = texts(hourlyValue.toObject(), "time");
        const auto temps = numbers(hourlyValue.toObject(), "temperature_2m");
        if (!times || !temps)
            return std::nullopt;
        w.hours = WeatherHours::next(*times, *temps, time.toString(), 12);
    }
    w.fetched = fetched;
    return w;
}

} // namespace OpenMeteo

namespace WeatherText {

QString degrees(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("–");
    const double r = std::round(value); // halves away from zero
    return QString::number(r == 0 ? 0 : qint64(r));
}

QString age(const QDateTime& fetched, const QDateTime& now)
{
    const qint64 minutes = std::max<qint64>(fetched.secsTo(now), 0) / 60;
    if (minutes == 0)
        return QStringLiteral("gerade");
    return QStringLiteral("vor %1 Min.").arg(minutes);
}

} // namespace WeatherText
