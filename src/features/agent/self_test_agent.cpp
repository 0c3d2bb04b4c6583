#include "core/self_test.h"

#include "core/json_file.h"
#include "core/paths.h"
#include "core/run.h"
#include "features/agent/agent_store.h"
#include "features/agent/rules/agent_history.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QFuture>
#include <QProcess>
#include <QtConcurrent/QtConcurrentRun>

namespace SelfTest {

namespace {

/// What one run of the hook command gave.
struct HookRun {
    QString output;
    double seconds = 0;
};

/// Starts this executable as the coding agent would ("--hook", the event on
/// standard input, the same environment and so the same data folder) and
/// waits for it on a worker, so that the event loop stays free for the agent
/// socket while the hook waits for an answer.
HookRun runHook(const QByteArray& event)
{
    QFuture<HookRun> future = QtConcurrent::run(&Run::waiters(), [event] {
        QElapsedTimer timer;
        timer.start();
        QProcess process;
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(Paths::executable(), {QStringLiteral("--hook")});
        if (!process.waitForStarted(10000))
            return HookRun{};
        process.write(event);
        process.closeWriteChannel();
        QByteArray output;
        // The client gives up after 110 s at the longest; a little more here.
        while (process.state() != QProcess::NotRunning && timer.elapsed() < 130000) {
            process.waitForReadyRead(100);
            output += process.readAllStandardOutput();
        }
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(2000);
        }
        output += process.readAllStandardOutput();
        return HookRun{QString::fromUtf8(output).trimmed(), double(timer.elapsed()) / 1000.0};
    });
    while (!future.isFinished())
        pause(10);
    return future.result();
}

/// Plays the person at the island: looks at the first held request every
/// 0.1 s, up to 50 times, and answers it when `act` accepts it. Runs on the
/// main thread while the hook run keeps the event loop turning.
class Answerer final {
public:
    using Act = std::function<bool(const AgentStore::Pending&)>;
    explicit Answerer(Act act) : m_act(std::move(act))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { attempt(); });
        m_timer.start(100);
        attempt();
    }
    /// Waits until it answered or gave up; true when it answered.
    bool result()
    {
        while (m_timer.isActive())
            pause(20);
        return m_answered;
    }

private:
    void attempt()
    {
        if (!m_timer.isActive())
            return;
        const auto& pending = AgentStore::shared().pending();
        if (!pending.isEmpty() && m_act(pending.first())) {
            m_answered = true;
            m_timer.stop();
            return;
        }
        if (++m_attempts >= 50)
            m_timer.stop();
    }

    Act m_act;
    QTimer m_timer;
    int m_attempts = 0;
    bool m_answered = false;
};

Answerer::Act answering(HookReply::Action action)
{
    return [action](const AgentStore::Pending& p) {
        AgentStore::shared().answer(p, action);
        return true;
    };
}

/// The "decision" object of a permission answer.
QJsonObject decisionIn(const QString& output)
{
    return QJsonDocument::fromJson(output.toUtf8())
        .object()
        .value(QStringLiteral("hookSpecificOutput"))
        .toObject()
        .value(QStringLiteral("decision"))
        .toObject();
}

void checkSilentWithoutApp()
{
    const QByteArray e1 = R"({"session_id":"t","hook_event_name":"PermissionRequest","tool_name":"Bash","tool_input":{"command":"ls"}})";

    // Nothing listens on the socket yet.
    const HookRun silent = runHook(e1);
    check(QStringLiteral("Hook ohne laufende App: keine Ausgabe, sofort"), silent.output.isEmpty() && silent.seconds < 2.0,
          QString::number(silent.seconds, 'f', 3) + QStringLiteral(" s"));
}

void checkAlwaysAllow()
{
    const QByteArray e2 = R"({"session_id":"t","hook_event_name":"PermissionRequest","cwd":"/tmp/p","tool_name":"Bash","tool_input":{"command":"rm -rf build"},"permission_suggestions":[{"type":"addRules","rules":[{"toolName":"Bash"}],"behavior":"allow","destination":"localSettings"}]})";
    Answerer always(answering(HookReply::Action::always));
    const HookRun allowed = runHook(e2);
    check(QStringLiteral("Berechtigung erscheint in der Insel"), always.result());
    const QJsonObject decision = decisionIn(allowed.output);
    check(QStringLiteral("«Immer erlauben» geht an Claude Code"),
          decision.value(QStringLiteral("behavior")).toString() == QLatin1String("allow")
              && decision.contains(QStringLiteral("updatedPermissions")),
          allowed.output);
}

void checkDeny()
{
    const QByteArray e3 = R"({"session_id":"t","hook_event_name":"PermissionRequest","tool_name":"Write","tool_input":{"file_path":"/tmp/x"}})";
    Answerer deny(answering(HookReply::Action::deny));
    const HookRun denied = runHook(e3);
    deny.result();
    check(QStringLiteral("«Ablehnen» geht an Claude Code"),
          denied.output.contains(QStringLiteral("\"behavior\":\"deny\"")), denied.output);
}

