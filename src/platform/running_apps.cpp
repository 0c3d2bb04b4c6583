#include "platform/running_apps.h"

namespace {
RunningApps* g_installed = nullptr;
}

RunningApps& RunningApps::shared()
{
    if (g_installed)
        return *g_installed;
    static const std::unique_ptr<RunningApps> reader = create(QStringLiteral("/"), {});
    return *reader;
}

void RunningApps::install(RunningApps* reader) { g_installed = reader; }

QSet<QString> RunningApps::desktopIds()
{
    QSet<QString> ids;
    for (const RunningApp& app : apps())
        ids.insert(app.desktopId);
    return ids;
}

bool RunningApps::isRunning(const QString& desktopId) { return desktopIds().contains(normalized(desktopId)); }

QString RunningApps::normalized(const QString& desktopId)
{
    if (desktopId.isEmpty() || desktopId.endsWith(QStringLiteral(".desktop")))
        return desktopId;
    return desktopId + QStringLiteral(".desktop");
}
