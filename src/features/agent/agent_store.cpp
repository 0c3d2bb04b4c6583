#include "features/agent/agent_store.h"

#include "core/announce.h"
#include "core/json_file.h"
#include "core/paths.h"
#include "core/prefs.h"
#include "core/repeating_timer.h"
#include "core/run.h"
#include "core/safe_file.h"
#include "core/system_sound.h"
#include "core/toasts.h"
#include "features/agent/rules/agent_reducer.h"
#include "features/agent/rules/permission_explanations.h"
#include "features/agent/service/agent_server.h"
#include "features/agent/service/bounded_read.h"
#include "features/agent/service/hook_installer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <type_traits>
#include <unistd.h>

namespace {
Q_LOGGING_CATEGORY(lcAgent, "ch.tarnwick.quellix.agent")
}

namespace {

const QString kSocketError = QStringLiteral("Der Agent-Socket konnte nicht geöffnet werden.");

/// How long after "Im Terminal antworten" on a question the permission
/// request the agent sends for the same question also goes to the terminal.
constexpr qint64 terminalQuestionMs = 10'000;

/// The store's reply function from the server's. A call that does not wait
/// has nobody to read the reply, so nothing counts as delivered.
AgentStore::Respond deliveringReply(bool waits, HookReplyFunction reply)
{
    if (!waits)
        return [](const HookReply&) { return false; };
    return [reply = std::move(reply)](const HookReply& r) { return reply(r); };
}

QString filePathOf(const QUrl& url) { return url.isLocalFile() ? url.toLocalFile() : url.toString(); }

} // namespace

AgentStore::AgentStore(Reactions& reactions)
    : m_reactions(reactions), m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    connect(this, &AgentStore::pendingChanged, this, &AgentStore::updateExpiryTimer);
    connect(this, &AgentStore::sessionsChanged, this, &AgentStore::updateExpiryTimer);
    // One at a time: turns are recorded in the order they ended.
    m_usageReads.setMaxThreadCount(1);
}

AgentStore::~AgentStore() = default;

QString AgentStore::historyPath() const { return Paths::dataFile(QStringLiteral("agent-history.json")); }

void AgentStore::start()
{
    if (m_server)
        return;
    Paths::ensureDataDirectory();
    setHistory(JSONFile<QList<AgentHistoryEntry>>(historyPath()).load().value_or(QList<AgentHistoryEntry>()));
    m_savedHistory.settle(m_history);

    QPointer<AgentStore> self(this);
    auto server = std::make_unique<AgentServer>(
        Paths::dataFile(QStringLiteral("agent.sock")),
        [self](const HookRequest& request, HookReplyFunction reply) {
            if (self)
                self->receive(request, deliveringReply(request.wait, std::move(reply)));
        },
        [self](const QString& requestID) {
            if (self)
                self->clientGone(requestID);
        },
        [self] {
            if (self)
                self->socketLost();
        });
    const bool listening = server->start();
    setServerRunning(listening);
    if (listening)
        m_server = std::move(server);
    else
        setLastError(kSocketError);
    refreshHookStatus();
    if (!m_expiryTimer) {
        m_expiryTimer = RepeatingTimer::every(expiryPeriod, this, [self] {
            if (self)
                self->expirePending();
        });
        updateExpiryTimer();
    }
}

bool AgentStore::expiryTimerActive() const { return m_expiryTimer && m_expiryTimer->isActive(); }

void AgentStore::updateExpiryTimer()
{
    if (!m_expiryTimer)
        return;
    // A resting store must not wake the program: the tick only has work while
    // a request is held or a session is left to be forgotten.
    const bool work = !m_pending.isEmpty() || !m_sessions.isEmpty();
    if (!work)
        m_expiryTimer->stop();
    else if (!m_expiryTimer->isActive())
        m_expiryTimer->start();
}

void AgentStore::stop()
{
    if (m_server) {
        m_server->stop();
        m_server.reset();
    }
    setServerRunning(false);
    delete m_expiryTimer;
    m_expiryTimer = nullptr;
    const QList<Pending> held = m_pending;
    for (const Pending& p : held)
        p.respond(HookReply::none());
    dropPending([](const Pending&) { return true; });
}

