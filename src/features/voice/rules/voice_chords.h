#pragma once

#include "kit/export.h"

#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// What a voice take is for.
enum class VoiceMode {
    /// Type the words into the focused application.
    dictate,
    /// Carry the words out as a spoken command.
    command,
    /// Put the words to the assistant.
    ask,
};

/// The modifier chords and the end of a take. Pure; any thread.
namespace VoiceChords {

/// Held modifiers as bits (the values of the stored shortcuts); Caps Lock
/// and the rest never count.
inline constexpr quint32 command = 0x100; // Super
inline constexpr quint32 shift = 0x200;
inline constexpr quint32 option = 0x800; // Alt
inline constexpr quint32 control = 0x1000;

/// The take a change of the held modifiers starts while none runs:
/// Ctrl+Alt dictates, Ctrl+Super runs a command, Ctrl+Shift asks (only
/// while the assistant is on). Only these exact sets count; anything more
/// or less starts nothing.
std::optional<VoiceMode> chord(quint32 held, bool assistantOn);

/// Whether any of the four modifiers is held.
inline bool anyHeld(quint32 held) { return (held & (control | option | command | shift)) != 0; }

/// Whether a change of the held modifiers ends the running take: as soon
/// as Ctrl is no longer held.
bool ends(quint32 held);

/// The toast shown while a take of `mode` listens.
QString listeningText(VoiceMode mode);

/// What comes of a take when it ends.
enum class Outcome {
    /// Carry out the words in the take's mode.
    act,
    /// Tell the recogniser's failure.
    reportFailure,
    /// Tell that nothing was heard.
    nothingHeard,
    /// Nothing to do or tell.
    nothing,
};

/// `use` is false for a take ended without its words (a stop, a key typed
/// before anything was heard); `text` the words heard, already trimmed.
Outcome outcome(bool use, const QString& text, bool failed);

/// The toast text when nothing was heard.
inline QString nothingHeardText() { return QStringLiteral("Ich habe nichts gehört."); }

} // namespace VoiceChords

QUELLIX_EXPORT_END
