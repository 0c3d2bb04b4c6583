#pragma once

#include "kit/export.h"

#include "features/utilities/confirm_alert.h"
#include "features/utilities/rules/listening_ports.h"
#include "features/utilities/service/proc_reader.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class WindowSystem;

/// A running application as the window manager shows it: one process with
/// its task-bar windows, named by its window class.
struct RunningApplication {
    qint64 pid = 0;
    QString name;
    /// The title of its first window, as plain text.
    QString title;
    QList<quint32> windows;
    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

/// The regular applications and the listening TCP servers, read when the
/// pane asks, and the actions that quit an application or end a server after
/// the user confirmed. Main thread only; /proc is read and signals are sent
/// on a worker thread.
class ProcessTools final : public QObject {
    Q_OBJECT
public:

    /// Reads the listening servers (on a worker thread).
    using Lister = std::function<ProcReader::Listing()>;

    static ProcessTools& shared();
    ProcessTools(WindowSystem& windows, Confirm confirm, qint64 ownPid, Lister lister, QObject* parent = nullptr);

    const QList<RunningApplication>& apps() const { return m_apps; }
    const QList<ListeningPorts::Server>& ports() const { return m_ports; }
    const std::optional<QString>& message() const { return m_message; }

    /// Reloads the applications at once and the servers in the background;
    /// of overlapping reloads the one started last sets the servers.
    void refresh();
    /// Closes the application's windows as their close buttons would, or,
    /// with `force`, kills its process; after the user confirmed.
    void quit(const RunningApplication& app, bool force);
    /// Sends SIGTERM after the user confirmed, and only to the very process
    /// listed, still listening on that port.
    void terminatePort(const ListeningPorts::Server& server);

    static QString rowText(const ListeningPorts::Server& server);
    /// How the pane and the question name an application: by its window
    /// class; where `all` holds another of that name (three «XTerm»), with
    /// its first window's title and its process id, which tell them apart.
    static QString appText(const RunningApplication& app, const QList<RunningApplication>& all);

Q_SIGNALS:
    void appsChanged();
    void portsChanged();
    void messageChanged();
    /// A listing or an action finished its work in the background.
    void settled();

private:
    void setApps(const QList<RunningApplication>& apps);
    void setPorts(const QList<ListeningPorts::Server>& ports);
    void setMessage(const QString& message);
    QList<RunningApplication> readApps() const;

    WindowSystem& m_windows;
    Confirm m_confirm;
    qint64 m_ownPid;
    Lister m_lister;
    QList<RunningApplication> m_apps;
    QList<ListeningPorts::Server> m_ports;
    QHash<qint32, quint64> m_startTimes;
    std::optional<QString> m_message;
    quint64 m_started = 0;
    quint64 m_applied = 0;
    /// A server sent SIGTERM that the listing still shows: it is listed again a
    /// few times until it has gone, as a process takes a moment to end.
    std::optional<ListeningPorts::Server> m_ending;
    int m_endChecks = 0;
};

QUELLIX_EXPORT_END
