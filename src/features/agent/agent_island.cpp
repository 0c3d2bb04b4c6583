#include "features/agent/agent_island.h"

#include "core/prefs.h"
#include "features/agent/agent_store.h"
#include "features/agent/views/agent_request_card.h"
#include "features/agent/views/claude_page.h"

#include <QWidget>

namespace {

bool agentOn()
{
    return Prefs::shared().modules().contains(Module::agent);
}

} // namespace

AgentIsland::AgentIsland(IslandReach<AgentStore> store, std::function<void()> openPanel)
    : m_store(store), m_openPanel(std::move(openPanel))
{
}

void AgentIsland::watch(QObject* context, std::function<void()> changed)
{
    QObject::connect(&m_store(), &AgentStore::pendingChanged, context, changed);
}

QWidget* AgentIsland::page(QWidget* parent)
{
    return new ClaudePage(m_store(), m_openPanel, parent);
}

std::optional<QString> AgentIsland::firstRequest() const
{
    if (!agentOn() || m_store().pending().isEmpty())
        return std::nullopt;
    return m_store().pending().constFirst().id;
}

QWidget* AgentIsland::requestCard(QWidget* parent)
{
    if (m_store().pending().isEmpty())
        return new QWidget(parent);
    return new AgentRequestCard(m_store().pending().constFirst(), m_store(), parent);
}

std::optional<AgentStatus> AgentIsland::headline() const
{
    if (!agentOn())
        return std::nullopt;
    const std::optional<AgentSession> headline = m_store().headline();
    return headline ? std::optional<AgentStatus>(headline->status) : std::nullopt;
}

void AgentIsland::watchSessions(QObject* context, std::function<void()> changed)
{
    QObject::connect(&m_store(), &AgentStore::sessionsChanged, context, changed);
}

bool AgentIsland::takesFiles() const
{
    return agentOn();
}

void AgentIsland::addFiles(const QList<QUrl>& urls)
{
    m_store().addFilesForClaude(urls);
}
