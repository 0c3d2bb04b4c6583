#pragma once

#include "kit/export.h"
#include "kit/line_reader.h"

#include "kit/json_value.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// One hook call as the coding agent describes it on the hook's standard
/// input. Keys not listed here are ignored and never forwarded. A plain value.
struct HookEvent {
    QString sessionID;                           // "session_id", required
    QString eventName;                           // "hook_event_name", required
    std::optional<QString> cwd;                  // "cwd"
    std::optional<QString> transcriptPath;       // "transcript_path"
    std::optional<QString> toolName;             // "tool_name"
    std::optional<JSONValue> toolInput;          // "tool_input"
    std::optional<JSONValue> toolResponse;       // "tool_response"
    std::optional<QString> prompt;               // "prompt"
    std::optional<QString> message;              // "message"
    std::optional<JSONValue> permissionSuggestions; // "permission_suggestions"

    /// "PreToolUse" of the tool "AskUserQuestion".
    bool isQuestion() const;
    /// The agent asks the user through "AskUserQuestion": the "PreToolUse"
    /// call, or the "PermissionRequest" the agent sends for the same tool when
    /// the first gave no answer. Both are answered with the chosen options.
    bool showsQuestion() const;
    /// A permission request or a question.
    bool needsAnswer() const;
    /// The permission suggestions are a non-empty list.
    bool offersAlways() const;

    /// Only the ten keys; absent fields are left out.
    QJsonObject toJson() const;
    /// A missing required key or a key of the wrong JSON type fails; JSON
    /// null under an optional key counts as absent.
    static std::optional<HookEvent> fromJson(const QJsonValue& json);
    /// The hook's standard input: one JSON object.
    static std::optional<HookEvent> decode(const QByteArray& text);

    friend bool operator==(const HookEvent&, const HookEvent&) = default;
};

/// What the hook client sends on the agent socket: one compact JSON line.
struct HookRequest {
    /// An upper-case UUID text, 36 characters with hyphens.
    QString id;
    /// The client keeps the connection open and reads one reply line.
    bool wait = false;
    HookEvent event;

    QJsonObject toJson() const;
    /// All three keys are required.
    static std::optional<HookRequest> fromJson(const QJsonValue& json);
    /// Compact, no line break inside.
    QByteArray encode() const;
    static std::optional<HookRequest> decode(const QByteArray& line);

    friend bool operator==(const HookRequest&, const HookRequest&) = default;
};

/// The application's answer to a waiting hook call.
struct HookReply {
    enum class Action { none, allow, always, deny, answer };

    Action action = Action::none;
    /// Question text → answer (several options joined with ", ").
    std::optional<QMap<QString, QString>> answers;
    /// Extra text for the agent to receive with the user's prompt.
    std::optional<QString> context;

    /// No decision; encodes as {"action":"none"}.
    static HookReply none() { return {}; }

    static QString actionName(Action action);
    static std::optional<Action> actionFromName(const QString& name);

    QJsonObject toJson() const;
    /// "action" must be one of the five names; "answers", when present, an
    /// object of strings; "context", when present, a string.
    static std::optional<HookReply> fromJson(const QJsonValue& json);
    /// Compact, no line break inside.
    QByteArray encode() const;
    static std::optional<HookReply> decode(const QByteArray& line);

    friend bool operator==(const HookReply&, const HookReply&) = default;
};

/// One question of an "AskUserQuestion" call, as the request card shows it.
struct AgentQuestion {
    QString question;
    QString header;
    QStringList options;
    bool multiSelect = false;
    /// Option label → its description (only non-empty ones).
    QMap<QString, QString> descriptions;

    /// The identity of a question is its text.
    QString id() const { return question; }

    /// The questions of a tool input; empty for anything that is not an
    /// object with a "questions" list. Malformed entries are skipped.
    static QList<AgentQuestion> parse(const std::optional<JSONValue>& toolInput);
    /// The chosen labels in option order, joined with ", "; labels that are no
    /// option are ignored.
    QString answer(const QSet<QString>& chosen) const;

    friend bool operator==(const AgentQuestion&, const AgentQuestion&) = default;
};

/// What the hook prints for the agent.
namespace HookOutput {

inline constexpr const char* denyMessage = "Abgelehnt in Quellix.";

/// The hook output for a reply, compact with sorted keys and "/" unescaped;
/// nullopt when the reply does not fit the event (the agent then decides on
/// its own). Answers to a question go back as the tool's input with its
/// "answers" replaced: for "PreToolUse" beside "permissionDecision" "allow",
/// for the "PermissionRequest" of the same tool inside its "allow" decision
/// ("updatedInput"), so that the agent never reads a bare "allow" as
/// empty answers.
std::optional<QByteArray> json(const HookEvent& event, const HookReply& reply);

} // namespace HookOutput

/// Line framing of the agent socket, shared by both ends.
namespace HookFraming {

/// Longest line either side accepts.
inline constexpr qint64 lineLimit = 4 * 1024 * 1024;
/// Lines are read as any stream's (a line cut off at the limit then fails
/// to decode).
using LineReader::chunkSize;
using LineReader::readLine;

} // namespace HookFraming

QUELLIX_EXPORT_END