void AgentStore::receive(const HookRequest& request, const Respond& respond)
{
    const HookEvent& event = request.event;
    const QDateTime time = now();
    AgentReducer::apply(event, m_sessions, time);
    Q_EMIT sessionsChanged();

    if (event.eventName == QLatin1String("UserPromptSubmit")) {
        HookReply reply;
        const QList<QUrl> handed = m_filesForClaude;
        if (!handed.isEmpty()) {
            QStringList lines{QStringLiteral("Vom Benutzer für diese Nachricht bereitgelegte Dateien:")};
            for (const QUrl& url : handed)
                lines << filePathOf(url);
            reply.context = lines.join(QLatin1Char('\n'));
        }
        // The files leave the queue only when the agent got them; otherwise
        // they wait for the next prompt.
        if (respond(reply) && !handed.isEmpty()) {
            QList<QUrl> rest = m_filesForClaude;
            for (const QUrl& url : handed)
                rest.removeOne(url);
            setFilesForClaude(rest);
        }
        return;
    }

    const bool isPermission = event.eventName == QLatin1String("PermissionRequest");
    if (request.wait && isPermission && event.showsQuestion() && tookTerminalQuestion(event.sessionID, time)) {
        // The user chose the terminal for this question a moment ago; the
        // agent now asks for the same question's permission.
        respond(HookReply::none());
        return;
    }
    if (request.wait && (isPermission || event.isQuestion())) {
        // The life follows the agent's own wait for the event, not the card.
        const double life = event.isQuestion() ? questionLife : permissionLife;
        m_pending.append(Pending{request.id, event, time, time.addMSecs(static_cast<qint64>(life * 1000)), respond});
        Q_EMIT pendingChanged();
        playSound();
        m_reactions.attention();
        const auto session = m_sessions.constFind(event.sessionID);
        const QString project =
            session != m_sessions.constEnd() ? session->projectName() : QStringLiteral("Claude Code");
        QString text;
        if (event.showsQuestion()) {
            text = QStringLiteral("Claude fragt in ") + project + QStringLiteral(". Antworten in der Insel.");
        } else {
            const PermissionDetail detail(event.toolName.value_or(QString()), event.toolInput);
            text = QStringLiteral("Claude möchte in ") + project + QStringLiteral(": ") + detail.title
                + QStringLiteral(". Strg+Return erlaubt, Escape lehnt ab.");
        }
        Announce::say(text, true);
        m_reactions.speak(text);
        return;
    }

    respond(HookReply::none());
    if (event.eventName == QLatin1String("Stop")) {
        playSound();
        finishTurn(event.sessionID);
    }
    if (event.eventName == QLatin1String("Stop") || event.eventName == QLatin1String("SubagentStop")
        || event.eventName == QLatin1String("SessionEnd"))
        m_reactions.tokensWritten();
}

void AgentStore::dropPending(const std::function<bool(const Pending&)>& which)
{
    const bool wasWaiting = !m_pending.isEmpty();
    const qsizetype before = m_pending.size();
    m_pending.removeIf(which);
    if (m_pending.size() != before)
        Q_EMIT pendingChanged();
    // Only the moment the list empties counts: closing the island on every
    // call would also close it when it was opened for something else.
    if (wasWaiting && m_pending.isEmpty())
        m_reactions.pendingEmpty();
}

void AgentStore::expirePending()
{
    const QDateTime time = now();
    const QList<Pending> held = m_pending;
    QStringList expired;
    QStringList sessions;
    for (const Pending& p : held) {
        if (p.expires <= time) {
            p.respond(HookReply::none());
            expired << p.id;
            sessions << p.event.sessionID;
        }
    }
    if (!expired.isEmpty())
        dropPending([&](const Pending& p) { return p.expires <= time && expired.contains(p.id); });
    // The agent asks in its terminal now: a session whose last request here
    // ended no longer waits on the island's wing or in the tray.
    bool changed = false;
    sessions.removeDuplicates();
    for (const QString& session : std::as_const(sessions)) {
        const bool stillWaits = std::any_of(m_pending.cbegin(), m_pending.cend(),
                                            [&](const Pending& p) { return p.event.sessionID == session; });
        if (!stillWaits) {
            AgentReducer::resolved(session, m_sessions, time);
            changed = true;
        }
    }
    const qsizetype sessionsBefore = m_sessions.size();
    AgentReducer::prune(m_sessions, time);
    if (changed || m_sessions.size() != sessionsBefore)
        Q_EMIT sessionsChanged();
}

void AgentStore::answer(const Pending& pending, HookReply::Action action,
                        const std::optional<QMap<QString, QString>>& answers)
{
    HookReply reply;
    reply.action = action;
    reply.answers = answers;
    pending.respond(reply);
    const QString id = pending.id;
    dropPending([&](const Pending& p) { return p.id == id; });
    AgentReducer::resolved(pending.event.sessionID, m_sessions, now());
    Q_EMIT sessionsChanged();
}

