#include "features/zeru/rules/zeru_rules.h"

#include <QCollator>

#include <algorithm>

namespace ZeruRules {

QList<QUrl> convertible(const QList<QUrl>& dropped)
{
    QList<QUrl> out;
    for (const QUrl& url : dropped) {
        if (ZeruEngine::kind(url) != ZeruEngine::Kind::other)
            out.append(url);
    }
    return out;
}

QString loadError(const QList<QUrl>& dropped, const QList<QUrl>& taken)
{
    return !dropped.isEmpty() && taken.isEmpty() ? QStringLiteral("Zeru kann diese Dateien nicht umwandeln.") : QString();
}

QSet<ZeruEngine::Kind> kinds(const QList<QUrl>& files)
{
    QSet<ZeruEngine::Kind> out;
    for (const QUrl& url : files)
        out.insert(ZeruEngine::kind(url));
    return out;
}

QList<QUrl> swapped(QList<QUrl> files, qsizetype from, qsizetype to)
{
    if (from >= 0 && to >= 0 && from < files.size() && to < files.size())
        files.swapItemsAt(from, to);
    return files;
}

QList<QUrl> sortedByName(QList<QUrl> files, const QLocale& locale)
{
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(files.begin(), files.end(),
                     [&collator](const QUrl& a, const QUrl& b) { return collator.compare(a.fileName(), b.fileName()) < 0; });
    return files;
}

QString finishLine(bool failed, qsizetype results)
{
    if (failed)
        return QStringLiteral("Die Umwandlung ist fehlgeschlagen.");
    return results == 1 ? QStringLiteral("Die Datei ist umgewandelt.") : QStringLiteral("Die Dateien sind umgewandelt.");
}

} // namespace ZeruRules
