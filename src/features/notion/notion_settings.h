#pragma once

#include "kit/export.h"

#include "features/notion/rules/notion_kit.h"
#include "features/notion/service/notion_service.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class Prefs;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

/// The settings page "Notion": connecting with an integration secret, the
/// connection state, the tasks and appointments databases, a pull on demand
/// and the service's last message and error. Holds no Notion logic; the
/// secret lives in the field only until the connect call has returned.
/// Main thread only.
class NotionSettings final : public QWidget {
    Q_OBJECT
public:
    explicit NotionSettings(Prefs& prefs, QWidget* parent = nullptr);
    explicit NotionSettings(NotionService& notion, QWidget* parent = nullptr);

    /// "Titel → «Name» · Datum → «Fällig» · Erledigt → «Status» = Erledigt".
    static QString describe(const NotionKit::Mapping& mapping);
    /// "Verbunden mit «…»" or "Verbunden".
    static QString statusLine(const std::optional<QString>& workspaceUser);

    QLineEdit* secretField() const { return m_secret; }
    QPushButton* connectButton() const { return m_connect; }
    QComboBox* picker(NotionService::Kind kind) const { return kind == NotionService::Kind::tasks ? m_tasks : m_events; }
    QPushButton* pullButton() const { return m_pull; }
    QPushButton* disconnectButton() const { return m_disconnect; }
    QLabel* messageLabel() const { return m_message; }
    QLabel* errorLabel() const { return m_error; }
    QLabel* statusLabel() const { return m_status; }
    QLabel* lastPullLabel() const { return m_lastPull; }
    QGroupBox* connectSection() const { return m_connectBox; }
    QGroupBox* connectionSection() const { return m_connectionBox; }
    QGroupBox* pullSection() const { return m_pullBox; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    /// The steps to connect, shown while not connected.
    QGroupBox* buildConnectSection();
    QHBoxLayout* buildConnectRow();
    QGroupBox* buildConnectionSection();
    QGroupBox* buildTargetsSection();
    QGroupBox* buildPullSection();
    /// The service's message and its last error, below the sections.
    void buildMessageLines(QVBoxLayout* layout);
    void refresh();
    void fillPicker(QComboBox* box, QLabel* caption, const std::optional<NotionService::Target>& current);
    void picked(NotionService::Kind kind, int index);
    void loadIfEmpty();

    NotionService& m_notion;
    QGroupBox* m_connectBox;
    QLineEdit* m_secret;
    QPushButton* m_connect;
    QProgressBar* m_busy;
    QGroupBox* m_connectionBox;
    QLabel* m_status;
    QPushButton* m_reload;
    QPushButton* m_disconnect;
    QGroupBox* m_targetsBox;
    QComboBox* m_tasks;
    QLabel* m_tasksCaption;
    QComboBox* m_events;
    QLabel* m_eventsCaption;
    QGroupBox* m_pullBox;
    QLabel* m_lastPull;
    QPushButton* m_pull;
    QLabel* m_message;
    QLabel* m_error;
};

QUELLIX_EXPORT_END
