#pragma once

#include "kit/export.h"

#include "kit/settings_page.h"
#include "ui/widget_tree.h"

#include <QPointer>
#include <QWidget>

QUELLIX_EXPORT_BEGIN

class Prefs;
class QCheckBox;
class QScrollArea;
class SettingsShell;

/// The detail column of the settings window for one page: the page's title,
/// the switch of its module (when it has one), then the page's pane from
/// paneFactories(). A new view, and with it a new pane, is made every time a
/// page is shown. The mouse wheel over a slider, number field or choice
/// that does not have the keyboard focus scrolls the page instead of
/// changing the control. Main thread only.
class SettingsPageView final : public QWidget {
    Q_OBJECT
public:
    SettingsPageView(SettingsPage page, Prefs& prefs, SettingsShell& shell, QWidget* parent = nullptr);

    SettingsPage page() const { return m_page; }
    /// The module switch; none for the pages without a module.
    QCheckBox* moduleSwitch() const { return m_switch; }
    /// The page's pane; none while the page has no pane yet.
    QWidget* pane() const { return m_pane; }
    /// Scrolls the control whose object name is `field` into view and gives
    /// it the focus, now when the page shows, else once it shows. False
    /// when the page has no such control (the page stays at its top).
    bool reveal(const QString& field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeSwitch(Module module);
    /// A widget that joined the page's filter (m_tree).
    void joined(QWidget* widget);
    /// Does what reveal() asked for, after the layout has placed the page.
    void revealLater();
    /// Gives the revealed control the focus, after what is queued now.
    void focusRevealed();
    /// Brings the revealed control back into view after the page grew above
    /// it, unless the user scrolled or moved the focus meanwhile.
    void keepInView();

    SettingsPage m_page;
    Prefs& m_prefs;
    SettingsShell& m_shell;
    /// The page and every widget on it pass their events to eventFilter.
    WidgetTreeWatch m_tree;
    QCheckBox* m_switch = nullptr;
    QWidget* m_pane = nullptr;
    QScrollArea* m_area = nullptr;
    QPointer<QWidget> m_reveal;
    QPointer<QWidget> m_keep;
    int m_keptAt = 0;
};

QUELLIX_EXPORT_END
