#pragma once

#include "kit/export.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The conversation rules of the assistant: what counts as a question, a
/// goodbye and an idle conversation, the model's instructions and the German
/// sentences of its failures. Pure; any thread.
namespace AssistantRules {

/// A conversation idle for longer than this starts afresh.
inline constexpr qint64 idleLimitSeconds = 300;

/// The question trimmed of white space and line breaks.
QString trimmedQuestion(const QString& text);

/// The goodbye words, lower case, in their fixed order.
const QStringList& goodbyeWords();
/// Whether a spoken text is one goodbye word: lower-cased, trimmed of
/// punctuation, spaces and tabs (not line breaks) at both ends.
bool isGoodbye(const QString& text);

/// Whether a conversation last used at `lastUse` has to start afresh at
/// `now`: none yet, or more than 300 s idle (exactly 300 s keeps it).
bool sessionExpired(const std::optional<QDateTime>& lastUse, const QDateTime& now);

/// The system prompt, with the date and time `now` written out in Swiss German.
QString instructions(const QDateTime& now);

/// Why a generation ended without an answer.
enum class Failure { contextExceeded, guardrail, unsupportedLanguage, other };
/// The German sentence of a failure; `detail` completes "other".
QString message(Failure failure, const QString& detail = {});

/// Why no model can be used, as the assistant reports it.
enum class Unavailable { noAddress, notLocal, loading, notReachable };
QString reason(Unavailable why);

/// Whether the endpoint is a plain http(s) address on this computer
/// (localhost, 127.0.0.0/8 or ::1): the assistant talks to nothing else.
bool endpointAllowed(const QUrl& endpoint);

/// The model's instruction for cleaning a dictation.
QString dictationInstruction();
/// A dictation longer than this many characters goes to the model.
inline constexpr int dictationModelMinimum = 12;
/// User-perceived characters (a letter with its accents counts once).
int characterCount(const QString& text);
/// Whether a dictation is long enough to ask the model.
bool dictationForModel(const QString& raw);
/// The model's answer to a dictation, trimmed, when it can replace the
/// rule cleaner's result: not empty and at most twice the dictation's length.
std::optional<QString> acceptedCleanup(const QString& raw, const QString& answer);

} // namespace AssistantRules

/// Whether the model can be used, and if not, the German reason.
struct AssistantState {
    enum class Kind { unavailable, available };
    Kind kind = Kind::unavailable;
    QString reason;

    static AssistantState available() { return {Kind::available, {}}; }
    static AssistantState unavailable(const QString& why) { return {Kind::unavailable, why}; }
    bool isAvailable() const { return kind == Kind::available; }
    friend bool operator==(const AssistantState&, const AssistantState&) = default;
};

QUELLIX_EXPORT_END
