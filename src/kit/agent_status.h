#pragma once

#include "kit/export.h"

#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The state of one coding-agent session, as the agent's own views and the
/// island's wings tell it. Stored by its raw value (the case name).
/// Constant data; any thread.
enum class AgentStatus { working, needsPermission, asking, waiting, ended };

namespace AgentStatuses {

QString rawValue(AgentStatus status);
std::optional<AgentStatus> fromRawValue(const QString& raw);

/// The session waits for the user's answer (a permission request or a question).
constexpr bool needsAnswer(AgentStatus status)
{
    return status == AgentStatus::needsPermission || status == AgentStatus::asking;
}

} // namespace AgentStatuses

QUELLIX_EXPORT_END
