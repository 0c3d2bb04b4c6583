#pragma once

#include "kit/export.h"

#include "kit/settings_page.h"

#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// Opening the settings window at a page, for every part of the program.
/// Main thread only.
namespace AppActions {
/// Switches the settings window to the page (when one is given and differs
/// from the current one) and shows the window or brings it forward.
void openSettings(std::optional<SettingsPage> page = std::nullopt);
/// The same, with the control named `field` on that page scrolled into
/// view and focused (SettingsNavigation::setPage).
void openSettings(SettingsPage page, const QString& field);
} // namespace AppActions

QUELLIX_EXPORT_END
