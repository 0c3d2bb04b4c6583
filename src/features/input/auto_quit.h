#pragma once

#include "kit/export.h"

#include "features/input/rules/auto_quit_tracker.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

QUELLIX_EXPORT_BEGIN

class AppQuitter;
class DesktopEntries;
class Prefs;
class QTimer;
class RunningApps;
class WindowSystem;

/// Asks the applications the user listed to quit once their last window has
/// been closed (on every workspace) for 2 s: a normal quit request, never a
/// forced one. An application never seen with a window in this run stays.
/// Main thread only.
class AutoQuit final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
public:
    /// Seconds of a monotonic clock.
    using Clock = std::function<double()>;
    /// Whether a process still runs.
    using Alive = std::function<bool(qint64 pid)>;

    struct Services {
        Prefs& prefs;
        WindowSystem& windows;
        DesktopEntries& entries;
        RunningApps& running;
        AppQuitter& quitter;
        Clock clock;
        Alive alive;
        qint64 ownPid = 0;
    };

    static AutoQuit& shared();
    explicit AutoQuit(Services services);
    ~AutoQuit() override;

    /// Polls every 2 s; a second start does nothing.
    void start();
    /// Stops polling and forgets every application's state.
    void stop();
    /// One pass (the timer's work).
    void poll();

    /// The last application that could not be asked to quit, as a sentence.
    QString message() const { return m_message; }

Q_SIGNALS:
    void messageChanged();

private:
    Services m_s;
    QTimer* m_timer = nullptr;
    AutoQuitTracker m_tracker;
    /// Every watched process seen so far, with its application.
    QHash<qint64, QString> m_appOf;
    QString m_message;
};

QUELLIX_EXPORT_END
