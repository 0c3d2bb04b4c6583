#pragma once

#include "kit/export.h"

#include <QList>
#include <QString>

#include <functional>

QUELLIX_EXPORT_BEGIN

/// One recently used application: the window that was brought to the front
/// and what the tile shows of it. Value type; any thread.
struct RecentApp {
    /// The window to bring back (an X window id).
    quint32 window = 0;
    qint64 pid = 0;
    /// The name from its desktop entry, else its window class; may be empty.
    QString name;
    /// The icon theme name or path of its desktop entry; empty without one.
    QString iconName;

    friend bool operator==(const RecentApp&, const RecentApp&) = default;
};

/// The list rules of the recent applications. Pure; any thread.
namespace RecentAppsRules {

inline constexpr int maxApps = 8;

/// The list after the application came to the front: at the front, once
/// per process, without the ones whose window is gone, at most maxApps.
QList<RecentApp> activated(const QList<RecentApp>& list, const RecentApp& app,
                           const std::function<bool(const RecentApp&)>& alive);

} // namespace RecentAppsRules

QUELLIX_EXPORT_END
