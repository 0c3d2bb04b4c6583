#pragma once

#include "kit/export.h"

#include <QString>

QUELLIX_EXPORT_BEGIN

/// Outside text (agent commands, file contents, tool names) shown to the user
/// exactly as it will act. Pure; any thread.
namespace PlainText {

/// The text with every character that would hide or reorder what is shown
/// made visible: control characters other than line feed and tab become
/// their control pictures ("␍", "␛", "␀"), and format characters (bidi
/// overrides and isolates, zero-width marks, BOM) and line or paragraph
/// separators become "⟨U+202E⟩". Everything else stays as it is.
QString visible(const QString& text);

/// The text without blanks and tabs at either end; line breaks stay.
QString trimBlanks(const QString& text);

/// The text for a widget that reads "&" as the mark of a keyboard mnemonic
/// (buttons, check boxes, group boxes, menu entries): every "&" doubled, so
/// that it is shown as it stands and underlines nothing.
QString withoutMnemonics(const QString& text);

/// The first `count` user-perceived characters (grapheme clusters) of the
/// text, the whole text when it has no more: no emoji, combined letter or
/// surrogate pair is ever split. Empty for a count of zero or less.
QString firstGraphemes(const QString& text, int count);

} // namespace PlainText

QUELLIX_EXPORT_END
