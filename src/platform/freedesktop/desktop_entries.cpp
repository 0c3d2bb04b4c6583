#include "platform/desktop_entries.h"

#include <QFile>
#include <QStandardPaths>

namespace DesktopEntries {

std::optional<DesktopEntry> find(const QString& rawId)
{
    QString id = rawId.trimmed();
    if (id.endsWith(QLatin1String(".desktop")))
        id.chop(8);
    if (id.isEmpty() || id.contains(QLatin1Char('/')) || id.startsWith(QLatin1Char('.')))
        return std::nullopt;
    const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id + QStringLiteral(".desktop"));
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) || file.size() > 256 * 1024)
        return std::nullopt;
    DesktopEntry entry{id, {}, {}};
    bool inMain = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMain = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMain)
            continue;
        if (line.startsWith(QLatin1String("Name=")))
            entry.name = line.mid(5);
        else if (line.startsWith(QLatin1String("Icon=")))
            entry.icon = line.mid(5);
    }
    return entry;
}

} // namespace DesktopEntries
