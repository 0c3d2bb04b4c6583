#include "features/devbar/dev_status.h"

#include "core/prefs.h"
#include "core/repeating_timer.h"
#include "features/agent/agent_store.h"
#include "features/devbar/service/git_files.h"
#include "features/utilities/service/proc_reader.h"
#include "platform/desktop_open.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent>

DevStatus& DevStatus::shared()
{
    static auto* status = new DevStatus(Sources{
        Prefs::shared(),
        []() -> std::optional<QString> {
            const QList<AgentSession> sessions = AgentStore::shared().sortedSessions();
            if (sessions.isEmpty() || sessions.constFirst().cwd.isEmpty())
                return std::nullopt;
            return sessions.constFirst().cwd;
        },
        [](const QUrl& url) { DesktopOpen::open(url); },
        QStringLiteral("/proc"),
    });
    return *status;
}

DevStatus::DevStatus(Sources sources, QObject* parent) : QObject(parent), m_sources(std::move(sources)) {}

DevStatus::~DevStatus() = default;

QList<DevStatus::Server> DevStatus::serversAbove1023(const QString& proc)
{
    QList<Server> out = ProcReader::servers(proc).servers;
    out.removeIf([](const Server& server) { return server.port <= 1023; });
    return out;
}

void DevStatus::start()
{
    if (m_timer)
        return;
    m_timer = RepeatingTimer::every(intervalSeconds, this, [this] { refresh(); });
    refresh();
}

void DevStatus::stop()
{
    delete m_timer;
    // Reads still under way belong to the stopped service.
    m_acceptFrom = m_refreshes + 1;
    setServers({});
    if (m_branch) {
        m_branch.reset();
        Q_EMIT branchChanged();
    }
}

void DevStatus::refresh()
{
    std::optional<QString> folder = m_sources.prefs.devProject();
    if (!folder || folder->isEmpty())
        folder = m_sources.agentFolder ? m_sources.agentFolder() : std::nullopt;
    std::optional<QString> project;
    std::optional<QString> branch;
    if (folder && !folder->isEmpty()) {
        if (const auto root = GitFiles::repositoryRoot(*folder)) {
            project = QFileInfo(*root).fileName();
            branch = GitFiles::branch(*root);
        } else {
            project = QFileInfo(QDir::cleanPath(*folder)).fileName();
        }
    }
    if (project != m_project) {
        m_project = project;
        Q_EMIT projectChanged();
    }
    if (branch != m_branch) {
        m_branch = branch;
        Q_EMIT branchChanged();
    }

    const quint64 id = ++m_refreshes;
    auto* watcher = new QFutureWatcher<QList<Server>>(this);
    connect(watcher, &QFutureWatcher<QList<Server>>::finished, this, [this, watcher, id] {
        watcher->deleteLater();
        // Dropped: started before a stop(), or older than one already shown.
        if (id < m_acceptFrom || id < m_lastAssigned)
            return;
        m_lastAssigned = id;
        setServers(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([proc = m_sources.proc] { return serversAbove1023(proc); }));
}

void DevStatus::setServers(const QList<Server>& servers)
{
    if (servers == m_servers)
        return;
    m_servers = servers;
    Q_EMIT serversChanged();
}

void DevStatus::open(const Server& server)
{
    const QUrl url(QStringLiteral("http://localhost:%1").arg(server.port));
    if (url.isValid() && m_sources.openUrl)
        m_sources.openUrl(url);
}
