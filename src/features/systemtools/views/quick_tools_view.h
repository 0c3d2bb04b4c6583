#pragma once

#include "kit/export.h"

#include "features/appgrid/rules/app_entry.h"
#include "features/snippets/rules/snippet.h"
#include "features/systemtools/quick_tools_controller.h"
#include "features/systemtools/rules/favorite_tool_action.h"
#include "features/systemtools/rules/quick_tools_rules.h"

#include <QWidget>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class ClipboardHistory;
class SnippetService;
class CommandSearch;
struct ClipItem;
class Prefs;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QuickToolsStore;

/// The content of the quick-tools panel: in the command bar a query field
/// with the unit conversion, the calculation, favourites, applications and clipboard entries that
/// match; in the palette only favourites, the conversion and the calculation; in the radial
/// menu the first eight favourites on a ring. Every action closes the panel.
/// Main thread only.
class QuickToolsView final : public QWidget {
    Q_OBJECT
public:
    /// What the view's rows do; each closes the panel.
    struct Actions {
        std::function<void()> close;
        /// Closes the panel and opens the settings window.
        std::function<void()> openSettings;
        /// Puts the text on the clipboard and closes the panel.
        std::function<void(const QString&)> copy;
        std::function<void(const AppEntry&)> startApp;
        std::function<void(const ClipItem&)> copyClip;
    };

    /// `clipboard`, `snippets` and `search` may be null; `apps` are the installed
    /// applications (the command bar reads them once per opening, the others
    /// get none). Only the command bar searches files and windows.
    QuickToolsView(QuickToolsController::Mode mode, QuickToolsStore& store, Prefs& prefs, ClipboardHistory* clipboard,
                   SnippetService* snippets, CommandSearch* search, QList<AppEntry> apps, Actions actions, QWidget* parent = nullptr);

    /// Called once the panel is on screen: the command bar's field takes the
    /// keyboard.
    void showing();

    QLineEdit* query() const { return m_query; }
    /// The unit conversion's text for the current query, if any.
    std::optional<QString> conversion() const;
    /// The calculation's text for the current query, if any.
    std::optional<QString> calculation() const;
    /// The labels of the rows on show, in order (tests and the self test).
    QStringList rowTexts() const;
    /// What Return would carry out now.
    QuickToolsRules::Submit submitAction() const;
    /// Carries out the first candidate, as Return does.
    void submit();

private:
    QList<FavoriteToolAction> matchingFavorites() const;
    QList<AppEntry> matchedApps() const;
    QList<ClipItem> clips() const;
    /// The snippets whose trigger or text contains the query (command bar).
    QList<Snippet> snippetRows() const;
    /// What the query found besides the conversion and the calculation.
    struct Matches;
    void rebuild();
    void clearRows();
    /// The rows that copy the conversion and the calculation; whether there
    /// was either.
    bool addAnswerRows();
    Matches currentMatches() const;
    /// Why nothing is listed: no match, or a calculation the calculator
    /// cannot do.
    void addEmptyState();
    /// A row for each match: favourites, apps, files, windows, menus, clips, snippets.
    void addMatchRows(const Matches& matches);
    /// The line that says the file, window or menu search still runs.
    void addSearchProgress();
    void orderTabThroughRows();
    /// The store's and the search's notes in the line below the list.
    void showNotes();
    void rebuildRing();
    QWidget* row(const QString& symbol, const QString& text, bool bordered, std::function<void()> action);

    QuickToolsController::Mode m_mode;
    QuickToolsStore& m_store;
    Prefs& m_prefs;
    ClipboardHistory* m_clipboard;
    SnippetService* m_snippets;
    CommandSearch* m_search;
    QList<AppEntry> m_apps;
    Actions m_actions;
    QLineEdit* m_query = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QLabel* m_message = nullptr;
};

QUELLIX_EXPORT_END
