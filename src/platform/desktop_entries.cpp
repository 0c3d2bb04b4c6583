#include "platform/desktop_entries.h"

#include <QFileInfo>

std::optional<DesktopEntry> DesktopEntries::byFilePath(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QString wanted = QFileInfo(path).canonicalFilePath();
    if (wanted.isEmpty())
        return std::nullopt;
    // Only a file that is itself one of the installed entries counts; a path
    // from elsewhere (a restored backup, a hand-written file) names nothing.
    const auto entry = byId(QFileInfo(path).fileName());
    if (entry && QFileInfo(entry->filePath).canonicalFilePath() == wanted)
        return entry;
    return std::nullopt;
}

QString DesktopEntries::appId(const QString& wmClass, const QString& wmInstance)
{
    if (const auto entry = byWindowClass(wmClass, wmInstance))
        return entry->id;
    return wmClass.isEmpty() ? wmInstance : wmClass;
}

DesktopEntries& DesktopEntries::shared()
{
    static DesktopEntries* instance = create().release();
    return *instance;
}

std::optional<DesktopEntry> DesktopEntries::byName(const QString& named, const QList<DesktopEntry>& installed)
{
    const QString name = named.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    for (const DesktopEntry& entry : installed) {
        if (entry.name.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    for (const DesktopEntry& entry : installed) {
        if (entry.name.startsWith(name, Qt::CaseInsensitive))
            return entry;
    }
    return std::nullopt;
}
