#pragma once

#include "core/prefs_keys.h"
#include "kit/export.h"

#include <QString>

QUELLIX_EXPORT_BEGIN

class Defaults;
class WorkspaceOrder;

/// Keeps the desktop's workspaces in a fixed order while the window tools'
/// "fixedSpaces" is on: takes over the desktop's own setting (GNOME's dynamic
/// workspaces), remembers the value it found under "windowTools.spacesBackup",
/// "windowTools.spacesHadValue" and "windowTools.spacesValue" of the standard
/// store, and hands it back when the feature or the window tools go off.
/// Desktops without such a setting keep their order themselves. While a test
/// data folder is in use nothing is touched. Main thread only.
class SpacesOrderController final {
public:
    static SpacesOrderController& shared();
    /// Over a given desktop and store; `overridden` as Paths::isOverridden().
    SpacesOrderController(WorkspaceOrder& desktop, Defaults& store, bool overridden);

    /// Whether the desktop has a setting to take over.
    bool available() const;
    /// On: keeps the value found first, then writes "does not rearrange";
    /// off: restore().
    void setEnabled(bool on);
    /// Hands the kept value back while the setting still holds what was
    /// written, and drops the backup.
    void restore();

    /// The pane's words where the desktop keeps the order itself.
    static QString keepsItselfText();

    static constexpr const char* backupKey = SettingsKey::windowToolsSpacesBackup;
    static constexpr const char* hadValueKey = SettingsKey::windowToolsSpacesHadValue;
    static constexpr const char* valueKey = SettingsKey::windowToolsSpacesValue;

private:
    WorkspaceOrder& m_desktop;
    Defaults& m_store;
    bool m_overridden;
};

QUELLIX_EXPORT_END
