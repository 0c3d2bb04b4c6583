#pragma once

#include "kit/export.h"

#include <optional>

QUELLIX_EXPORT_BEGIN

/// Taking over the desktop's "rearrange workspaces" setting and handing it
/// back: the value found before the first take-over is kept, the feature
/// writes "does not rearrange", and on restore the kept value comes back only
/// while the setting still holds what the feature wrote. Pure; any thread.
namespace SpacesOrderPlan {

/// What was found before the program took over.
struct Backup {
    /// The setting had a value of its own (not the desktop's default).
    bool hadValue = false;
    /// That value; true when there was none.
    bool value = true;
    friend bool operator==(const Backup&, const Backup&) = default;
};

/// The backup of the value found now.
Backup backupOf(std::optional<bool> found);

/// What restoring writes, given the backup and the value now: nothing to
/// write (an outer nothing) when the user changed the setting meanwhile or
/// it no longer holds "does not rearrange"; else the kept value, or nothing
/// (an inner nothing: the desktop's default again) when there was none.
std::optional<std::optional<bool>> restored(const Backup& backup, std::optional<bool> now);

} // namespace SpacesOrderPlan

QUELLIX_EXPORT_END
