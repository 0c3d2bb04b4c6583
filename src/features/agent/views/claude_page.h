#pragma once

#include "features/agent/agent_store.h"

#include <QWidget>

#include <functional>

class QHBoxLayout;

/// The island page of the coding-agent sessions: the card that connects the
/// hooks, a hint with today's summary, or one card per open session (at most
/// three, with a link to the agent window for the rest). Rebuilt from the
/// store whenever it changes. Main thread only.
class ClaudePage final : public QWidget {
    Q_OBJECT
public:
    explicit ClaudePage(AgentStore& agent, QWidget* parent = nullptr);

    /// Opens the agent window (the panel link).
    std::function<void()> openPanel;
    /// The page's notion of today (tests).
    std::function<QDate()> today = [] { return QDate::currentDate(); };

    void rebuild();

private:
    QWidget* notConnected();
    QWidget* noSession();
    QWidget* session(const AgentSession& s, qsizetype more, qsizetype count);

    AgentStore& m_agent;
    QHBoxLayout* m_row;
};
