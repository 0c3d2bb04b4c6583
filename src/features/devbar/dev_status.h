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
/// from the kernel's socket tables, as the port tools read them, off the
/// main thread, and an answer that arrives after stop() or after a newer
/// one is dropped. Main thread only.
class DevStatus final : public QObject {
    Q_OBJECT
public:
    using Server = ListeningPorts::Server;

    static constexpr int intervalSeconds = 15;

    struct Sources {
        Prefs& prefs;
        /// The working folder of the newest running agent session, if any.
        std::function<std::optional<QString>()> agentFolder;
        std::function<void(const QUrl&)> openUrl;
        /// Where the sockets and processes are read: "/proc", or a tree
        /// laid out like it.
        QString proc = QStringLiteral("/proc");
    };
    static DevStatus& shared();
    explicit DevStatus(Sources sources, QObject* parent = nullptr);
    ~DevStatus() override;

    void start();
    void stop();
    bool running() const { return m_timer != nullptr; }
    /// Project and branch now; the servers once they have been read.
    void refresh();

    std::optional<QString> project() const { return m_project; }
    std::optional<QString> branch() const { return m_branch; }
    QList<Server> servers() const { return m_servers; }
    /// Opens http://localhost:<port> in the browser.
    void open(const Server& server);

    /// The listening servers above port 1023 of the tree, each named as the
    /// processes pane names it. Blocking file reads: any thread but the main.
    static QList<Server> serversAbove1023(const QString& proc);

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
