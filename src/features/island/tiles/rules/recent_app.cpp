#include "features/island/tiles/rules/recent_app.h"

namespace RecentAppsRules {

QList<RecentApp> activated(const QList<RecentApp>& list, const RecentApp& app,
                           const std::function<bool(const RecentApp&)>& alive)
{
    QList<RecentApp> out{app};
    for (const RecentApp& other : list) {
        if (out.size() >= maxApps)
            break;
        if (other.pid == app.pid || (alive && !alive(other)))
            continue;
        out.append(other);
    }
    return out;
}

} // namespace RecentAppsRules
