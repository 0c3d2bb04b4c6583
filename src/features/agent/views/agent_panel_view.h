#pragma once

#include "kit/export.h"

#include "features/agent/agent_store.h"

#include <QWidget>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class DiffView;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QSplitter;
class QStackedLayout;
class QVBoxLayout;

/// The agent window: the open sessions with the chosen one's prompt,
/// counters, terminal output, steps and changed files with their diff; or
/// the history of finished answers. Reads the store; changes it only to
/// remove ended sessions and to clear the history. Main thread only.
class AgentPanelView final : public QWidget {
    Q_OBJECT
public:
    /// Shows files in the file manager.
    using Reveal = std::function<void(const QString& path)>;

    explicit AgentPanelView(AgentStore& agent, QWidget* parent = nullptr);
    AgentPanelView(AgentStore& agent, Reveal reveal, QWidget* parent = nullptr);

    void setShowHistory(bool on);
    bool showHistory() const { return m_showHistory; }
    /// The session chosen in the sidebar (tests).
    void select(const QString& id);
    /// The file chosen for the diff (as pressing its row does).
    void chooseFile(const QString& path);
    /// The session the detail shows, if any.
    std::optional<AgentSession> shownSession() const;

private:
    QHBoxLayout* buildToolbar();
    /// The sessions in a sidebar beside the chosen one's detail.
    QSplitter* buildSessionsView();
    QWidget* buildSidebar();
    /// The chosen session's sections beside the chosen file's diff.
    QWidget* buildDetail();
    QWidget* buildHistoryView();
    void rebuild();
    void rebuildSidebar();
    void rebuildDetail();
    void rebuildHistory();
    /// The session's prompt, figures, terminal output, steps and changed files.
    QWidget* sessionSections(const AgentSession& session);
    void addPromptSection(QVBoxLayout* column, const AgentSession& s);
    void addSessionSection(QVBoxLayout* column, const AgentSession& s);
    void addTerminalSection(QVBoxLayout* column, const AgentSession& s);
    void addStepsSection(QVBoxLayout* column, const AgentSession& s);
    void addFilesSection(QVBoxLayout* column, const AgentSession& s);
    /// A changed file: pressing it shows its diff; its menu shows it in the file manager.
    QPushButton* fileButton(const FileChange& f);

    AgentStore& m_agent;
    Reveal m_reveal;
    std::optional<QString> m_selection;
    bool m_showHistory = false;
    std::optional<QString> m_file;

    QPushButton* m_sessionsButton;
    QPushButton* m_historyButton;
    QPushButton* m_clearEnded;
    QPushButton* m_clearHistory;
    QStackedLayout* m_views;
    QListWidget* m_sidebar;
    QWidget* m_sidebarEmpty;
    QLabel* m_sidebarEmptyText;
    QStackedLayout* m_detailStack;
    QLabel* m_subtitle;
    QVBoxLayout* m_sections;
    DiffView* m_diff;
    QStackedLayout* m_historyStack;
    QVBoxLayout* m_historyRows;
    bool m_filling = false;
};

QUELLIX_EXPORT_END
