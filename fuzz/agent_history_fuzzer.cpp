// "agent-history.json" as any program could leave it: the list reads
// without harm, entries that read write out as the same ones, and adding one
// keeps the list within its limit.
#include "features/agent/rules/agent_history.h"
#include "kit/json_codec.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using FuzzInput::require;
    const auto json = FuzzInput::json(FuzzInput::bytes(data, size));
    if (!json)
        return 0;
    const auto list = JsonCodec<QList<AgentHistoryEntry>>::decode(*json);
    if (!list)
        return 0;
    require(JsonCodec<QList<AgentHistoryEntry>>::decode(JsonCodec<QList<AgentHistoryEntry>>::encode(*list)) == list);
    const QList<AgentHistoryEntry> added = AgentHistory::adding(AgentHistoryEntry(), *list);
    require(added.size() <= AgentHistory::limit && added.size() >= 1);
    for (const AgentHistoryEntry& e : *list)
        (void)AgentHistory::durationText(e.duration);
    return 0;
}
