#include "features/appgrid/rules/app_entry.h"

#include <QCollator>
#include <QLocale>
#include <QSet>

#include <algorithm>

namespace {

/// Case folded, and without combining marks when asked.
QString folded(const QString& text, bool keepDiacritics)
{
    if (keepDiacritics)
        return text.toCaseFolded();
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category cat = c.category();
        if (cat != QChar::Mark_NonSpacing && cat != QChar::Mark_SpacingCombining && cat != QChar::Mark_Enclosing)
            out += c;
    }
    return out.toCaseFolded();
}

} // namespace

namespace TextMatch {
bool contains(const QString& text, const QString& query, bool diacritics)
{
    if (query.isEmpty())
        return true;
    return folded(text, diacritics).contains(folded(query, diacritics));
}
} // namespace TextMatch

namespace AppList {

QList<AppEntry> sorted(QList<AppEntry> apps, const QString& locale)
{
    QCollator collator(locale.isEmpty() ? QLocale::c() : QLocale(locale));
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QCollator tieBreak(collator.locale());
    tieBreak.setNumericMode(true);
    tieBreak.setCaseSensitivity(Qt::CaseSensitive);
    std::stable_sort(apps.begin(), apps.end(), [&](const AppEntry& a, const AppEntry& b) {
        const int primary = collator.compare(a.name, b.name);
        if (primary != 0)
            return primary < 0;
        return tieBreak.compare(a.name, b.name) < 0;
    });
    return apps;
}

QList<AppEntry> unique(const QList<AppEntry>& apps)
{
    QSet<QString> seen;
    QList<AppEntry> out;
    for (const AppEntry& app : apps) {
        if (seen.contains(app.url))
            continue;
        seen.insert(app.url);
        out << app;
    }
    return out;
}

QList<AppEntry> matching(const QList<AppEntry>& apps, const QString& query, bool diacritics, qsizetype limit)
{
    QList<AppEntry> out;
    for (const AppEntry& app : apps) {
        if (limit >= 0 && out.size() >= limit)
            break;
        if (TextMatch::contains(app.name, query, diacritics))
            out << app;
    }
    return out;
}

} // namespace AppList