void AgentStore::answerInTerminal(const Pending& pending)
{
    pending.respond(HookReply::none());
    if (pending.event.isQuestion())
        m_terminalQuestions.insert(pending.event.sessionID, now());
    const QString id = pending.id;
    dropPending([&](const Pending& p) { return p.id == id; });
}

bool AgentStore::tookTerminalQuestion(const QString& sessionID, const QDateTime& time)
{
    const auto it = m_terminalQuestions.constFind(sessionID);
    if (it == m_terminalQuestions.constEnd())
        return false;
    const bool recent = it->msecsTo(time) <= terminalQuestionMs;
    m_terminalQuestions.erase(it);
    return recent;
}

void AgentStore::clientGone(const QString& requestID)
{
    // Nobody reads an answer any more: the card goes, nothing is sent. The
    // agent has moved on (it asked in its terminal, or it is gone), so its
    // session no longer waits on the island either.
    QString session;
    for (const Pending& p : std::as_const(m_pending))
        if (p.id == requestID)
            session = p.event.sessionID;
    if (session.isNull())
        return;
    dropPending([&](const Pending& p) { return p.id == requestID; });
    const bool stillWaits = std::any_of(m_pending.cbegin(), m_pending.cend(),
                                        [&](const Pending& p) { return p.event.sessionID == session; });
    if (!stillWaits) {
        AgentReducer::resolved(session, m_sessions, now());
        Q_EMIT sessionsChanged();
    }
}

void AgentStore::socketLost()
{
    // The server tells its loss from within its own call; it is dropped
    // once that call returns, so that a later start() tries again.
    setServerRunning(false);
    setLastError(kSocketError);
    QPointer<AgentStore> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && !self->m_serverRunning)
            self->m_server.reset();
    });
}

void AgentStore::addFilesForClaude(const QList<QUrl>& urls)
{
    QList<QUrl> files = m_filesForClaude;
    for (const QUrl& url : urls)
        if (!files.contains(url))
            files.append(url);
    setFilesForClaude(files);
}

void AgentStore::clearEnded()
{
    const qsizetype before = m_sessions.size();
    m_sessions.removeIf([](const auto& it) { return it.value().status == AgentSession::Status::ended; });
    if (m_sessions.size() != before)
        Q_EMIT sessionsChanged();
}

void AgentStore::clearHistory()
{
    setHistory({});
    persistHistory([](const QList<AgentHistoryEntry>&, const QString& path, QString* error) {
        if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT)
            return SafeFile::Written::done;
        *error = SafeFile::reason(errno);
        return SafeFile::Written::failed;
    }, SaveReport::Asked::byUser);
}

void AgentStore::persistHistory(SafeFile::Written (*write)(const QList<AgentHistoryEntry>&, const QString&, QString*),
                                SaveReport::Asked asked)
{
    const QString path = historyPath();
    if (!m_savedHistory
             .save(
                 QStringLiteral("Claude-Verlauf"), m_history,
                 [write, &path](const QList<AgentHistoryEntry>& history, QString* error) {
                     const SafeFile::Written written = write(history, path, error);
                     if (written != SafeFile::Written::done)
                         qCWarning(lcAgent) << "history not saved:" << *error;
                     return written;
                 },
                 asked)
             .kept())
        setHistory(m_savedHistory.onDisk()); // what a restart would show
}

void AgentStore::refreshHookStatus()
{
    const QJsonObject settings = ClaudeHooks::read(Paths::claudeSettings()).value_or(QJsonObject());
    const bool installed = ClaudeHooks::isInstalled(settings, Paths::executable());
    setHookFlags(installed, installed && !ClaudeHooks::pointsAt(Paths::executable(), settings));
}

void AgentStore::installHooks()
{
    const QString self = Paths::executable();
    changeHooks([&self](const QJsonObject& settings, ClaudeHooks::Failure* why) { return ClaudeHooks::install(settings, self, why); });
}

void AgentStore::removeHooks()
{
    const QString self = Paths::executable();
    changeHooks([&self](const QJsonObject& settings, ClaudeHooks::Failure* why) { return ClaudeHooks::remove(settings, why, self); });
}

void AgentStore::changeHooks(const ClaudeHooks::Edit& edit)
{
    ClaudeHooks::Failure failure = ClaudeHooks::Failure::unexpectedHooksShape;
    QString error;
    const bool ok = ClaudeHooks::change(Paths::claudeSettings(), edit, &error, &failure);
    if (!ok)
        qCWarning(lcAgent) << "hooks not changed:" << error;
    setLastError(ok ? std::nullopt : std::optional<QString>(ClaudeHooks::description(failure, error)));
    refreshHookStatus();
}

