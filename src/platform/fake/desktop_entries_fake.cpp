#include "platform/fake/desktop_entries_fake.h"

QList<DesktopEntry> FakeDesktopEntries::all()
{
    QList<DesktopEntry> shown;
    for (const DesktopEntry& e : std::as_const(entries)) {
        if (e.shouldShow)
            shown << e;
    }
    return shown;
}

std::optional<DesktopEntry> FakeDesktopEntries::byId(const QString& id)
{
    for (const DesktopEntry& e : std::as_const(entries)) {
        if (e.id == id)
            return e;
    }
    return std::nullopt;
}

std::optional<DesktopEntry> FakeDesktopEntries::byWindowClass(const QString& wmClass, const QString& wmInstance)
{
    for (const DesktopEntry& e : std::as_const(entries)) {
        if (!e.startupWMClass.isEmpty()
            && (e.startupWMClass.compare(wmClass, Qt::CaseInsensitive) == 0
                || e.startupWMClass.compare(wmInstance, Qt::CaseInsensitive) == 0))
            return e;
    }
    return std::nullopt;
}

bool FakeDesktopEntries::launch(const QString& id, QString* error)
{
    if (!byId(id)) {
        if (error)
            *error = QStringLiteral("Kein Programmeintrag «%1» gefunden.").arg(id);
        return false;
    }
    launched << id;
    if (onLaunch)
        onLaunch(id);
    return true;
}

DesktopEntry& FakeDesktopEntries::add(const QString& name, const QString& wmClass)
{
    DesktopEntry e;
    e.id = name.toLower() + QStringLiteral(".desktop");
    e.name = name;
    e.startupWMClass = wmClass;
    e.filePath = QStringLiteral("/usr/share/applications/") + e.id;
    entries.append(e);
    return entries.last();
}
