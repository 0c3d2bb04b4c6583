#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

QUELLIX_EXPORT_BEGIN

/// The messages of a Vosk recognition server's WebSocket: a configuration
/// with the sample rate, binary PCM, `{"eof" : 1}` at the end; the server
/// answers each piece of sound with a partial guess or a final result.
namespace VoskProtocol {

/// The first message of a take.
QByteArray configMessage(int sampleRate);
/// The last message of a take: the server answers with its final result.
QByteArray eofMessage();

struct Answer {
    enum class Kind { none, partial, result };
    Kind kind = Kind::none;
    /// Plain text: control characters dropped, white space trimmed.
    QString text;
};

/// One text message of the server; anything that is not a JSON object with a
/// string "partial" or "text" is `none`. Messages past `maxAnswerBytes` are
/// ignored unread.
Answer parse(const QByteArray& message);
inline constexpr int maxAnswerBytes = 256 * 1024;

/// Whether the engine address may be used: ws:// or wss:// on a loopback
/// host (localhost, 127.x.x.x, ::1), no user info.
bool engineAllowed(const QUrl& engine);

} // namespace VoskProtocol

QUELLIX_EXPORT_END
