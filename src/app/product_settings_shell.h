#pragma once

#include "kit/export.h"

#include "settings/settings_panes.h"

QUELLIX_EXPORT_BEGIN

/// The settings panes' way into the program: the window registry's windows,
/// the settings window's page and the coordinator's login item. Holds no
/// state of its own. Main thread only.
class ProductSettingsShell final : public SettingsShell {
public:
    bool launchAtLogin() const override;
    std::optional<QString> setLaunchAtLogin(bool on) override;
    void openSettings(std::optional<SettingsPage> page) override;
    void openWelcome() override;
    void openClipboardHistory() override;
    void openScratchpad() override;
};

QUELLIX_EXPORT_END
