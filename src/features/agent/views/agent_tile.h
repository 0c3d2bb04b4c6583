#pragma once

#include "kit/export.h"

#include <QWidget>

#include <functional>

QUELLIX_EXPORT_BEGIN

class AgentStore;
class QLabel;
class QStackedLayout;
class QVBoxLayout;

/// The island's coding-agent tile: the session that most needs a look (its
/// project, what it does now, its latest steps, the files queued for its
/// next message), the hint to start the agent, or the offer to connect
/// before the hooks are installed. Reads the agent store only. Main thread
/// only.
class AgentTile final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 312;

    /// `openPanel` shows the agent window.
    AgentTile(AgentStore& agent, std::function<void()> openPanel, QWidget* parent = nullptr);

private:
    void refresh();

    AgentStore& m_agent;
    std::function<void()> m_openPanel;
    QStackedLayout* m_pages = nullptr;
    QWidget* m_connect = nullptr;
    QLabel* m_offer = nullptr;
    QLabel* m_failure = nullptr;
    QWidget* m_waiting = nullptr;
    QWidget* m_session = nullptr;
    QLabel* m_project = nullptr;
    QLabel* m_current = nullptr;
    QVBoxLayout* m_steps = nullptr;
    QLabel* m_files = nullptr;
    QWidget* m_filesRow = nullptr;
};

QUELLIX_EXPORT_END
