#pragma once

#include "kit/export.h"

#include "features/agent/agent_store.h"

#include <QWidget>

#include <functional>

QUELLIX_EXPORT_BEGIN

class QHBoxLayout;

/// The island page of the coding-agent sessions: the card that connects the
/// hooks, a hint with today's summary, or one card per open session (at most
/// three, with a link to the agent window for the rest). Rebuilt from the
/// store whenever it changes. A failed connection shows the store's German
/// error on the connect card: the file was left as it was, and the user
/// learns why. Main thread only.
class ClaudePage final : public QWidget {
    Q_OBJECT
public:
    /// openPanel: the panel link's action (the agent window); empty hides
    /// the link.
    ClaudePage(AgentStore& agent, std::function<void()> openPanel, QWidget* parent = nullptr);

    /// The page's notion of today (tests).
    std::function<QDate()> today = [] { return QDate::currentDate(); };

    void rebuild();

private:
    QWidget* notConnected();
    QWidget* noSession();
    QWidget* session(const AgentSession& s, qsizetype more, qsizetype count);

    AgentStore& m_agent;
    std::function<void()> m_openPanel;
    QHBoxLayout* m_row;
};

QUELLIX_EXPORT_END
