// The agent's sessions as the store keeps them between runs: a session, a
// step or a changed file that reads writes out as one that reads back equal.
#include "features/agent/rules/agent_model.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = FuzzInput::bytes(data, size);
    const auto json = FuzzInput::json(bytes);
    if (json) {
        FuzzInput::roundTrip<AgentSession>(*json);
        FuzzInput::roundTrip<AgentStep>(*json);
        FuzzInput::roundTrip<FileChange>(*json);
    }
    (void)AgentSession::statusFromRawValue(QString::fromUtf8(bytes));
    (void)AgentSession::projectNameOf(QString::fromUtf8(bytes));
    return 0;
}
