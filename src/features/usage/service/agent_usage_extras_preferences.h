#pragma once

#include "core/prefs_keys.h"
#include "kit/export.h"

#include "features/usage/rules/codex_home.h"

#include <QObject>

#include <memory>

QUELLIX_EXPORT_BEGIN

class Defaults;

/// The two usage settings that need the user: reading Copilot's session
/// events, and extra Codex data folders. Written through on every
/// assignment; read once when made. Main thread only.
class AgentUsageExtrasPreferences final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool copilotEnabled READ copilotEnabled WRITE setCopilotEnabled NOTIFY copilotEnabledChanged)
public:
    static constexpr const char* copilotKey = SettingsKey::usageCopilot;
    static constexpr const char* codexHomesKey = SettingsKey::usageCodexHomes;

    static AgentUsageExtrasPreferences& shared();
    /// The suite used: the standard store, or with APP_DATA set a test suite
    /// named after the data folder.
    static QString suiteName();

    /// A fresh object on the current suite (tests: restart).
    AgentUsageExtrasPreferences();
    ~AgentUsageExtrasPreferences() override;

    bool copilotEnabled() const { return m_copilotEnabled; }
    void setCopilotEnabled(bool on);
    const QList<CodexHome>& codexHomes() const { return m_codexHomes; }
    void setCodexHomes(const QList<CodexHome>& homes);

signals:
    void copilotEnabledChanged();
    void codexHomesChanged();

private:
    std::unique_ptr<Defaults> m_own;
    Defaults* m_defaults;
    bool m_copilotEnabled = false;
    QList<CodexHome> m_codexHomes;
};

QUELLIX_EXPORT_END
