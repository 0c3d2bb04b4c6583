#pragma once

#include "kit/export.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

QUELLIX_EXPORT_BEGIN

/// One running application: its desktop-file id ("org.gnome.Terminal.desktop",
/// the program's identity of an application) and its processes.
struct RunningApp {
    QString desktopId;
    QList<qint64> pids;

    friend bool operator==(const RunningApp&, const RunningApp&) = default;
};

/// Which applications run now: from the systemd scope or service the
/// desktop started each process in, and from the WM_CLASS of the windows on
/// screen (for applications started outside such a unit). Reads /proc on
/// each call (a few milliseconds). One reader per process (`shared()`);
/// tests install a fake or build one over a written /proc tree. Main thread
/// only (the window list is read on it).
class RunningApps {
public:
    /// A window on screen: its process and the desktop id its WM_CLASS names.
    struct Window {
        qint64 pid = 0;
        QString desktopId;
    };
    using WindowSource = std::function<QList<Window>()>;

    virtual ~RunningApps() = default;

    static RunningApps& shared();
    /// Makes `reader` the active one (the caller keeps it and installs
    /// nullptr before destroying it); nullptr restores the default.
    static void install(RunningApps* reader);
    /// The reader of /proc below `root`, with the windows of `windows` (none
    /// when empty).
    static std::unique_ptr<RunningApps> create(const QString& root, WindowSource windows);

    /// The running applications, by desktop id ascending, each with its
    /// processes ascending.
    virtual QList<RunningApp> apps() = 0;

    /// Only the desktop ids.
    QSet<QString> desktopIds();
    /// Whether an application with this desktop id runs ("x.desktop" or "x").
    bool isRunning(const QString& desktopId);

    /// "x" and "x.desktop" are one id: the form with ".desktop".
    static QString normalized(const QString& desktopId);
};

QUELLIX_EXPORT_END
