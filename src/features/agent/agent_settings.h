#pragma once

#include "kit/export.h"

#include "features/usage/rules/ai_provider.h"

#include <QHash>
#include <QWidget>

#include <functional>

QUELLIX_EXPORT_BEGIN

class AgentStore;
class Prefs;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class StatusLabel;

/// The pane of the page "Claude Code": whether the hooks are in Claude
/// Code's settings file, with connect, renew and disconnect; the AI tools
/// found on this machine; the sound played when the agent finishes or asks.
/// Follows the agent store and the settings model. Main thread only.
class AgentSettings final : public QWidget {
    Q_OBJECT
public:
    /// Plays a sound name once.
    using SoundPlayer = std::function<void(const QString& name)>;

    /// `usageSection` is the usage feature's part of this page, shown under
    /// the AI tools; the pane takes it over. Null leaves that place empty.
    AgentSettings(Prefs& prefs, QWidget* usageSection, QWidget* parent = nullptr);
    AgentSettings(Prefs& prefs, QWidget* usageSection, SoundPlayer play, QWidget* parent = nullptr);

    /// Whether the tool's executable lies in one of its candidate folders (an
    /// executable file, links followed). Reads the file system and the PATH.
    static bool installed(AIProvider provider);

    StatusLabel* status() const { return m_status; }
    QPushButton* connectButton() const { return m_connect; }
    QPushButton* disconnectButton() const { return m_disconnect; }
    StatusLabel* toolRow(AIProvider provider) const { return m_tools.value(provider); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    /// The hooks' status, connect or renew and disconnect, and what went wrong.
    QGroupBox* buildConnectionBox();
    /// A row per AI tool: whether it is on this machine.
    QGroupBox* buildToolsBox();
    /// Whether a sound plays and which one.
    QGroupBox* buildSoundBox();
    /// The sound switch and choice write the settings; a new choice plays once.
    void followSoundChoice();
    /// The pane follows the agent store, the modules and the usage store.
    void followStores(AgentStore& store);
    void refresh();
    void refreshTools();

    Prefs& m_prefs;
    SoundPlayer m_play;
    StatusLabel* m_status = nullptr;
    QLabel* m_outdated = nullptr;
    QPushButton* m_connect = nullptr;
    QPushButton* m_disconnect = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_serviceDown = nullptr;
    QHash<AIProvider, StatusLabel*> m_tools;
    QCheckBox* m_sound = nullptr;
    QComboBox* m_soundName = nullptr;
};

QUELLIX_EXPORT_END
