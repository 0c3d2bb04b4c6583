#pragma once

#include "kit/export.h"

#include "features/utilities/rules/listening_ports.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class Prefs;
class QTimer;

/// The project the user works in, its git branch and the local servers
/// listening on TCP ports above 1023, for the program's menu. Refreshes
/// every 15 s while the devBar module runs. The project folder is the
/// setting "dev.project", else the folder of the newest coding-agent
/// session. The branch is read from the repository's files; the servers
/// come from lsof, off the main thread, and an answer that arrives after
/// stop() or after a newer one is dropped. Main thread only.
class DevStatus final : public QObject {
    Q_OBJECT
public:
    using Server = ListeningPorts::Server;

    static constexpr int intervalSeconds = 15;
    static constexpr double lsofTimeout = 5.0;

    struct Sources {
        Prefs& prefs;
        /// The working folder of the newest running agent session, if any.
        std::function<std::optional<QString>()> agentFolder;
        /// lsof's path; empty when it is not installed.
        QString lsof;
        std::function<void(const QUrl&)> openUrl;
        /// Where the processes' names are read: "/proc", or a tree laid
        /// out like it.
        QString proc = QStringLiteral("/proc");
    };
    static DevStatus& shared();
    explicit DevStatus(Sources sources, QObject* parent = nullptr);
    ~DevStatus() override;

    void start();
    void stop();
    bool running() const { return m_timer != nullptr; }
    /// Project and branch now; the servers once lsof has answered.
    void refresh();

    std::optional<QString> project() const { return m_project; }
    std::optional<QString> branch() const { return m_branch; }
    QList<Server> servers() const { return m_servers; }
    /// Opens http://localhost:<port> in the browser.
    void open(const Server& server);

    /// The listening servers of lsof's field output above port 1023.
    /// lsof's servers above port 1023, each named as the processes pane
    /// names it (lsof gives the kernel's name, cut to 15 characters).
    static QList<Server> serversAbove1023(const QString& lsofOutput, const QString& proc = QStringLiteral("/proc"));
    /// lsof's arguments: numeric, TCP, listening, fields p, c and n.
    static QStringList lsofArguments();

Q_SIGNALS:
    void projectChanged();
    void branchChanged();
    void serversChanged();

private:
    void setServers(const QList<Server>& servers);

    Sources m_sources;
    QPointer<QTimer> m_timer;
    std::optional<QString> m_project;
    std::optional<QString> m_branch;
    QList<Server> m_servers;
    quint64 m_refreshes = 0;
    quint64 m_acceptFrom = 0;
    quint64 m_lastAssigned = 0;
};

QUELLIX_EXPORT_END
