#include "features/clipboard/rules/relative_date.h"

namespace RelativeDate {

namespace {
QString ago(qint64 n, const char* one, const char* many)
{
    return n == 1 ? QStringLiteral("vor 1 ") + QString::fromUtf8(one)
                  : QStringLiteral("vor %1 ").arg(n) + QString::fromUtf8(many);
}
} // namespace

QString named(const QDateTime& date, const QDateTime& now)
{
    const qint64 seconds = date.secsTo(now);
    if (seconds < 0)
        return QStringLiteral("in Kürze");
    if (seconds < 60)
        return QStringLiteral("jetzt");
    if (seconds < 3600)
        return ago(seconds / 60, "Minute", "Minuten");
    if (seconds < 86400)
        return ago(seconds / 3600, "Stunde", "Stunden");
    const qint64 days = seconds / 86400;
    if (days == 1)
        return QStringLiteral("gestern");
    if (days == 2)
        return QStringLiteral("vorgestern");
    if (days < 7)
        return ago(days, "Tag", "Tagen");
    if (days < 30)
        return ago(days / 7, "Woche", "Wochen");
    if (days < 365)
        return ago(days / 30, "Monat", "Monaten");
    return ago(days / 365, "Jahr", "Jahren");
}

} // namespace RelativeDate
