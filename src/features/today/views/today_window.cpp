#include "features/today/views/today_window.h"

#include "features/calendar/calendar_service.h"
#include "features/today/today_store.h"
#include "features/today/views/today_view.h"
#include "platform/desktop_open.h"
#include "ui/island_surface_host.h"


namespace TodayWindow {

QWidget* make()
{
    auto* view = new TodayView(TodayStore::shared(), CalendarService::shared(), false,
                               [](const QUrl& url) { DesktopOpen::open(url); });
    auto* host = new IslandSurfaceHost(view, 20);
    host->setObjectName(QStringLiteral("todayWindow"));
    return host;
}

} // namespace TodayWindow
