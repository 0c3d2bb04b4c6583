#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class QLabel;
class QVBoxLayout;
class QWidget;
class AgentLiveness;
class UsageRing;
class UsageStore;

/// The island tile "KI-Verbrauch": the ring of the largest models, the top
/// three with their tokens, and one footer on the Codex limit or what the
/// agents do. A view of the usage store; shown, it asks for fresh figures
/// when they are stale. Main thread only.
class UsageTile final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 312;

    UsageTile(UsageStore& store, AgentLiveness& agents, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    UsageStore& m_store;
    AgentLiveness& m_agents;
    QWidget* m_data;
    UsageRing* m_ring;
    QVBoxLayout* m_rows;
    QLabel* m_footer;
    QLabel* m_footerSymbol;
    QWidget* m_empty;
    QLabel* m_emptyText;
};

QUELLIX_EXPORT_END
