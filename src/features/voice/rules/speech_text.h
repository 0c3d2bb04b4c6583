#pragma once

#include "kit/export.h"

#include <QString>

QUELLIX_EXPORT_BEGIN

/// Small text helpers the spoken-word rules share. Pure; any thread.
namespace SpeechText {

enum class Trim {
    /// Punctuation characters (every Unicode P category) only.
    punctuation,
    /// Whitespace, line breaks and punctuation.
    whitespaceAndPunctuation,
};

/// Two pieces of heard text with one blank between; either may be empty.
QString joined(const QString& a, const QString& b);

/// `text` without the characters of `what` at both ends.
QString trimmed(const QString& text, Trim what);

/// The first `count` user-perceived characters of `text` (graphemes, so
/// "ö" written as o plus a combining mark counts once).
qsizetype graphemeOffset(const QString& text, qsizetype count);

} // namespace SpeechText

QUELLIX_EXPORT_END
