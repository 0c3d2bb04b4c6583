// A model server's streamed answer is outside input: cut anywhere (inside a
// line, inside a UTF-8 sequence), the decoder reads the same answer as from
// the whole body, never holds more than its cap, and the tool arguments it
// joins go through the argument checks without harm.

#include "features/assistant/rules/chat_stream.h"
#include "features/assistant/rules/tool_rules.h"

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
    if (size < 1)
        return 0;
    const qsizetype step = 1 + bytes[0] % 64;
    const QByteArray body(reinterpret_cast<const char*>(bytes + 1), qsizetype(size - 1));

    ChatStream whole;
    whole.feed(body);
    whole.finish();
    ChatStream pieces;
    for (qsizetype i = 0; i < body.size(); i += step)
        pieces.feed(body.mid(i, step));
    pieces.finish();

    require(whole.content().size() <= ChatStream::maxBytes);
    require(whole.overflowed() == pieces.overflowed());
    if (!whole.overflowed()) {
        require(whole.content() == pieces.content());
        require(whole.toolCalls() == pieces.toolCalls());
        require(whole.done() == pieces.done());
    }
    for (const ChatStream::ToolCall& call : whole.toolCalls()) {
        if (const auto arguments = ToolRules::arguments(call.arguments)) {
            ToolRules::number(*arguments, QStringLiteral("minutes"));
            ToolRules::text(*arguments, QStringLiteral("title"));
            ToolRules::parse(ToolRules::text(*arguments, QStringLiteral("date")).value_or(QString()),
                             ToolRules::text(*arguments, QStringLiteral("time")).value_or(QString()), QTimeZone::utc());
        }
    }
    return 0;
}
