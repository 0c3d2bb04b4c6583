#pragma once

#include "kit/settings_page.h"

#include <optional>

/// Opening the settings window at a page, for every part of the program.
/// Main thread only.
namespace AppActions {
/// Switches the settings window to the page (when one is given and differs
/// from the current one) and shows the window or brings it forward.
void openSettings(std::optional<SettingsPage> page = std::nullopt);
} // namespace AppActions
