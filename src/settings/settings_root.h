#pragma once

#include "kit/export.h"

#include "kit/settings_page.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class Prefs;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QStackedWidget;
class QTimer;
class SettingsNavigation;
class SettingsPageView;
class SettingsShell;

/// The content of the settings window: a sidebar with a search field and the
/// pages in their three sections, and the current page beside it. The page
/// lives in the navigation object, so it outlives the window; the search
/// text starts empty with every new window. Escape and Ctrl+W close the
/// window, Ctrl+F goes to the search. While a search finds pages, the page
/// beside the list is one of them (the closest, when the one shown is not
/// found); Return opens the closest: the page named so, then one whose title
/// begins or holds the words, then one by its module, then by its pane.
/// The panes reach the rest of the program through `shell`. Main thread only.
class SettingsRoot final : public QWidget {
    Q_OBJECT
public:
    SettingsRoot(SettingsNavigation& navigation, Prefs& prefs, SettingsShell& shell, QWidget* parent = nullptr);

    /// Default width of the sidebar; it may grow to sidebarMaxWidth.
    static constexpr int sidebarWidth = 192;
    static constexpr int sidebarMaxWidth = 240;
    /// The size of a window that has no remembered frame.
    static QSize defaultSize() { return {760, 560}; }
    QSize sizeHint() const override { return defaultSize(); }

    /// Whether the sidebar lists the page under the current search text: by
    /// its title, its module, or the texts of its pane once they are read.
    bool visible(SettingsPage page) const;
    /// The pages the sidebar lists, in sidebar order.
    QList<SettingsPage> listedPages() const;
    /// Whether the texts of every pane have been read for the search.
    bool searchComplete() const;
    /// Whether the sidebar shows that nothing was found.
    bool showsNoResults() const;
    /// The page whose row is selected; none while the current page is not listed.
    std::optional<SettingsPage> selectedPage() const;

    void setQuery(const QString& query);
    QLineEdit* searchField() const { return m_search; }
    QListWidget* sidebar() const { return m_list; }
    SettingsPageView* pageView() const { return m_view; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    /// The search field above the page list.
    QWidget* buildSidebar();
    /// The page list, and in its place the word that nothing was found.
    QStackedWidget* buildPageList();
    QWidget* buildDetail();
    void buildIndexer();
    /// The search, the list and the page follow each other.
    void followSidebar();
    /// Ctrl+F to the search; Escape and Ctrl+W close the window.
    void buildShortcuts();
    void buildRows();
    void refilter();
    void selectCurrent();
    void showPage();
    /// The field the navigation asks for, on the page shown.
    void revealField();
    /// How closely the page's title meets the search: 0 named so, 1 begins
    /// with it, 2 holds it, 3 by its module, 4 by its pane only.
    int closeness(SettingsPage page) const;
    std::optional<SettingsPage> bestMatch() const;
    void openBestMatch();
    void followSearch();
    void retitle();

    SettingsNavigation& m_navigation;
    Prefs& m_prefs;
    SettingsShell& m_shell;
    QString m_query;
    QLineEdit* m_search = nullptr;
    QListWidget* m_list = nullptr;
    QStackedWidget* m_sidebarStack = nullptr;
    QLabel* m_noResults = nullptr;
    QTimer* m_indexer = nullptr;
    QWidget* m_detail = nullptr;
    SettingsPageView* m_view = nullptr;
    bool m_selecting = false;
};

QUELLIX_EXPORT_END
