#pragma once

#include "kit/export.h"

#include "features/island/island_parts.h"

#include <functional>

QUELLIX_EXPORT_BEGIN

class AgentStore;

/// The coding agent as the island shows it, on the program's agent store:
/// waiting requests and their card, the headline session, the page "claude"
/// and the drop zone "An Claude", all only while the agent module is on.
/// Main thread only.
class AgentIsland final : public IslandAgent {
public:
    /// `openPanel` is the page's link to the agent window. The store outlives
    /// the part.
    AgentIsland(IslandReach<AgentStore> store, std::function<void()> openPanel);

    void watch(QObject* context, std::function<void()> changed) override;
    QWidget* page(QWidget* parent) override;
    std::optional<QString> firstRequest() const override;
    QWidget* requestCard(QWidget* parent) override;
    std::optional<AgentStatus> headline() const override;
    void watchSessions(QObject* context, std::function<void()> changed) override;
    bool takesFiles() const override;
    void addFiles(const QList<QUrl>& urls) override;

private:
    IslandReach<AgentStore> m_store;
    std::function<void()> m_openPanel;
};

QUELLIX_EXPORT_END
