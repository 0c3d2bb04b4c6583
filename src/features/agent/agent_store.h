#pragma once

#include "kit/export.h"

#include "core/saved_state.h"
#include "features/agent/rules/agent_history.h"
#include "features/agent/rules/agent_model.h"
#include "features/agent/rules/hook_protocol.h"
#include "features/agent/service/hook_installer.h"
#include "kit/token_usage.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

QUELLIX_EXPORT_BEGIN

class AgentServer;
class QTimer;

/// The application side of the coding-agent monitor: owns the agent socket
/// while the agent module is on, folds every hook event into the sessions,
/// holds permission requests and questions until the user answers or they
/// expire, answers every waiting hook call exactly once, hands dropped files
/// to the next prompt and keeps the history of finished turns.
///
/// Main thread only. The island and the mascot are reached only through
/// `Reactions`, which the composition root implements.
class AgentStore final : public QObject {
    Q_OBJECT
    Q_PROPERTY(AgentSessions sessions READ sessions NOTIFY sessionsChanged)
    Q_PROPERTY(QList<QUrl> filesForClaude READ filesForClaude NOTIFY filesForClaudeChanged)
    Q_PROPERTY(QList<AgentHistoryEntry> history READ history NOTIFY historyChanged)
    Q_PROPERTY(bool serverRunning READ serverRunning NOTIFY serverRunningChanged)
    Q_PROPERTY(bool hooksInstalled READ hooksInstalled NOTIFY hooksInstalledChanged)
    Q_PROPERTY(bool hooksOutdated READ hooksOutdated NOTIFY hooksOutdatedChanged)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)

public:
    /// Sends the reply on the waiting connection; true when the reply line
    /// went out (false for a call that does not wait).
    using Respond = std::function<bool(const HookReply&)>;

    /// A permission request or question waiting for the user.
    struct Pending {
        QString id;
        HookEvent event;
        QDateTime received;
        QDateTime expires;
        Respond respond;
    };

    static constexpr double permissionLife = 50;
    static constexpr double questionLife = 105;
    static constexpr double expiryPeriod = 2;
    static constexpr double longTurn = 120;
    static constexpr double toastSeconds = 8;
    static constexpr qint64 transcriptTail = 16 * 1024 * 1024;

    /// What the store sets off outside itself: the program's reactions open
    /// the island for a request and speak in the mascot's voice.
    class Reactions {
    public:
        virtual ~Reactions() = default;
        /// A new request needs the user (the island opens sticky).
        virtual void attention() = 0;
        /// The pending list has become empty (the island may close a sticky
        /// page it opened for a request).
        virtual void pendingEmpty() = 0;
        /// Speaks a line in the mascot's voice.
        virtual void speak(const QString& text) = 0;
        /// A turn of the named project ended (the mascot's "fertig" line).
        virtual void turnDone(const QString& project) = 0;
        /// A turn, a subagent's turn or a session ended: the agent has
        /// written its tokens to its own files (the usage figures rescan).
        virtual void tokensWritten() = 0;
    };

    /// The program's store, on the program's reactions (made by the
    /// composition root, src/app/).
    static AgentStore& shared();
    /// The reactions outlive the store.
    explicit AgentStore(Reactions& reactions);
    ~AgentStore() override;

    /// Opens the socket, loads the history and starts the expiry timer. Does
    /// nothing while running; after a failed start a later call tries again.
    void start();
    /// Closes the socket and answers every held request with "none".
    void stop();

    /// The server's handler: one request and its reply function.
    void receive(const HookRequest& request, const Respond& respond);
    /// Allow, always, deny or answers from the request card.
    void answer(const Pending& pending, HookReply::Action action,
                const std::optional<QMap<QString, QString>>& answers = std::nullopt);
    /// Lets the agent ask in its terminal instead.
    void answerInTerminal(const Pending& pending);
    /// Files dropped on the island for the next prompt; each URL once.
    void addFilesForClaude(const QList<QUrl>& urls);
    void clearEnded();
    /// Empties the history and deletes its file.
    void clearHistory();
    void installHooks();
    void removeHooks();
    void refreshHookStatus();

    /// Replies "none" to every held request that expired and forgets idle
    /// sessions. Run by the 2-second timer.
    void expirePending();
    /// True while the 2-second timer runs: after start, and only while a
    /// request is held or a session is kept.
    bool expiryTimerActive() const;

    /// Sessions not ended, newest update first.
    QList<AgentSession> sortedSessions() const;
    /// The one session to show when there is room for one.
    std::optional<AgentSession> headline() const;

    const AgentSessions& sessions() const { return m_sessions; }
    const QList<Pending>& pending() const { return m_pending; }
    const QList<QUrl>& filesForClaude() const { return m_filesForClaude; }
    const QList<AgentHistoryEntry>& history() const { return m_history; }
    bool serverRunning() const { return m_serverRunning; }
    bool hooksInstalled() const { return m_hooksInstalled; }
    bool hooksOutdated() const { return m_hooksOutdated; }
    const std::optional<QString>& lastError() const { return m_lastError; }
    QString lastErrorText() const { return m_lastError.value_or(QString()); }

    /// The token usage of a transcript (".jsonl"), reading at most the last
    /// transcriptTail bytes of a regular file (a device, FIFO or link to
    /// one gives nothing). Any thread; blocks on the file.
    static TokenUsage readUsage(const QString& path);

    /// The store's clock (tests).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

