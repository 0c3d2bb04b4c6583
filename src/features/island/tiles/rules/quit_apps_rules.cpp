#include "features/island/tiles/rules/quit_apps_rules.h"

#include <QCollator>
#include <QHash>
#include <QLocale>

#include <algorithm>

namespace QuitAppsRules {

QList<App> listed(const QList<Window>& windows, qint64 ownPid)
{
    QList<App> apps;
    QHash<qint64, qsizetype> byPid;
    for (const Window& w : windows) {
        if (!w.taskbar || w.pid <= 0 || w.pid == ownPid)
            continue;
        const auto it = byPid.constFind(w.pid);
        if (it != byPid.constEnd()) {
            apps[*it].windows.append(w.id);
            continue;
        }
        byPid.insert(w.pid, apps.size());
        apps.append(App{w.pid, w.name, {w.id}});
    }
    QCollator collator{QLocale(QLocale::German, QLocale::Switzerland)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(apps.begin(), apps.end(),
                     [&](const App& a, const App& b) { return collator.compare(a.name, b.name) < 0; });
    return apps;
}

QList<App> others(const QList<App>& apps, qint64 frontmostPid)
{
    QList<App> out;
    for (const App& app : apps) {
        if (frontmostPid <= 0 || app.pid != frontmostPid)
            out.append(app);
    }
    return out;
}

} // namespace QuitAppsRules
