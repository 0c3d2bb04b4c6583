#include "features/voice/rules/voice_chords.h"

namespace VoiceChords {

namespace {
constexpr quint32 counted = control | option | command | shift;
}

std::optional<VoiceMode> chord(quint32 held, bool assistantOn)
{
    switch (held & counted) {
    case control | option: return VoiceMode::dictate;
    case control | command: return VoiceMode::command;
    case control | shift:
        if (assistantOn)
            return VoiceMode::ask;
        return std::nullopt;
    default: return std::nullopt;
    }
}

bool ends(quint32 held)
{
    return (held & control) == 0;
}

QString listeningText(VoiceMode mode)
{
    switch (mode) {
    case VoiceMode::dictate: return QStringLiteral("Ich höre zu…");
    case VoiceMode::command: return QStringLiteral("Befehl…");
    case VoiceMode::ask: return QStringLiteral("Frag mich…");
    }
    return {};
}

Outcome outcome(bool use, const QString& text, bool failed)
{
    if (use && !text.isEmpty())
        return Outcome::act;
    if (failed)
        return Outcome::reportFailure;
    return use ? Outcome::nothingHeard : Outcome::nothing;
}

} // namespace VoiceChords