void checkQuestionAnswer()
{
    const QByteArray e4 = R"({"session_id":"t","hook_event_name":"PreToolUse","tool_name":"AskUserQuestion","tool_input":{"questions":[{"question":"Welche DB?","header":"DB","options":[{"label":"SQLite"},{"label":"JSON"}],"multiSelect":false}]}})";
    Answerer question([](const AgentStore::Pending& p) {
        const auto questions = AgentQuestion::parse(p.event.toolInput);
        if (questions.isEmpty() || questions.first().options.size() < 2)
            return false;
        AgentStore::shared().answer(p, HookReply::Action::answer,
                                    QMap<QString, QString>{{questions.first().question, questions.first().options.at(1)}});
        return true;
    });
    const HookRun answered = runHook(e4);
    question.result();
    check(QStringLiteral("Antwort auf Claudes Frage"),
          answered.output.contains(QStringLiteral("\"Welche DB?\":\"JSON\"")), answered.output);
}

void checkDroppedFileGoesWithPrompt(AgentStore& store)
{
    store.addFilesForClaude({QUrl::fromLocalFile(QStringLiteral("/tmp/Skizze.png"))});
    const HookRun prompt = runHook(R"({"session_id":"t","hook_event_name":"UserPromptSubmit","prompt":"Schau dir das an"})");
    check(QStringLiteral("Abgelegte Datei geht mit der nächsten Nachricht"),
          prompt.output.contains(QStringLiteral("/tmp/Skizze.png")) && store.filesForClaude().isEmpty(), prompt.output);
}

void checkChangedFilesShow(const AgentStore& store)
{
    runHook(R"({"session_id":"t","hook_event_name":"PostToolUse","tool_name":"Edit","tool_input":{"file_path":"/tmp/p/a.swift","old_string":"a","new_string":"b"}})");
    // Each hook run is a process of its own, and the store takes its event
    // when it comes: on a loaded machine that may be seconds.
    const auto hasFiles = [&store] {
        const auto s = store.sessions().constFind(QStringLiteral("t"));
        return s != store.sessions().constEnd() && !s->files.isEmpty();
    };
    waitUntil(hasFiles, 600, 50);
    const auto session = store.sessions().constFind(QStringLiteral("t"));
    check(QStringLiteral("Schritte und geänderte Dateien erscheinen"),
          session != store.sessions().constEnd() && !session->files.isEmpty()
              && session->files.first().fileName() == QLatin1String("a.swift"));
}

/// Writes a conversation file with one answer's usage; its path.
QString writeTranscript()
{
    const QString transcript = Paths::dataFile(QStringLiteral("t.jsonl"));
    QFile file(transcript);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(R"({"type":"assistant","message":{"id":"m1","usage":{"input_tokens":100,"output_tokens":250,"cache_read_input_tokens":1000,"cache_creation_input_tokens":50}}})");
    return transcript;
}

/// What the history and the session hold, for the report.
QString historyDetail(const AgentStore& store)
{
    const auto& history = store.history();
    const auto t = store.sessions().constFind(QStringLiteral("t"));
    QString detail = QStringLiteral("kein Eintrag");
    if (!history.isEmpty())
        detail = QStringLiteral("%1, %2 Tokens, %3").arg(history.first().project).arg(history.first().tokens)
                     .arg(history.first().prompt);
    if (t != store.sessions().constEnd())
        detail += QStringLiteral(" (%1 Einträge im Verlauf; Gesprächsdatei «%2», jetzt gelesen: %3 Tokens)")
                      .arg(history.size())
                      .arg(t->transcriptPath.value_or(QString()))
                      .arg(AgentStore::readUsage(t->transcriptPath.value_or(QString())).total());
    return detail;
}

void checkHistoryTakesUsage(const AgentStore& store)
{
    const QString transcript = writeTranscript();
    const QByteArray e7 = QByteArray(R"({"session_id":"t","hook_event_name":"Stop","transcript_path":")")
        + transcript.toUtf8() + QByteArray("\"}");
    runHook(e7);
    waitUntil([&store] { return !store.history().isEmpty(); }, 600, 50);
    const auto& history = store.history();
    const auto t = store.sessions().constFind(QStringLiteral("t"));
    check(QStringLiteral("Claude-Verlauf: Antwort mit Verbrauch gespeichert"),
          !history.isEmpty() && history.first().tokens == 1400 && history.first().project == QLatin1String("p")
              && t != store.sessions().constEnd() && t->lastTurn.has_value(),
          historyDetail(store));
}

void checkHistoryIsStored()
{
    // The history is written to its file after the answer is taken.
    std::optional<QList<AgentHistoryEntry>> stored;
    waitUntil(
        [&stored] {
            stored = JSONFile<QList<AgentHistoryEntry>>(Paths::dataFile(QStringLiteral("agent-history.json"))).load();
            return stored && stored->size() == 1;
        },
        600, 50);
    check(QStringLiteral("Claude-Verlauf: bleibt nach Neustart erhalten"), stored && stored->size() == 1);
}

} // namespace

void agent()
{
    checkSilentWithoutApp();

    auto& store = AgentStore::shared();
    store.start();
    check(QStringLiteral("Agent-Socket läuft"), store.serverRunning());

    checkAlwaysAllow();
    checkDeny();
    checkQuestionAnswer();
    checkDroppedFileGoesWithPrompt(store);
    checkChangedFilesShow(store);
    checkHistoryTakesUsage(store);
    checkHistoryIsStored();

    store.stop();
}

} // namespace SelfTest