QList<AgentSession> AgentStore::sortedSessions() const
{
    QList<AgentSession> list;
    for (const AgentSession& s : m_sessions)
        if (s.status != AgentSession::Status::ended)
            list.append(s);
    // The hash has no order of its own: sort by id first so that equal
    // update times always come out the same way.
    std::sort(list.begin(), list.end(), [](const AgentSession& a, const AgentSession& b) { return a.id < b.id; });
    std::stable_sort(list.begin(), list.end(),
                     [](const AgentSession& a, const AgentSession& b) { return a.updated > b.updated; });
    return list;
}

std::optional<AgentSession> AgentStore::headline() const
{
    const QList<AgentSession> list = sortedSessions();
    using Status = AgentSession::Status;
    for (const AgentSession& s : list)
        if (s.status == Status::needsPermission || s.status == Status::asking)
            return s;
    for (const AgentSession& s : list)
        if (s.status == Status::working)
            return s;
    if (!list.isEmpty())
        return list.first();
    return std::nullopt;
}

void AgentStore::finishTurn(const QString& sessionID)
{
    const auto it = m_sessions.constFind(sessionID);
    if (it == m_sessions.constEnd())
        return;
    const AgentSession session = *it;
    m_reactions.turnDone(session.projectName());
    if (session.lastTurn && *session.lastTurn >= longTurn) {
        Toasts::show(Toast(QStringLiteral("checkmark.circle"),
                           session.projectName() + QStringLiteral(": fertig nach ")
                               + AgentHistory::durationText(*session.lastTurn),
                           false),
                     toastSeconds);
    }
    const QString transcript = session.transcriptPath.value_or(QString());
    QPointer<AgentStore> self(this);
    m_usageReads.start([self, sessionID, transcript] {
        const TokenUsage usage = transcript.isEmpty() ? TokenUsage() : readUsage(transcript);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, sessionID, usage] {
                if (self)
                    self->record(sessionID, usage);
            },
            Qt::QueuedConnection);
    });
}

TokenUsage AgentStore::readUsage(const QString& path)
{
    if (!path.endsWith(QLatin1String(".jsonl")))
        return {};
    // The path comes from the hook input: only a regular file, only its tail.
    const BoundedRead::Result file = BoundedRead::tail(path, transcriptTail);
    if (file.status != BoundedRead::Status::ok || file.bytes.isEmpty())
        return {};
    QByteArray bytes = file.bytes;
    if (file.size > transcriptTail) {
        const qsizetype feed = bytes.indexOf('\n');
        if (feed >= 0)
            bytes.remove(0, feed + 1);
    }
    return TokenUsage::parse(bytes);
}

void AgentStore::record(const QString& sessionID, const TokenUsage& usage)
{
    auto it = m_sessions.find(sessionID);
    if (it == m_sessions.end())
        return;
    if (usage.total() > 0) {
        it->usage = usage;
        Q_EMIT sessionsChanged();
    }
    setHistory(AgentHistory::adding(AgentHistoryEntry(*it, now()), m_history));
    persistHistory([](const QList<AgentHistoryEntry>& history, const QString& path, QString* error) {
        return JSONFile<QList<AgentHistoryEntry>>(path).put(history, error);
    }, SaveReport::Asked::inBackground);
    Q_EMIT turnRecorded(sessionID);
}

void AgentStore::playSound()
{
    const Prefs& prefs = Prefs::shared();
    if (prefs.agentSound())
        SystemSound::play(prefs.agentSoundName());
}

void AgentStore::setServerRunning(bool value)
{
    if (m_serverRunning == value)
        return;
    m_serverRunning = value;
    Q_EMIT serverRunningChanged();
}

void AgentStore::setHookFlags(bool installed, bool outdated)
{
    if (m_hooksInstalled != installed) {
        m_hooksInstalled = installed;
        Q_EMIT hooksInstalledChanged();
    }
    if (m_hooksOutdated != outdated) {
        m_hooksOutdated = outdated;
        Q_EMIT hooksOutdatedChanged();
    }
}

void AgentStore::setLastError(const std::optional<QString>& error)
{
    if (m_lastError == error)
        return;
    m_lastError = error;
    Q_EMIT lastErrorChanged();
}

void AgentStore::setFilesForClaude(const QList<QUrl>& files)
{
    if (m_filesForClaude == files)
        return;
    m_filesForClaude = files;
    Q_EMIT filesForClaudeChanged();
}

void AgentStore::setHistory(const QList<AgentHistoryEntry>& history)
{
    if (m_history == history)
        return;
    m_history = history;
    Q_EMIT historyChanged();
}
