#pragma once

#include "kit/export.h"

#include "kit/settings_page.h"

#include <QObject>

QUELLIX_EXPORT_BEGIN

/// The page the settings window shows; the way other parts open the window
/// at a page. Lives for the whole run, so the window reopens at the page last
/// shown or requested. Main thread only.
class SettingsNavigation final : public QObject {
    Q_OBJECT
    Q_PROPERTY(SettingsPage page READ page WRITE setPage NOTIFY pageChanged)
public:
    static SettingsNavigation& shared();

    /// The page named by APP_SETTINGS_PAGE when it is a page, else general.
    static SettingsPage initialPage();

    SettingsPage page() const { return m_page; }
    /// An equal page changes nothing and notifies nobody.
    void setPage(SettingsPage page);

Q_SIGNALS:
    void pageChanged();

private:
    SettingsNavigation();
    SettingsPage m_page;
};

QUELLIX_EXPORT_END
