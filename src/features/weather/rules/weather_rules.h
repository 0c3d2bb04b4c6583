#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// One weather reading of a place, as the tile shows it.
struct WeatherCurrent {
    QString place;
    double temperature = 0; ///< °C
    double feelsLike = 0;
    int code = 0; ///< WMO weather code
    bool isDay = true;
    double high = 0;
    double low = 0;
    QString sunrise; ///< "hh:mm", or "–"
    QString sunset;
    QList<double> hours; ///< up to 12 hourly temperatures from the current hour on
    QDateTime fetched;
    friend bool operator==(const WeatherCurrent&, const WeatherCurrent&) = default;
};

/// The coming hours out of an hourly series. Pure; any thread.
namespace WeatherHours {
/// The values from the first entry whose date and hour are not before those
/// of `now`, at most `count`; empty when the lists differ in length or `now`
/// is too short.
QList<double> next(const QStringList& times, const QList<double>& values, const QString& now, int count);
} // namespace WeatherHours

namespace WeatherCode {
struct Description {
    QString symbol;
    QString text;
    friend bool operator==(const Description&, const Description&) = default;
};
Description describe(int code, bool isDay);
} // namespace WeatherCode

/// The curve of the tile. Pure; any thread.
namespace Sparkline {
/// Each value scaled to 0…1 between the smallest and the largest; all 0.5
/// when they are (nearly) equal.
QList<double> normalized(const QList<double>& values);
/// The curve's points in a box: left to right, the largest value 2 points
/// below the top, the smallest 2 above the bottom; none for fewer than 2.
QList<QPointF> points(const QList<double>& normalized, const QSizeF& size);
} // namespace Sparkline

/// The Open-Meteo exchange: addresses and the reading of its answers.
/// Pure; any thread.
namespace OpenMeteo {
struct Place {
    QString name;
    double latitude = 0;
    double longitude = 0;
};
QUrl searchURL(const QUrl& base, const QString& city);
QUrl forecastURL(const QUrl& base, const Place& place);
/// The first place found; none when the answer has none or does not read.
std::optional<Place> decodeSearch(const QByteArray& body);
/// The reading of a forecast answer; none when a required key is missing,
/// has the wrong type, or the daily lists are uneven.
std::optional<WeatherCurrent> decodeForecast(const QByteArray& body, const QString& place, const QDateTime& fetched);
} // namespace OpenMeteo

/// Texts of the weather tile. Pure; any thread.
namespace WeatherText {
/// Rounded to a whole degree, halves away from zero, never "-0": "−0.5" →
/// "-1", "-0.4" → "0".
QString degrees(double value);
/// "gerade", "vor 1 Min.", "vor n Min." for the age of a reading.
QString age(const QDateTime& fetched, const QDateTime& now);
} // namespace WeatherText

QUELLIX_EXPORT_END
