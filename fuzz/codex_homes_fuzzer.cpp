// The list of extra Codex folders kept in the settings: any bytes read
// without harm, a list that reads is written as one that reads back equal,
// and the folders asked are absolute.
#include "features/usage/rules/codex_home.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using FuzzInput::require;
    const QByteArray bytes = FuzzInput::bytes(data, size);
    const auto homes = CodexHomes::decode(bytes);
    if (!homes)
        return 0;
    require(CodexHomes::decode(CodexHomes::encode(*homes)) == homes);
    for (const CodexHomes::Candidate& c : CodexHomes::candidates(QStringLiteral("/home/anna"), std::nullopt, *homes))
        require(c.sessions.startsWith(QLatin1Char('/')));
    return 0;
}
