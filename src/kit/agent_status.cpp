#include "kit/agent_status.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<AgentStatus, const char*>, 5> kStatuses{{
    {AgentStatus::working, "working"},
    {AgentStatus::needsPermission, "needsPermission"},
    {AgentStatus::asking, "asking"},
    {AgentStatus::waiting, "waiting"},
    {AgentStatus::ended, "ended"},
}};

} // namespace

namespace AgentStatuses {

QString rawValue(AgentStatus status)
{
    for (const auto& [s, raw] : kStatuses)
        if (s == status)
            return QString::fromLatin1(raw);
    return {};
}

std::optional<AgentStatus> fromRawValue(const QString& raw)
{
    for (const auto& [s, text] : kStatuses)
        if (raw == QLatin1String(text))
            return s;
    return std::nullopt;
}

} // namespace AgentStatuses
