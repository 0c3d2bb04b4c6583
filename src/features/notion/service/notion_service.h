#pragma once

#include "kit/export.h"

#include "features/notion/rules/notion_kit.h"
#include "features/notion/rules/notion_sync.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class Defaults;
class Keychain;
class QTimer;

/// The connection to the user's Notion workspace: the integration secret
/// (only in the keyring), the two chosen databases (tasks and appointments),
/// the one request routine of every Notion call, the pull of the tasks
/// database every 120 s and the page writes that mirror local task changes.
///
/// Local changes that did not reach Notion are remembered for this run and
/// sent again after each successful pull until one write succeeds; the merge
/// keeps them meanwhile, so a change made offline is never undone by a pull.
///
/// The secret never enters a log, a URL, a setting, a file or a message.
/// Main thread only; requests run asynchronously and callbacks come back on
/// the main thread.
class NotionService final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    using Target = NotionTarget;
    enum class Kind { tasks, events };
    /// A request's answer: the data, or the German reason it failed, or
    /// neither when the transport failed (offline, time-out).
    struct Outcome {
        bool ok = false;
        QByteArray data;
        std::optional<QString> notionError;
    };
    using Callback = std::function<void()>;

    static constexpr const char* keychainService = "ch.tarnwick.quellix.notion";
    static constexpr int pullSeconds = 120;
    static constexpr int pageSize = 100;

    /// The program's instance with the desktop keyring, made on first use
    /// (defined with the GUI, which owns the keyring and the Today store).
    static NotionService& shared();
    /// "selftest" while the data folder is overridden, else "default".
    static QString defaultAccount();

    /// Reads the keyring for the account (connected once it answers) and
    /// restores both targets from the settings store.
    NotionService(QString account, Keychain& keychain, Defaults& store, QObject* parent = nullptr);
    ~NotionService() override;

    bool connected() const { return m_connected; }
    const std::optional<QString>& workspaceUser() const { return m_workspaceUser; }
    const QList<NotionKit::Database>& databases() const { return m_databases; }
    const std::optional<Target>& tasksTarget() const { return m_tasksTarget; }
    const std::optional<Target>& eventsTarget() const { return m_eventsTarget; }
    bool busy() const { return m_busy; }
    const std::optional<QString>& message() const { return m_message; }
    void setMessage(const std::optional<QString>& message);
    const std::optional<QString>& lastError() const { return m_lastError; }
    const std::optional<QDateTime>& lastPull() const { return m_lastPull; }
    bool syncTasks() const { return m_tasksTarget && m_connected; }
    bool syncEvents() const { return m_eventsTarget && m_connected; }
    bool pulling() const { return m_pullTimer != nullptr; }
    QString account() const { return m_account; }

    /// The API's origin ("https://api.notion.com"); plain http only for this
    /// machine (tests). Requests go to <origin>/v1/<route>.
    void setOrigin(const QUrl& origin);
    QUrl baseURL() const { return m_baseURL; }
    /// Each request's limit (20 s).
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    /// The clock of `lastPull` and of the merge (tests).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    /// Checks the secret with Notion, stores it in the keyring and lists the
    /// databases. A blank secret does nothing.
    void connect(const QString& secret, Callback done = {});
    void loadDatabases(Callback done = {});
    /// Reads the database's properties and makes it the target of the kind;
    /// none clears that target without a request.
    void choose(const std::optional<NotionKit::Database>& database, Kind kind, Callback done = {});
    /// Removes the secret from the keyring, forgets the databases and both
    /// targets and stops pulling.
    void disconnect(Callback done = {});
    /// Removes the account's secret and stored targets (the self test's
    /// account), in-memory state untouched.
    void testCleanup(Callback done = {});

    /// Runs `then` once the keyring has said whether a secret is stored (at
    /// once when it has).
    void whenReady(Callback then);
    bool ready() const { return m_ready; }

    /// Starts the 120 s pull timer and pulls once, unless it runs.
    void startPulling();
    /// Reads the tasks database and merges it; the count of changed plus
    /// added tasks, or nothing when the pull failed. 0 when there is nothing
    /// to pull.
    void pull(std::function<void(std::optional<qint64>)> done = {});

    // Page writes of the Today store. Each remembers its change until a
    // write succeeds.
    /// The id of the created page, or nothing.
    void createTask(const TaskItem& task, std::function<void(std::optional<QString>)> done);
    void setDone(const QString& pageID, bool done);
    void setDate(const QString& pageID, const std::optional<QDateTime>& date);
    void archive(const QString& pageID);
    const NotionSync::Unsent& unsent() const { return m_unsent; }

    /// A new page in the events database; the page's id or, on failure, the
    /// German reason.
    void createEvent(const QString& title, const QDateTime& start, const std::optional<QDateTime>& end, bool allDay,
                     std::function<void(std::optional<QString> pageID)> done);

    /// Merges pulled pages into the Today store and gives the outcome; set
    /// by the store's side. Without it pulls change nothing.
    std::function<NotionSync::Result(const QList<RemoteTask>&, const NotionKit::Mapping&, const NotionSync::Unsent&)>
        applyPulled;

    /// The one request routine: the keyring's secret unless a token is
    /// given; routes with ids outside [0-9A-Za-z-] are refused unsent.
    void request(const QString& method, const QString& path, const std::optional<QJsonObject>& body,
                 const std::optional<QString>& token, std::function<void(Outcome)> done);
    /// A page write: sets or clears `lastError`; the data on success.
    void write(const QString& method, const QString& path, const QJsonObject& body,
               std::function<void(std::optional<QByteArray>)> done);

Q_SIGNALS:
    void connectedChanged();
    void busyChanged();
    /// Anything else the settings pane shows changed.
    void stateChanged();

private:
    void setConnected(bool on);
    void setBusy(bool on);
    void setLastError(const std::optional<QString>& error);
    void setTarget(Kind kind, const std::optional<Target>& target);
    void persist();
    void send(const QString& method, const QString& path, const std::optional<QJsonObject>& body, const QString& secret,
              std::function<void(Outcome)> done);
    void resendUnsent(const QList<TaskItem>& tasks);
    QString settingsKey(Kind kind) const;
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTimeUtc(); }

    QString m_account;
    Keychain& m_keychain;
    Defaults& m_store;
    bool m_connected = false;
    std::optional<QString> m_workspaceUser;
    QList<NotionKit::Database> m_databases;
    std::optional<Target> m_tasksTarget;
    std::optional<Target> m_eventsTarget;
    bool m_busy = false;
    std::optional<QString> m_message;
    std::optional<QString> m_lastError;
    std::optional<QDateTime> m_lastPull;
    QTimer* m_pullTimer = nullptr;
    QUrl m_baseURL;
    int m_timeoutMs = 20000;
    std::function<QDateTime()> m_clock;
    NotionSync::Unsent m_unsent;
    bool m_ready = false;
    QList<Callback> m_waiting;
};

QUELLIX_EXPORT_END
