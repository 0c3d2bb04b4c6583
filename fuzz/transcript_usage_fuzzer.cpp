// The agent's transcript files (one JSON record a line, the first line
// often cut off where the tail was read): the token sums read without harm,
// never negative, and the stored figures read back the same.
#include "kit/token_usage.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using FuzzInput::require;
    const QByteArray bytes = FuzzInput::bytes(data, size);
    const TokenUsage usage = TokenUsage::parse(bytes);
    require(usage.messages >= 0);
    (void)TokenUsage::format(usage.total());
    if (const auto json = FuzzInput::json(bytes)) {
        if (const auto stored = TokenUsage::fromJson(*json))
            require(TokenUsage::fromJson(stored->toJson()) == stored);
    }
    return 0;
}
