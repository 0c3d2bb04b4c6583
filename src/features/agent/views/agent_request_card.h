#pragma once

#include "kit/export.h"

#include "features/agent/agent_store.h"
#include "features/agent/rules/agent_card_rules.h"
#include "features/agent/rules/permission_explanations.h"
#include "ui/surface_frame.h"
#include "ui/island_pill_button.h"

#include <QDateTime>
#include <QList>
#include <QPointer>

#include <functional>

QUELLIX_EXPORT_BEGIN


class QHBoxLayout;
class QLabel;
class QShortcut;
class QTimer;
class QVBoxLayout;

/// The row of option chips of one question.
class FlowChips final : public QWidget {
    Q_OBJECT
public:
    FlowChips(const AgentQuestion& question, std::function<void(const QString&)> pick, QWidget* parent = nullptr);
    /// Restyles the chips for the chosen labels.
    void setSelected(const QSet<QString>& selected);
    IslandPillButton* chip(const QString& label) const;

private:
    AgentQuestion m_question;
    QList<IslandPillButton*> m_chips;
};

/// The island's card for a coding-agent request that waits for the user: a
/// permission request explained in German, or the agent's questions with
/// option chips. Every choice turns into exactly one reply through the store.
///
/// The keyboard shortcuts (Escape denies, Ctrl+Return allows) are armed only
/// after the card has been visible for AgentCard::armingDelayMs: the island
/// may take the keyboard while the user types in another window. Clicks act
/// at once. Main thread only; the card never closes itself, the root view
/// drops it when the request leaves the store's pending list.
class AgentRequestCard final : public SurfaceFrame {
    Q_OBJECT
public:
    AgentRequestCard(AgentStore::Pending pending, AgentStore& agent, QWidget* parent = nullptr);

    const QString& requestID() const { return m_pending.id; }
    /// The shortcuts are live.
    bool keysArmed() const { return m_armed; }
    /// The card's clock for the countdown (tests).
    void setClock(std::function<QDateTime()> clock);

    /// The button with the given title, or null (tests and screenshots).
    IslandPillButton* button(const QString& title) const;
    FlowChips* chips(const QString& question) const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildHeader(QVBoxLayout* column);
    void buildPermission(QVBoxLayout* column);
    void buildQuestions(QVBoxLayout* column);
    IslandPillButton* addButton(QHBoxLayout* row, const QString& title, IslandPillButton::Kind kind, const std::function<void()>& action);
    void send(HookReply::Action action, const std::optional<QMap<QString, QString>>& answers = std::nullopt);
    void sendToTerminal();
    /// Marks the card answered and disables its controls; false when it already was.
    bool takeTheOneReply();
    void pick(const AgentQuestion& question, const QString& label);
    void refreshHeader();
    void refreshCountdown();
    void refreshAnswerButton();
    void arm();

    AgentStore::Pending m_pending;
    AgentStore& m_agent;
    bool m_question;
    QList<AgentQuestion> m_questions;
    AgentCard::Choices m_choices;
    std::function<QDateTime()> m_clock;
    bool m_done = false;
    bool m_armed = false;

    QLabel* m_project = nullptr;
    QLabel* m_badge = nullptr;
    QLabel* m_countdown = nullptr;
    QTimer* m_tick = nullptr;
    QTimer* m_arming = nullptr;
    QList<QShortcut*> m_shortcuts;
    QList<IslandPillButton*> m_buttons;
    QMap<QString, FlowChips*> m_chips;
    IslandPillButton* m_answer = nullptr;
};

QUELLIX_EXPORT_END
