#pragma once

#include "kit/export.h"

#include <QWidget>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class AgentUsageExtrasPreferences;
class QCheckBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class UsageStore;

/// The usage part of the page "Claude Code": reading Copilot's sessions,
/// extra Codex data folders, and the Codex limits of the last report. Each
/// change asks the store for a new scan. Main thread only.
class AgentUsageExtrasSettings final : public QWidget {
    Q_OBJECT
public:
    /// Asks for a folder; nothing when the user cancels.
    using PickFolder = std::function<std::optional<QString>(QWidget* parent)>;

    AgentUsageExtrasSettings(AgentUsageExtrasPreferences& prefs, UsageStore& usage, QWidget* parent = nullptr);
    AgentUsageExtrasSettings(AgentUsageExtrasPreferences& prefs, UsageStore& usage, PickFolder pick,
                             QWidget* parent = nullptr);

    /// Picks a folder and adds it when it passes the checks; otherwise the
    /// German reason shows below and nothing changes.
    void addHome();
    QString message() const;

private:
    void rebuildHomes();
    void rebuildQuotas();

    AgentUsageExtrasPreferences& m_prefs;
    UsageStore& m_usage;
    PickFolder m_pick;
    QCheckBox* m_copilot;
    QVBoxLayout* m_homes;
    QLineEdit* m_name;
    QLabel* m_message;
    QWidget* m_quotaBox;
    QVBoxLayout* m_quotas;
};

QUELLIX_EXPORT_END
