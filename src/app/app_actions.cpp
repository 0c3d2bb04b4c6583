#include "app/app_actions.h"

#include "app/windows.h"
#include "core/settings_navigation.h"

void AppActions::openSettings(std::optional<SettingsPage> page)
{
    if (page)
        SettingsNavigation::shared().setPage(*page);
    Windows::show(Windows::Kind::settings);
}

void AppActions::openSettings(SettingsPage page, const QString& field)
{
    SettingsNavigation::shared().setPage(page, field);
    Windows::show(Windows::Kind::settings);
}
