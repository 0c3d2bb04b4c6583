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
    /// An equal page changes nothing and notifies nobody. Drops a field
    /// asked for and not yet shown.
    void setPage(SettingsPage page);
    /// The page, with the control whose object name is `field` scrolled
    /// into view and focused once the page shows: the way a road to one
    /// setting lands on it rather than at the top of its page. Asks again
    /// (fieldRequested) when the page is already the current one.
    void setPage(SettingsPage page, const QString& field);
    /// The field asked for and not yet shown; taking it clears it.
    QString takeField();

Q_SIGNALS:
    void pageChanged();
    /// A field was asked for (after pageChanged, when the page changed too).
    void fieldRequested();

private:
    SettingsNavigation();
    SettingsPage m_page;
    QString m_field;
};

QUELLIX_EXPORT_END
