#include "features/meeting/service/meeting_apps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace MeetingApps {

namespace {

struct Entry {
    const char* name;
    const char* desktopId;
    /// File names of the executable.
    std::initializer_list<const char*> executables;
    /// Flatpak application ids.
    std::initializer_list<const char*> flatpaks;
};

// One table for the three services as their Linux clients ship.
const Entry table[] = {
    {"Zoom", "Zoom.desktop", {"zoom", "ZoomLauncher"}, {"us.zoom.Zoom"}},
    {"Teams", "teams-for-linux.desktop", {"teams-for-linux", "teams"}, {"com.github.IsmaelMartinez.teams_for_linux"}},
    {"Webex", "webex.desktop", {"CiscoCollabHost", "webex"}, {"com.cisco.webex"}},
};

Known known(const Entry& e, const QString& flatpak = {})
{
    return Known{QString::fromLatin1(e.name), flatpak.isEmpty() ? QString::fromLatin1(e.desktopId) : flatpak + QStringLiteral(".desktop")};
}

} // namespace

std::optional<Known> match(const QString& executable, const QString& cgroup)
{
    // Flatpak runs every application in a scope "app-flatpak-<id>-<n>.scope".
    static const QRegularExpression scope(QStringLiteral("app-flatpak-([A-Za-z0-9_.]+)-[0-9]+\\.scope"));
    const QRegularExpressionMatch m = scope.match(cgroup);
    if (m.hasMatch()) {
        const QString id = m.captured(1);
        for (const Entry& e : table)
            if (std::any_of(e.flatpaks.begin(), e.flatpaks.end(), [&](const char* f) { return id == QLatin1String(f); }))
                return known(e, id);
    }
    const QString file = QFileInfo(executable).fileName();
    if (file.isEmpty())
        return std::nullopt;
    for (const Entry& e : table)
        if (std::any_of(e.executables.begin(), e.executables.end(), [&](const char* x) { return file == QLatin1String(x); }))
            return known(e);
    return std::nullopt;
}

std::optional<Known> running(const QString& procRoot)
{
    QList<qint64> pids;
    const QStringList names = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        if (ok && pid > 0)
            pids.append(pid);
    }
    std::sort(pids.begin(), pids.end());
    for (qint64 pid : std::as_const(pids)) {
        const QString dir = procRoot + QLatin1Char('/') + QString::number(pid);
        QFile cgroup(dir + QStringLiteral("/cgroup"));
        QString groups;
        if (cgroup.open(QIODevice::ReadOnly))
            groups = QString::fromUtf8(cgroup.read(4096));
        if (const auto app = match(QFile::symLinkTarget(dir + QStringLiteral("/exe")), groups))
            return app;
    }
    return std::nullopt;
}

} // namespace MeetingApps
