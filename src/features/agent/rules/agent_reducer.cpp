#include "features/agent/rules/agent_reducer.h"

#include <QTextBoundaryFinder>
#include <QUrl>

#include <array>

namespace AgentReducer {

namespace {

using JSONLookup::stringAt;
using JSONLookup::textAt;

QString fileNameOf(const std::optional<JSONValue>& input)
{
    for (const char* key : {"file_path", "notebook_path", "path"}) {
        if (auto path = stringAt(input, QString::fromLatin1(key)))
            return lastPathComponent(*path);
    }
    return {};
}

qsizetype characterCount(const QString& text, qsizetype stopAfter)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0) {
        ++count;
        if (count > stopAfter)
            break;
    }
    return count;
}

} // namespace

QString prefixCharacters(const QString& text, int count)
{
    if (count <= 0)
        return {};
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
    }
    return text.left(end);
}

QString shortened(const QString& text, int limit)
{
    QString collapsed;
    collapsed.reserve(text.size());
    bool pendingBlank = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            pendingBlank = !collapsed.isEmpty();
            continue;
        }
        if (pendingBlank)
            collapsed.append(QLatin1Char(' '));
        pendingBlank = false;
        collapsed.append(c);
    }
    if (collapsed.size() <= limit || characterCount(collapsed, limit) <= limit)
        return collapsed;
    return prefixCharacters(collapsed, limit - 1) + QStringLiteral("…");
}

bool isTest(const QString& command)
{
    static const std::array<const char*, 13> markers{"pytest",     "jest",         "vitest",    "swift test",
                                                     "xcodebuild test", "go test", "cargo test", "npm test",
                                                     "npm run test", "pnpm test",  "yarn test", "bun test",
                                                     "make test"};
    for (const char* marker : markers)
        if (command.contains(QLatin1String(marker)))
            return true;
    return false;
}

std::pair<AgentStep::Kind, QString> describe(const QString& tool, const std::optional<JSONValue>& input)
{
    using Kind = AgentStep::Kind;
    const QString file = fileNameOf(input);
    if (tool == QLatin1String("Read"))
        return {Kind::read, QStringLiteral("Liest ") + file};
    if (tool == QLatin1String("Edit") || tool == QLatin1String("MultiEdit") || tool == QLatin1String("NotebookEdit"))
        return {Kind::edit, QStringLiteral("Bearbeitet ") + file};
    if (tool == QLatin1String("Write"))
        return {Kind::edit, QStringLiteral("Schreibt ") + file};
    if (tool == QLatin1String("Bash")) {
        const QString command = textAt(input, QStringLiteral("command"));
        if (isTest(command))
            return {Kind::test, QStringLiteral("Testet: ") + shortened(command, 50)};
        if (auto description = stringAt(input, QStringLiteral("description")))
            return {Kind::run, shortened(*description, 60)};
        return {Kind::run, QStringLiteral("Führt aus: ") + shortened(command, 50)};
    }
    if (tool == QLatin1String("Grep"))
        return {Kind::search, QStringLiteral("Sucht «") + shortened(textAt(input, QStringLiteral("pattern")), 40)
                                  + QStringLiteral("»")};
    if (tool == QLatin1String("Glob"))
        return {Kind::search, QStringLiteral("Sucht Dateien ") + shortened(textAt(input, QStringLiteral("pattern")), 40)};
    if (tool == QLatin1String("WebSearch"))
        return {Kind::web, QStringLiteral("Sucht im Web: ") + shortened(textAt(input, QStringLiteral("query")), 40)};
    if (tool == QLatin1String("WebFetch")) {
        const QUrl url(textAt(input, QStringLiteral("url")), QUrl::StrictMode);
        const QString host = url.isValid() ? url.host(QUrl::FullyEncoded) : QString();
        return {Kind::web, QStringLiteral("Liest ") + (host.isEmpty() ? QStringLiteral("eine Webseite") : host)};
    }
    if (tool == QLatin1String("TodoWrite"))
        return {Kind::plan, QStringLiteral("Aktualisiert den Plan")};
    if (tool == QLatin1String("Task") || tool == QLatin1String("Agent"))
        return {Kind::agent, QStringLiteral("Agent: ") + shortened(textAt(input, QStringLiteral("description")), 50)};
    if (tool == QLatin1String("AskUserQuestion"))
        return {Kind::other, QStringLiteral("Stellt eine Frage")};
    if (tool.startsWith(QLatin1String("mcp__"))) {
        const QStringList parts = tool.split(QStringLiteral("__"), Qt::SkipEmptyParts);
        return {Kind::other, QStringLiteral("Werkzeug ") + (parts.isEmpty() ? QString() : parts.last())};
    }
    if (!tool.isEmpty())
        return {Kind::other, tool};
    return {Kind::other, QStringLiteral("Arbeitet")};
}

QString terminalText(const QString& tool, const std::optional<JSONValue>& input,
                     const std::optional<JSONValue>& response)
{
    if (tool != QLatin1String("Bash"))
        return {};
    const auto command = stringAt(input, QStringLiteral("command"));
    if (!command)
        return {};
    QString output;
    if (response) {
        if (auto text = response->stringValue()) {
            output = *text;
        } else {
            QStringList parts;
            for (const char* key : {"stdout", "stderr"}) {
                const QString part = textAt(response, QString::fromLatin1(key));
                if (!part.isEmpty())
                    parts.append(part);
            }
            output = parts.join(QLatin1Char('\n'));
        }
    }
    QString text = QStringLiteral("$ ") + *command;
    if (!output.isEmpty())
        text += QLatin1Char('\n') + output;
    return prefixCharacters(text, maxDetailCharacters);
}

