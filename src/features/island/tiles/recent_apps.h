#pragma once

#include "kit/export.h"

#include "features/island/tiles/rules/recent_app.h"

#include <QHash>
#include <QImage>
#include <QObject>

QUELLIX_EXPORT_BEGIN

class DesktopEntries;
class WindowSystem;

/// The applications the user most recently brought to the front, newest
/// first, at most eight and one per process, for the recent-apps tile; only
/// windows a task bar lists count, never this program's own. It follows the
/// window manager's active window only while started; stopping keeps the
/// list. Main thread only.
class RecentApps final : public QObject {
    Q_OBJECT
public:
    static RecentApps& shared();
    RecentApps(WindowSystem& windows, DesktopEntries& entries, qint64 ownPid);

    /// Follows the active window and seeds the list with the one active now.
    void start();
    void stop();
    bool running() const { return m_running; }

    const QList<RecentApp>& apps() const { return m_apps; }
    /// The application's icon: its desktop entry's, else its window's own.
    QImage icon(const RecentApp& app, int size);
    /// Brings the application's window back to the front.
    void activate(const RecentApp& app);

Q_SIGNALS:
    void appsChanged();

private:
    void activeChanged(quint32 window);
    void setApps(const QList<RecentApp>& apps);

    WindowSystem& m_windows;
    DesktopEntries& m_entries;
    qint64 m_ownPid;
    bool m_running = false;
    QList<RecentApp> m_apps;
    QMetaObject::Connection m_connection;
    QHash<quint32, QImage> m_windowIcons;
};

QUELLIX_EXPORT_END
