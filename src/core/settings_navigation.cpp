#include "core/settings_navigation.h"

#include <QtGlobal>

#include <utility>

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
    m_field.clear();
    if (page == m_page)
        return;
    m_page = page;
    Q_EMIT pageChanged();
}

void SettingsNavigation::setPage(SettingsPage page, const QString& field)
{
    setPage(page);
    if (field.isEmpty())
        return;
    m_field = field;
    Q_EMIT fieldRequested();
}

QString SettingsNavigation::takeField()
{
    return std::exchange(m_field, QString());
}
