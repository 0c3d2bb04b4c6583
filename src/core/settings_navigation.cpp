#include "core/settings_navigation.h"

#include <QtGlobal>

SettingsNavigation& SettingsNavigation::shared()
{
    static SettingsNavigation* navigation = new SettingsNavigation;
    return *navigation;
}

SettingsPage SettingsNavigation::initialPage()
{
    const QString raw = qEnvironmentVariable("APP_SETTINGS_PAGE");
    return SettingsPage::fromRawValue(raw).value_or(SettingsPage::general);
}

SettingsNavigation::SettingsNavigation() : m_page(initialPage()) {}

void SettingsNavigation::setPage(SettingsPage page)
{
    if (page == m_page)
        return;
    m_page = page;
    Q_EMIT pageChanged();
}
