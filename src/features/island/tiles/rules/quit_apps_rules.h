#pragma once

#include "kit/export.h"

#include <QList>
#include <QString>

QUELLIX_EXPORT_BEGIN

/// Which running applications the quit-apps tile lists. Pure; any thread.
namespace QuitAppsRules {

/// One window as the window manager lists it, with the name of its application.
struct Window {
    quint32 id = 0;
    qint64 pid = 0;
    /// From its desktop entry, else its window class; may be empty.
    QString name;
    /// A normal window a task bar would list.
    bool taskbar = true;
};

/// One listed application: one process with its windows.
struct App {
    qint64 pid = 0;
    QString name;
    QList<quint32> windows;
    /// The name shown: "App" when it has none.
    QString shownName() const { return name.isEmpty() ? QStringLiteral("App") : name; }
    friend bool operator==(const App&, const App&) = default;
};

/// One entry per process of a task-bar window, other than our own; by name, case-insensitive in the German order, equal
/// names in window-list order; an empty name sorts first.
QList<App> listed(const QList<Window>& windows, qint64 ownPid);

/// The applications "Andere" asks to quit: all but the frontmost one
/// (all when none is in front, 0).
QList<App> others(const QList<App>& apps, qint64 frontmostPid);

} // namespace QuitAppsRules

QUELLIX_EXPORT_END