Q_SIGNALS:
    void sessionsChanged();
    void pendingChanged();
    void filesForClaudeChanged();
    void historyChanged();
    void serverRunningChanged();
    void hooksInstalledChanged();
    void hooksOutdatedChanged();
    void lastErrorChanged();
    /// A usage record reached the history (tests and the agent window wait on it).
    void turnRecorded(const QString& sessionID);

private:

    QDateTime now() const { return m_clock(); }
    void finishTurn(const QString& sessionID);
    void record(const QString& sessionID, const TokenUsage& usage);
    void playSound();
    /// The hook client of a held request went away: its card goes.
    void clientGone(const QString& requestID);
    /// The socket file was taken away and could not be bound again.
    void socketLost();
    /// True (once) when the session's question went to the terminal just now.
    bool tookTerminalQuestion(const QString& sessionID, const QDateTime& time);
    /// Removes the held requests with that id; true when any was removed.
    void dropPending(const std::function<bool(const Pending&)>& which);
    void updateExpiryTimer();
    void setServerRunning(bool value);
    void setHookFlags(bool installed, bool outdated);
    void setLastError(const std::optional<QString>& error);
    /// Edits the agent's settings file once, as it stands, and says how it went.
    void changeHooks(const ClaudeHooks::Edit& edit);
    void setFilesForClaude(const QList<QUrl>& files);
    void setHistory(const QList<AgentHistoryEntry>& history);
    QString historyPath() const;
    /// Writes the history through `write`; when that fails it goes back to
    /// what the file holds.
    /// A history grown from the agent's events is saved `inBackground`; one
    /// the user cleared `byUser`.
    void persistHistory(SafeFile::Written (*write)(const QList<AgentHistoryEntry>& history, const QString& path,
                                                   QString* error),
                        SaveReport::Asked asked);

    AgentSessions m_sessions;
    QList<Pending> m_pending;
    QList<QUrl> m_filesForClaude;
    QList<AgentHistoryEntry> m_history;
    SavedState<QList<AgentHistoryEntry>> m_savedHistory;
    bool m_serverRunning = false;
    bool m_hooksInstalled = false;
    bool m_hooksOutdated = false;
    std::optional<QString> m_lastError;
    std::unique_ptr<AgentServer> m_server;
    /// Sessions whose question the user sent to the terminal, and when.
    QHash<QString, QDateTime> m_terminalQuestions;
    QTimer* m_expiryTimer = nullptr;
    /// Where a finished turn's usage is read: a thread of the store's own,
    /// so that a turn is recorded even while long work (a conversion, a
    /// scan) holds the global pool, of one thread on a single processor.
    QThreadPool m_usageReads;
    Reactions& m_reactions;
    std::function<QDateTime()> m_clock;
};

QUELLIX_EXPORT_END
