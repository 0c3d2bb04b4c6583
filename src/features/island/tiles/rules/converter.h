#pragma once

#include "kit/export.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// Reads one typed line such as "100 chf in eur", "5 km in mi" or
/// "15:00 zürich in tokio" and computes its answer; numbers are shown the
/// Swiss way (point for decimals, "’" between groups of three digits).
/// Pure and total: every operation gives no result rather than failing.
/// Any thread; the lookup tables are built once on first use.
namespace Converter {

/// What a line asks for.
struct Query {
    enum class Kind { unit, currency, time };
    Kind kind = Kind::unit;
    /// The value (unit) or amount (currency); unused for a clock time.
    double value = 0;
    int hour = 0;
    int minute = 0;
    /// Unit keys ("km"), currency codes ("CHF") or time-zone ids ("Europe/Zurich").
    QString from;
    QString to;

    static Query unit(double value, const QString& from, const QString& to) { return {Kind::unit, value, 0, 0, from, to}; }
    static Query currency(double amount, const QString& from, const QString& to)
    {
        return {Kind::currency, amount, 0, 0, from, to};
    }
    static Query time(int hour, int minute, const QString& from, const QString& to)
    {
        return {Kind::time, 0, hour, minute, from, to};
    }
    friend bool operator==(const Query&, const Query&) = default;
};

struct ClockTime {
    int hour = 0;
    int minute = 0;
    /// Calendar days the target's date lies after the source's (−1, 0, +1).
    int dayOffset = 0;
    friend bool operator==(const ClockTime&, const ClockTime&) = default;
};

/// Units of each currency per euro.
using Rates = QHash<QString, double>;

std::optional<Query> parse(const QString& line);
/// Both keys known and of the same kind.
std::optional<double> convertUnit(double value, const QString& from, const QString& to);
/// Needs a finite rate above 0 for each code other than "EUR".
std::optional<double> convertCurrency(double amount, const QString& from, const QString& to, const Rates& eurRates);
/// The clock time at `to` when it is hour:minute at `from` on the day of
/// `on` there. No result for an unknown zone or a time the source's clock
/// skips (a daylight-saving gap).
std::optional<ClockTime> convertTime(int hour, int minute, const QString& from, const QString& to,
                                     const QDateTime& on);
/// "–" for infinity and NaN; 2 decimals for money or from 100, 3 from 1,
/// else 4; trailing zeros dropped unless money.
QString format(double value, bool money);
/// The unit's display label ("fl oz"); an unknown key is its own label.
QString label(const QString& key);

/// Text to a number: blanks and apostrophes group thousands; with both a
/// point and a comma the later one is the decimal mark. Finite values only.
std::optional<double> number(const QString& text);

} // namespace Converter

QUELLIX_EXPORT_END
