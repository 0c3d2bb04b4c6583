#include "features/island/tiles/rules/converter.h"

#include "kit/swiss_number.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <charconv>
#include <cmath>

namespace Converter {

namespace {

struct Unit {
    QString kind;
    double factor;
    QString label;
};

const QHash<QString, Unit>& units()
{
    static const QHash<QString, Unit> table = [] {
        const QString length = QStringLiteral("length"), mass = QStringLiteral("mass"),
                      volume = QStringLiteral("volume"), speed = QStringLiteral("speed"),
                      temperature = QStringLiteral("temperature");
        const struct {
            const char* key;
            const QString* kind;
            double factor;
            const char* label;
        } rows[] = {
            {"mm", &length, 0.001, "mm"},
            {"cm", &length, 0.01, "cm"},
            {"m", &length, 1, "m"},
            {"km", &length, 1000, "km"},
            {"in", &length, 0.0254, "in"},
            {"ft", &length, 0.3048, "ft"},
            {"yd", &length, 0.9144, "yd"},
            {"mi", &length, 1609.344, "mi"},
            {"mg", &mass, 0.000001, "mg"},
            {"g", &mass, 0.001, "g"},
            {"kg", &mass, 1, "kg"},
            {"t", &mass, 1000, "t"},
            {"oz", &mass, 0.028349523125, "oz"},
            {"lb", &mass, 0.45359237, "lb"},
            {"ml", &volume, 0.001, "ml"},
            {"cl", &volume, 0.01, "cl"},
            {"dl", &volume, 0.1, "dl"},
            {"l", &volume, 1, "l"},
            {"floz", &volume, 0.0295735295625, "fl oz"},
            {"cup", &volume, 0.2365882365, "cup"},
            {"gal", &volume, 3.785411784, "gal"},
            {"kmh", &speed, 1 / 3.6, "km/h"},
            {"mph", &speed, 0.44704, "mph"},
            {"ms", &speed, 1, "m/s"},
            {"kn", &speed, 0.514444, "kn"},
            {"c", &temperature, 1, "°C"},
            {"f", &temperature, 1, "°F"},
            {"k", &temperature, 1, "K"},
        };
        QHash<QString, Unit> out;
        for (const auto& row : rows)
            out.insert(QString::fromUtf8(row.key), Unit{*row.kind, row.factor, QString::fromUtf8(row.label)});
        return out;
    }();
    return table;
}

/// Builds a name → key table from rows of a key and its names.
QHash<QString, QString> names(std::initializer_list<std::pair<const char*, std::initializer_list<const char*>>> rows)
{
    QHash<QString, QString> out;
    for (const auto& [key, aliases] : rows)
        for (const char* alias : aliases)
            out.insert(QString::fromUtf8(alias), QString::fromUtf8(key));
    return out;
}

const QHash<QString, QString>& unitAliases()
{
    static const QHash<QString, QString> table = names({
        {"mm", {"millimeter"}},
        {"cm", {"zentimeter"}},
        {"m", {"meter"}},
        {"km", {"kilometer"}},
        {"in", {"zoll", "inch", "inches", "\""}},
        {"ft", {"fuss", "foot", "feet", "'"}},
        {"yd", {"yard", "yards"}},
        {"mi", {"meile", "meilen", "mile", "miles"}},
        {"g", {"gramm"}},
        {"kg", {"kilo", "kilogramm"}},
        {"t", {"tonne", "tonnen"}},
        {"oz", {"unze", "unzen"}},
        {"lb", {"lbs", "pfund", "pound", "pounds"}},
        {"ml", {"milliliter"}},
        {"l", {"liter"}},
        {"gal", {"gallone", "gallonen", "gallon"}},
        {"cup", {"tasse"}},
        {"kmh", {"km/h"}},
        {"ms", {"m/s"}},
        {"kn", {"knoten"}},
        {"c", {"°c", "celsius", "grad"}},
        {"f", {"°f", "fahrenheit"}},
        {"k", {"kelvin"}},
    });
    return table;
}

const QHash<QString, QString>& currencyAliases()
{
    static const QHash<QString, QString> table = names({
        {"CHF", {"fr", "fr.", "sfr", "franken"}},
        {"EUR", {"euro", "€"}},
        {"USD", {"dollar", "$", "us$"}},
        {"GBP", {"£"}},
        {"JPY", {"yen", "¥"}},
    });
    return table;
}

const QHash<QString, QString>& zones()
{
    static const QHash<QString, QString> table = names({
        {"Europe/Zurich", {"zürich", "zurich", "bern", "basel", "genf", "schweiz"}},
        {"Europe/Berlin", {"berlin"}},
        {"Europe/Vienna", {"wien"}},
        {"Europe/Paris", {"paris"}},
        {"Europe/London", {"london"}},
        {"Europe/Lisbon", {"lissabon"}},
        {"Europe/Madrid", {"madrid"}},
        {"Europe/Rome", {"rom"}},
        {"Europe/Athens", {"athen"}},
        {"Europe/Istanbul", {"istanbul"}},
        {"Europe/Moscow", {"moskau"}},
        {"Europe/Belgrade", {"pristina", "prishtina"}},
        {"Europe/Tirane", {"tirana"}},
        {"Asia/Dubai", {"dubai"}},
        {"Asia/Kolkata", {"mumbai", "delhi"}},
        {"Asia/Bangkok", {"bangkok"}},
        {"Asia/Singapore", {"singapur"}},
        {"Asia/Hong_Kong", {"hongkong"}},
        {"Asia/Shanghai", {"peking", "shanghai"}},
        {"Asia/Tokyo", {"tokio", "tokyo"}},
        {"Asia/Seoul", {"seoul"}},
        {"Australia/Sydney", {"sydney"}},
        {"Pacific/Auckland", {"auckland"}},
        {"America/New_York", {"new york", "nyc"}},
        {"America/Chicago", {"chicago"}},
        {"America/Denver", {"denver"}},
        {"America/Los_Angeles", {"los angeles", "la", "san francisco"}},
        {"America/Toronto", {"toronto"}},
        {"America/Mexico_City", {"mexiko"}},
        {"America/Sao_Paulo", {"sao paulo"}},
        {"UTC", {"utc", "gmt"}},
    });
    return table;
}

/// Blanks and tabs off both ends.
QString trimBlanks(const QString& text)
{
    qsizetype begin = 0, end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

std::optional<QString> unitKey(const QString& text)
{
    const QString t = trimBlanks(text);
    if (units().contains(t))
        return t;
    const auto it = unitAliases().constFind(t);
    if (it != unitAliases().constEnd())
        return *it;
    return std::nullopt;
}

std::optional<QString> currencyCode(const QString& text)
{
    const QString t = trimBlanks(text);
    const auto it = currencyAliases().constFind(t);
    if (it != currencyAliases().constEnd())
        return *it;
    if (t.size() != 3)
        return std::nullopt;
    for (QChar c : t) {
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))))
            return std::nullopt;
    }
    return t.toUpper();
}

