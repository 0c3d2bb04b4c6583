// What a recognition engine and a language model send back: the recognised
// words split into what is new against what was written, trimmed and cut at
// user-perceived characters, and the model's cleanup of a dictation accepted
// or refused. All without harm; the new part is never longer than the words.
#include "features/assistant/rules/assistant_rules.h"
#include "features/voice/rules/speech_text.h"
#include "kit/meeting_note.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using FuzzInput::require;
    const auto [first, rest] = FuzzInput::split(FuzzInput::bytes(data, size));
    const QString heard = QString::fromUtf8(first);
    const QString other = QString::fromUtf8(rest);
    const QString fresh = SpokenText::fresh(heard, other);
    require(fresh.size() <= heard.size());
    (void)SpeechText::joined(heard, other);
    (void)SpeechText::trimmed(heard, SpeechText::Trim::punctuation);
    (void)SpeechText::trimmed(heard, SpeechText::Trim::whitespaceAndPunctuation);
    const qsizetype offset = SpeechText::graphemeOffset(heard, other.size());
    require(offset >= 0 && offset <= heard.size());
    (void)AssistantRules::trimmedQuestion(heard);
    (void)AssistantRules::isGoodbye(heard);
    (void)AssistantRules::acceptedCleanup(heard, other);
    return 0;
}
