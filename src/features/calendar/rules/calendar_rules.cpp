#include "features/calendar/rules/calendar_rules.h"

#include <QCollator>
#include <QRegularExpression>

#include <algorithm>

namespace CalendarRules {

Window window(const QDateTime& now)
{
    const QDateTime local = now.toLocalTime();
    const QDateTime startOfToday = local.date().startOfDay();
    const QDateTime startOfTomorrow = local.date().addDays(1).startOfDay();
    return {startOfToday, startOfTomorrow, std::max(startOfTomorrow, local.addSecs(24 * 3600))};
}

QList<qsizetype> byStart(const QList<Span>& spans)
{
    QList<qsizetype> order;
    for (qsizetype i = 0; i < spans.size(); ++i)
        order.append(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return spans.at(a).start < spans.at(b).start; });
    return order;
}

QList<qsizetype> today(const QList<Span>& spans, const QList<qsizetype>& order, const QDateTime& now)
{
    const QDate day = now.toLocalTime().date();
    QList<qsizetype> out;
    for (qsizetype i : order) {
        const Span& s = spans.at(i);
        const bool startsToday = s.start.toLocalTime().date() == day;
        const bool running = s.start < now && s.end > now;
        if (startsToday || running)
            out.append(i);
    }
    return out;
}

std::optional<qsizetype> next(const QList<Span>& spans, const QList<qsizetype>& order, const QDateTime& now)
{
    for (qsizetype i : order) {
        if (!spans.at(i).allDay && spans.at(i).end > now)
            return i;
    }
    return std::nullopt;
}

QList<qsizetype> titleOrder(const QStringList& titles)
{
    // The interface's language: the C locale compares code points and has no
    // numeric mode, which would put "Team 10" before "Team 9".
    QCollator collator{QLocale(QLocale::German, QLocale::Switzerland)};
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QList<qsizetype> order;
    for (qsizetype i = 0; i < titles.size(); ++i)
        order.append(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return collator.compare(titles.at(a), titles.at(b)) < 0; });
    return order;
}

std::optional<QString> colorName(const QString& value)
{
    static const QRegularExpression hex(QStringLiteral("^#(?:[0-9a-fA-F]{3}|[0-9a-fA-F]{6})$"));
    const QString trimmed = value.trimmed();
    if (!hex.match(trimmed).hasMatch())
        return std::nullopt;
    return trimmed.toLower();
}

} // namespace CalendarRules
