#pragma once

#include "kit/export.h"

#include "features/agent/rules/agent_model.h"
#include "features/agent/rules/hook_protocol.h"
#include "kit/json_value.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>

QUELLIX_EXPORT_BEGIN

/// Folds coding-agent hook events into the sessions: status, current
/// activity, the step log, changed files and turn times. Pure; the time is a
/// parameter. Any thread (the store uses it on the main thread).
namespace AgentReducer {

/// Steps kept per session (the newest).
inline constexpr int maxSteps = 60;
/// Characters kept of a changed file's old and new text.
inline constexpr int maxDiffCharacters = 200000;
/// A session untouched for this many seconds (or more) is dropped.
inline constexpr double keepFor = 21600;
/// Characters kept of a shell step's detail.
inline constexpr int maxDetailCharacters = 4000;

/// Folds one event into the session it names (created when new), then drops
/// every session idle for keepFor or longer; the one just touched survives.
void apply(const HookEvent& event, AgentSessions& sessions, const QDateTime& now);

/// Drops every session whose last event is keepFor seconds old or older.
void prune(AgentSessions& sessions, const QDateTime& now);

/// The user answered the session's request: a session that needs a
/// permission or asks goes back to work ("Weiter…"); others stay untouched.
void resolved(const QString& sessionID, AgentSessions& sessions, const QDateTime& now);

/// The step kind and German label of a tool call.
std::pair<AgentStep::Kind, QString> describe(const QString& tool, const std::optional<JSONValue>& input);

/// "$ command" and the output of a shell call, at most maxDetailCharacters;
/// empty for every other tool.
QString terminalText(const QString& tool, const std::optional<JSONValue>& input,
                     const std::optional<JSONValue>& response);

/// Records the file an Edit, MultiEdit or Write changed.
void recordChange(const HookEvent& event, AgentSession& session);

/// True when the shell command runs tests.
bool isTest(const QString& command);

/// White space collapsed to single blanks and trimmed; longer than `limit`
/// characters (as the user sees them), cut to limit − 1 and "…".
QString shortened(const QString& text, int limit);

/// The first `count` characters as the user sees them (no pair is split).
QString prefixCharacters(const QString& text, int count);

/// Appends the step, keeping the newest maxSteps.
void append(AgentSession& session, const AgentStep& step);

} // namespace AgentReducer

QUELLIX_EXPORT_END