std::optional<Query> clockQuery(const QString& left, const QString& target)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2})[:.](\\d{2})\\s*(?:uhr)?\\s+(.+)$"));
    const QRegularExpressionMatch m = pattern.match(left);
    if (!m.hasMatch())
        return std::nullopt;
    const int hour = m.captured(1).toInt();
    const int minute = m.captured(2).toInt();
    if (hour > 23 || minute > 59)
        return std::nullopt;
    const auto from = zones().constFind(trimBlanks(m.captured(3)));
    const auto to = zones().constFind(target);
    if (from == zones().constEnd() || to == zones().constEnd())
        return std::nullopt;
    return Query::time(hour, minute, *from, *to);
}

bool finitePositive(double v) { return std::isfinite(v) && v > 0; }

} // namespace

std::optional<double> number(const QString& text)
{
    QString t = text;
    t.remove(QLatin1Char(' ')).remove(QLatin1Char('\'')).remove(QChar(0x2019));
    if (t.isEmpty())
        return std::nullopt;
    const qsizetype comma = t.lastIndexOf(QLatin1Char(','));
    const qsizetype point = t.lastIndexOf(QLatin1Char('.'));
    if (comma >= 0) {
        if (point > comma) {
            t.remove(QLatin1Char(',')); // «1,234.5»: the comma groups
        } else {
            t.remove(QLatin1Char('.')); // «1.234,5» and «1,5»: the comma is the decimal mark
            t.replace(QLatin1Char(','), QLatin1Char('.'));
        }
    }
    const QByteArray bytes = t.toLatin1();
    if (bytes.contains('?'))
        return std::nullopt;
    double value = 0;
    const char* end = bytes.constData() + bytes.size();
    const auto [ptr, ec] = std::from_chars(bytes.constData(), end, value, std::chars_format::general);
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<Query> parse(const QString& line)
{
    const QString text = line.toLower().trimmed();
    static const char* const connectors[] = {" in ", " nach ", " zu ", " to ", " = ", "="};
    qsizetype at = -1;
    qsizetype length = 0;
    for (const char* connector : connectors) {
        const QString c = QString::fromLatin1(connector);
        at = text.indexOf(c);
        if (at >= 0) {
            length = c.size();
            break;
        }
    }
    if (at < 0)
        return std::nullopt;
    const QString left = text.left(at);
    const QString target = trimBlanks(text.mid(at + length));
    if (target.isEmpty())
        return std::nullopt;
    if (auto clock = clockQuery(left, target))
        return clock;

    QString numberText;
    QString unitText;
    static const QString symbols = QStringLiteral("$€£¥");
    if (!left.isEmpty() && symbols.contains(left.at(0))) {
        unitText = left.left(1);
        numberText = left.mid(1);
    } else {
        static const QRegularExpression amount(QStringLiteral("^(-?[0-9][0-9.,'’ ]*)\\s*(.*)$"));
        const QRegularExpressionMatch m = amount.match(left);
        if (m.hasMatch()) {
            numberText = m.captured(1);
            unitText = m.captured(2);
        }
    }
    const std::optional<double> value = number(numberText);
    if (!value || unitText.isEmpty())
        return std::nullopt;
    const auto fromUnit = unitKey(unitText);
    const auto toUnit = unitKey(target);
    if (fromUnit && toUnit && units().value(*fromUnit).kind == units().value(*toUnit).kind)
        return Query::unit(*value, *fromUnit, *toUnit);
    const auto fromCode = currencyCode(unitText);
    const auto toCode = currencyCode(target);
    if (fromCode && toCode)
        return Query::currency(*value, *fromCode, *toCode);
    return std::nullopt;
}

std::optional<double> convertUnit(double value, const QString& from, const QString& to)
{
    const auto a = units().constFind(from);
    const auto b = units().constFind(to);
    if (a == units().constEnd() || b == units().constEnd() || a->kind != b->kind)
        return std::nullopt;
    if (a->kind != QLatin1String("temperature"))
        return value * a->factor / b->factor;
    double c = value;
    if (from == QLatin1String("f"))
        c = (value - 32) * 5 / 9;
    else if (from == QLatin1String("k"))
        c = value - 273.15;
    if (to == QLatin1String("f"))
        return c * 9 / 5 + 32;
    if (to == QLatin1String("k"))
        return c + 273.15;
    return c;
}

std::optional<double> convertCurrency(double amount, const QString& from, const QString& to, const Rates& eurRates)
{
    const QString eur = QStringLiteral("EUR");
    const auto rate = [&](const QString& code) -> std::optional<double> {
        if (code == eur)
            return 1.0;
        const auto it = eurRates.constFind(code);
        if (it == eurRates.constEnd() || !finitePositive(*it))
            return std::nullopt;
        return *it;
    };
    const auto source = rate(from);
    const auto target = rate(to);
    if (!source || !target)
        return std::nullopt;
    return *target * (amount / *source);
}

std::optional<ClockTime> convertTime(int hour, int minute, const QString& from, const QString& to, const QDateTime& on)
{
    const QTimeZone source(from.toUtf8());
    const QTimeZone target(to.toUtf8());
    if (!source.isValid() || !target.isValid() || !on.isValid())
        return std::nullopt;
    const QTime clock(hour, minute);
    if (!clock.isValid())
        return std::nullopt;
    const QDate day = on.toTimeZone(source).date();
    const QDateTime instant(day, clock, source);
    // Qt moves a time the clock skips to after the gap; such a time has no answer.
    if (!instant.isValid() || instant.date() != day || instant.time() != clock)
        return std::nullopt;
    const QDateTime there = instant.toTimeZone(target);
    return ClockTime{there.time().hour(), there.time().minute(), static_cast<int>(day.daysTo(there.date()))};
}

QString format(double value, bool money)
{
    if (!std::isfinite(value))
        return QStringLiteral("–");
    const double magnitude = std::fabs(value);
    const int places = (money || magnitude >= 100) ? 2 : (magnitude >= 1 ? 3 : 4);
    QString text = SwissNumber::fixed(value, places);
    if (!money && text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

QString label(const QString& key)
{
    const auto it = units().constFind(key);
    return it == units().constEnd() ? key : it->label;
}

} // namespace Converter
