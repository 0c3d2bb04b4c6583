#include "features/island/tiles/recent_apps.h"

#include "platform/desktop_entries.h"
#include "platform/window_system.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QIcon>

RecentApps& RecentApps::shared()
{
    static auto* instance = new RecentApps(WindowSystem::shared(), DesktopEntries::shared(), QCoreApplication::applicationPid());
    return *instance;
}

RecentApps::RecentApps(WindowSystem& windows, DesktopEntries& entries, qint64 ownPid)
    : m_windows(windows), m_entries(entries), m_ownPid(ownPid)
{
}

void RecentApps::start()
{
    if (m_running)
        return;
    m_running = true;
    m_connection = connect(&m_windows, &WindowSystem::activeWindowChanged, this, &RecentApps::activeChanged);
    // Seeded with the application in front now, whatever the list held.
    const auto front = m_windows.client(m_windows.activeWindow());
    if (front && front->isTaskbarWindow() && front->pid != m_ownPid) {
        m_apps.clear();
        activeChanged(front->id);
    }
}

void RecentApps::stop()
{
    if (!m_running)
        return;
    m_running = false;
    disconnect(m_connection);
}

void RecentApps::setApps(const QList<RecentApp>& apps)
{
    if (apps == m_apps)
        return;
    m_apps = apps;
    for (auto it = m_windowIcons.begin(); it != m_windowIcons.end();) {
        const bool kept = std::any_of(m_apps.begin(), m_apps.end(), [&it](const RecentApp& a) { return a.window == it.key(); });
        it = kept ? std::next(it) : m_windowIcons.erase(it);
    }
    Q_EMIT appsChanged();
}

void RecentApps::activeChanged(quint32 window)
{
    const auto client = m_windows.client(window);
    if (!client || !client->isTaskbarWindow() || client->pid == m_ownPid)
        return;
    RecentApp app;
    app.window = client->id;
    app.pid = client->pid;
    if (const auto entry = m_entries.byWindowClass(client->wmClass, client->wmInstance)) {
        app.name = entry->name;
        app.iconName = entry->iconName;
    } else {
        app.name = client->wmClass;
    }
    setApps(RecentAppsRules::activated(m_apps, app, [this](const RecentApp& a) { return m_windows.client(a.window).has_value(); }));
}

QImage RecentApps::icon(const RecentApp& app, int size)
{
    if (!app.iconName.isEmpty()) {
        const QIcon themed = QFileInfo(app.iconName).isAbsolute() ? QIcon(app.iconName) : QIcon::fromTheme(app.iconName);
        if (!themed.isNull())
            return themed.pixmap(size, size).toImage();
    }
    const auto it = m_windowIcons.constFind(app.window);
    if (it != m_windowIcons.constEnd())
        return *it;
    const QImage own = m_windows.icon(app.window, size);
    m_windowIcons.insert(app.window, own);
    return own;
}

void RecentApps::activate(const RecentApp& app) { m_windows.activate(app.window); }
