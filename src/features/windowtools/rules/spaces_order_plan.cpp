#include "features/windowtools/rules/spaces_order_plan.h"

namespace SpacesOrderPlan {

Backup backupOf(std::optional<bool> found) { return {found.has_value(), found.value_or(true)}; }

std::optional<std::optional<bool>> restored(const Backup& backup, std::optional<bool> now)
{
    // Only the value the program wrote is handed back; anything else is the
    // user's own choice since.
    if (now != std::optional<bool>(false))
        return std::nullopt;
    return backup.hadValue ? std::optional<bool>(backup.value) : std::optional<bool>();
}

} // namespace SpacesOrderPlan
