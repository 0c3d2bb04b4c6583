#include "features/island/tiles/rules/converter_answer.h"

namespace ConverterAnswer {

QString shortDay(const QString& day)
{
    const QStringList parts = day.split(QLatin1Char('-'));
    if (parts.size() != 3)
        return day;
    return parts.at(2) + QLatin1Char('.') + parts.at(1) + QLatin1Char('.');
}

QString placeName(const QString& zone)
{
    QString name = zone.mid(zone.lastIndexOf(QLatin1Char('/')) + 1);
    return name.replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString hint(const QString& line)
{
    if (line.trimmed().isEmpty())
        return QStringLiteral("Geld, Masse, Zeit: «5 km in mi», «15:00 zürich in tokio»");
    return QStringLiteral("So: Zahl, Einheit, «in», Einheit");
}

std::optional<Answer> answer(const QString& line, const RatesState& rates, const QDateTime& now)
{
    const std::optional<Converter::Query> q = Converter::parse(line);
    if (!q)
        return std::nullopt;
    switch (q->kind) {
    case Converter::Query::Kind::unit: {
        const std::optional<double> v = Converter::convertUnit(q->value, q->from, q->to);
        if (!v)
            return std::nullopt;
        return Answer{Converter::format(*v, false) + QLatin1Char(' ') + Converter::label(q->to),
                      Converter::format(q->value, false) + QLatin1Char(' ') + Converter::label(q->from)};
    }
    case Converter::Query::Kind::currency: {
        const QString dash = QStringLiteral("–");
        const std::optional<double> v = Converter::convertCurrency(q->value, q->from, q->to, rates.rates);
        if (v) {
            return Answer{Converter::format(*v, true) + QLatin1Char(' ') + q->to,
                          Converter::format(q->value, true) + QLatin1Char(' ') + q->from +
                              QStringLiteral(" · Kurs der EZB vom ") + shortDay(rates.day)};
        }
        if (rates.rates.isEmpty()) {
            return Answer{dash, rates.failed ? QStringLiteral("Kurse nicht erreichbar")
                                             : QStringLiteral("Kurse werden geladen …")};
        }
        return Answer{dash, QStringLiteral("Für ") + q->from + QStringLiteral(" oder ") + q->to +
                                QStringLiteral(" gibt es keinen Kurs")};
    }
    case Converter::Query::Kind::time: {
        const auto t = Converter::convertTime(q->hour, q->minute, q->from, q->to, now);
        if (!t)
            return std::nullopt;
        const QString when = t->dayOffset == 0 ? QStringLiteral("am selben Tag")
                             : t->dayOffset > 0 ? QStringLiteral("am Tag danach")
                                                : QStringLiteral("am Tag davor");
        return Answer{QString::asprintf("%02d:%02d", t->hour, t->minute), placeName(q->to) + QStringLiteral(", ") + when};
    }
    }
    return std::nullopt;
}

} // namespace ConverterAnswer
