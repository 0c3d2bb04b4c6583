#include "app/product_settings_shell.h"

#include "app/app_actions.h"
#include "app/coordinator.h"
#include "app/windows.h"

bool ProductSettingsShell::launchAtLogin() const { return Coordinator::launchAtLogin(); }

std::optional<QString> ProductSettingsShell::setLaunchAtLogin(bool on) { return Coordinator::setLaunchAtLogin(on); }

void ProductSettingsShell::openSettings(std::optional<SettingsPage> page) { AppActions::openSettings(page); }

void ProductSettingsShell::openWelcome() { Windows::show(Windows::Kind::welcome); }

void ProductSettingsShell::openClipboardHistory() { Windows::show(Windows::Kind::clipboard); }

void ProductSettingsShell::openScratchpad() { Windows::show(Windows::Kind::scratchpad); }
