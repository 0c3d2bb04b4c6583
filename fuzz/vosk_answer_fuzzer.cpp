// A recognition server's answers are outside input: whatever comes, the
// reader gives one kind and a text that is trimmed plain text without control
// characters, and the wake phrase matcher takes that text without harm.

#include "features/island/mascot/rules/brisko_wake_phrase.h"
#include "kit/vosk_protocol.h"

#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QByteArray message(reinterpret_cast<const char*>(bytes), qsizetype(size));
    const VoskProtocol::Answer answer = VoskProtocol::parse(message);
    if (answer.kind == VoskProtocol::Answer::Kind::none)
        require(answer.text.isEmpty());
    require(answer.text == answer.text.trimmed());
    for (const QChar c : answer.text)
        require(c.category() != QChar::Other_Control && c.category() != QChar::Other_Format);
    (void)BriskoWakePhrase::heard(answer.text);
    (void)BriskoWakePhrase::heard(QString::fromUtf8(message));
    return 0;
}
