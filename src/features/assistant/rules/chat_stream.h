#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QList>
#include <QString>

QUELLIX_EXPORT_BEGIN

/// Reads the streamed body of an OpenAI-style `chat/completions` answer
/// (server-sent events, one `data:` line per chunk): the answer text summed
/// from each `delta.content`, the tool calls joined per index (their
/// arguments arrive in pieces, split anywhere), the finish reason and the
/// end mark. Bytes may be split anywhere, also inside a UTF-8 sequence; a
/// line is read only when it is complete. Model output is outside input: a
/// chunk that is no JSON is skipped, and a line or answer past `maxBytes`
/// fails the stream. Pure; one thread at a time.
class ChatStream {
public:
    static constexpr qsizetype maxBytes = 1024 * 1024;

    struct ToolCall {
        int index = 0;
        QString id;
        QString name;
        /// The JSON text of the arguments, as joined so far.
        QString arguments;
        friend bool operator==(const ToolCall&, const ToolCall&) = default;
    };

    /// Takes the next piece of the body; returns whether the answer text
    /// changed (a new snapshot is due).
    bool feed(const QByteArray& piece);
    /// The body ended: reads a last line without its line break.
    bool finish();

    const QString& content() const { return m_content; }
    const QList<ToolCall>& toolCalls() const { return m_calls; }
    const QString& finishReason() const { return m_finishReason; }
    /// The server sent its end mark `data: [DONE]`.
    bool done() const { return m_done; }
    /// An error object in the stream (its message), or the cap was passed.
    const QString& error() const { return m_error; }
    /// The error object's type or code, e.g. "exceed_context_size_error".
    const QString& errorType() const { return m_errorType; }
    bool overflowed() const { return m_overflowed; }

private:
    bool line(const QByteArray& line);
    bool chunk(const QByteArray& json);

    QByteArray m_pending;
    QString m_content;
    QList<ToolCall> m_calls;
    QString m_finishReason;
    QString m_error;
    QString m_errorType;
    bool m_done = false;
    bool m_overflowed = false;
};

QUELLIX_EXPORT_END