void recordChange(const HookEvent& event, AgentSession& session)
{
    const QString tool = event.toolName.value_or(QString());
    const auto& input = event.toolInput;
    const auto path = stringAt(input, QStringLiteral("file_path"));
    if (!path)
        return;
    QString oldText;
    QString newText;
    if (tool == QLatin1String("Edit")) {
        oldText = textAt(input, QStringLiteral("old_string"));
        newText = textAt(input, QStringLiteral("new_string"));
    } else if (tool == QLatin1String("MultiEdit")) {
        const auto edits = (*input)[QStringLiteral("edits")];
        const auto list = edits ? edits->arrayValue() : std::nullopt;
        for (const JSONValue& edit : list.value_or(JSONValue::Array())) {
            const std::optional<JSONValue> element = edit;
            oldText += textAt(element, QStringLiteral("old_string")) + QLatin1Char('\n');
            newText += textAt(element, QStringLiteral("new_string")) + QLatin1Char('\n');
        }
    } else if (tool == QLatin1String("Write")) {
        newText = textAt(input, QStringLiteral("content"));
    } else {
        return;
    }
    oldText = prefixCharacters(oldText, maxDiffCharacters);
    newText = prefixCharacters(newText, maxDiffCharacters);
    for (FileChange& change : session.files) {
        if (change.path == *path) {
            ++change.edits;
            change.oldText = oldText;
            change.newText = newText;
            return;
        }
    }
    session.files.append(FileChange{*path, 1, oldText, newText});
}

void append(AgentSession& session, const AgentStep& step)
{
    session.steps.append(step);
    if (session.steps.size() > maxSteps)
        session.steps.remove(0, session.steps.size() - maxSteps);
}

void prune(AgentSessions& sessions, const QDateTime& now)
{
    for (auto it = sessions.begin(); it != sessions.end();) {
        if (static_cast<double>(it->updated.msecsTo(now)) / 1000.0 >= keepFor)
            it = sessions.erase(it);
        else
            ++it;
    }
}

void apply(const HookEvent& event, AgentSessions& sessions, const QDateTime& now)
{
    using Status = AgentSession::Status;
    AgentSession session = sessions.contains(event.sessionID)
        ? sessions.value(event.sessionID)
        : AgentSession(event.sessionID, event.cwd.value_or(QString()), now);
    if (event.cwd && !event.cwd->isEmpty())
        session.cwd = *event.cwd;
    if (event.transcriptPath && !event.transcriptPath->isEmpty())
        session.transcriptPath = *event.transcriptPath;
    session.updated = now;

    const QString& name = event.eventName;
    const QString tool = event.toolName.value_or(QString());
    const auto describedStep = [&] { return describe(tool, event.toolInput); };

    if (name == QLatin1String("SessionStart")) {
        session.status = Status::waiting;
        session.current = QStringLiteral("Bereit");
    } else if (name == QLatin1String("UserPromptSubmit")) {
        session.turnStart = now;
        ++session.turns;
        session.prompt = shortened(event.prompt.value_or(QString()), 120);
        session.status = Status::working;
        session.current = QStringLiteral("Denkt nach…");
        append(session, AgentStep(now, AgentStep::Kind::prompt, session.prompt, QString()));
    } else if (name == QLatin1String("PreToolUse")) {
        if (tool == QLatin1String("AskUserQuestion")) {
            session.status = Status::asking;
            session.current = QStringLiteral("Stellt eine Frage");
        } else {
            session.status = Status::working;
            session.current = describedStep().second;
        }
    } else if (name == QLatin1String("PostToolUse")) {
        const auto [kind, label] = describedStep();
        session.status = Status::working;
        session.current = label;
        append(session, AgentStep(now, kind, label, terminalText(tool, event.toolInput, event.toolResponse)));
        recordChange(event, session);
    } else if (name == QLatin1String("PostToolUseFailure")) {
        append(session, AgentStep(now, AgentStep::Kind::failed, describedStep().second,
                                  terminalText(tool, event.toolInput, event.toolResponse)));
    } else if (name == QLatin1String("PermissionRequest")) {
        if (tool == QLatin1String("AskUserQuestion")) {
            // The question's own permission request: still a question.
            session.status = Status::asking;
            session.current = QStringLiteral("Stellt eine Frage");
        } else {
            session.status = Status::needsPermission;
            session.current = QStringLiteral("Möchte: ") + describedStep().second;
        }
    } else if (name == QLatin1String("Notification")) {
        if (event.message && !event.message->isEmpty())
            session.current = shortened(*event.message, 80);
    } else if (name == QLatin1String("Stop")) {
        if (session.turnStart)
            session.lastTurn = static_cast<double>(session.turnStart->msecsTo(now)) / 1000.0;
        session.turnStart.reset();
        session.status = Status::waiting;
        session.current = QStringLiteral("Wartet auf deine nächste Nachricht");
        append(session, AgentStep(now, AgentStep::Kind::done, QStringLiteral("Fertig"), QString()));
    } else if (name == QLatin1String("SessionEnd")) {
        session.status = Status::ended;
        session.current = QStringLiteral("Beendet");
    }
    // "SubagentStop" and unknown events only touch the common fields.

    sessions.insert(session.id, session);
    prune(sessions, now);
}

void resolved(const QString& sessionID, AgentSessions& sessions, const QDateTime& now)
{
    auto it = sessions.find(sessionID);
    if (it == sessions.end())
        return;
    if (it->status != AgentSession::Status::needsPermission && it->status != AgentSession::Status::asking)
        return;
    it->status = AgentSession::Status::working;
    it->current = QStringLiteral("Weiter…");
    it->updated = now;
}

} // namespace AgentReducer
