#include "features/systemtools/views/quick_tools_view.h"

#include "core/prefs.h"
#include "features/clipboard/clipboard_history.h"
#include "features/snippets/snippet_service.h"
#include "features/systemtools/command_search.h"
#include "features/systemtools/quick_tools_store.h"
#include "kit/plain_text.h"
#include "kit/safe_calculator.h"
#include "ui/content_style.h"
#include "ui/empty_state.h"
#include "ui/form_text.h"
#include "ui/symbols.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

using Mode = QuickToolsController::Mode;

constexpr int maxApps = 12;
constexpr int maxClips = 8;
constexpr int maxSnippets = 8;
constexpr int ringSlots = 8;

QString symbolOf(FavoriteToolAction::Kind kind)
{
    switch (kind) {
    case FavoriteToolAction::Kind::application:
        return QStringLiteral("app");
    case FavoriteToolAction::Kind::file:
        return QStringLiteral("doc");
    case FavoriteToolAction::Kind::shortcut:
        return QStringLiteral("bolt");
    }
    return {};
}

/// Takes a widget out at once but deletes it later: a row may be replaced
/// while its own click is being handled.
void drop(QWidget* widget)
{
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

/// Outside text on one line.
QString oneLine(const QString& text)
{
    QString line = text.simplified();
    if (line.size() > 120)
        line = line.left(119) + QChar(0x2026);
    return line;
}

} // namespace

QuickToolsView::QuickToolsView(Mode mode, QuickToolsStore& store, Prefs& prefs, ClipboardHistory* clipboard,
                               SnippetService* snippets, CommandSearch* search, QList<AppEntry> apps, Actions actions,
                               QWidget* parent)
    : QWidget(parent), m_mode(mode), m_store(store), m_prefs(prefs), m_clipboard(clipboard), m_snippets(snippets),
      m_search(mode == Mode::command ? search : nullptr),
      m_apps(mode == Mode::command ? std::move(apps) : QList<AppEntry>()), m_actions(std::move(actions))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    if (mode != Mode::radial) {
        m_query = new QLineEdit;
        m_query->setPlaceholderText(mode == Mode::command ? QStringLiteral("Apps, Dateien, Fenster, Menüs oder rechnen")
                                                          : QStringLiteral("Favoriten suchen"));
        layout->addWidget(m_query);
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_content = new QWidget;
        m_rows = new QVBoxLayout(m_content);
        m_rows->setContentsMargins(0, 0, 0, 0);
        m_rows->setSpacing(8);
        scroll->setWidget(m_content);
        layout->addWidget(scroll, 1);
        connect(m_query, &QLineEdit::textChanged, this, [this](const QString& text) {
            // A calculation with a function is the calculator's: no file,
            // window or menu search answers it.
            if (m_search)
                m_search->search(SafeCalculator::calledFunction(text).isEmpty() ? text : QString());
            rebuild();
        });
        connect(m_query, &QLineEdit::returnPressed, this, &QuickToolsView::submit);
    } else {
        m_content = new QWidget;
        m_content->setMinimumHeight(320);
        layout->addWidget(m_content, 1);
    }
    m_message = FormText::caption(QString());
    layout->addWidget(m_message);

    auto* footer = new QHBoxLayout;
    QLabel* footnote = FormText::caption(mode == Mode::radial ? QStringLiteral("Die ersten acht Favoriten")
                                                              : QStringLiteral("Alles bleibt lokal"));
    footnote->setWordWrap(false);
    footer->addWidget(footnote);
    footer->addStretch(1);
    auto* customise = new QPushButton(QStringLiteral("Favoriten anpassen…"));
    connect(customise, &QPushButton::clicked, this, [this] { m_actions.openSettings(); });
    footer->addWidget(customise);
    layout->addLayout(footer);

    // Escape belongs to the whole panel, wherever the focus is.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] { m_actions.close(); });

    const auto refresh = [this] { m_mode == Mode::radial ? rebuildRing() : rebuild(); };
    connect(&m_store, &QuickToolsStore::favoritesChanged, this, refresh);
    connect(&m_store, &QuickToolsStore::messageChanged, this, refresh);
    if (m_clipboard && m_mode == Mode::command)
        connect(m_clipboard, &ClipboardHistory::listChanged, this, refresh);
    if (m_snippets && m_mode == Mode::command)
        connect(m_snippets, &SnippetService::snippetsChanged, this, refresh);
    connect(&m_prefs, &Prefs::modulesChanged, this, refresh);
    if (m_search) {
        m_search->stop();
        connect(m_search, &CommandSearch::changed, this, refresh);
    }
    refresh();
}

void QuickToolsView::showing()
{
    if (m_mode == Mode::command && m_query)
        m_query->setFocus(Qt::OtherFocusReason);
}

std::optional<QString> QuickToolsView::conversion() const
{
    return m_query ? QuickToolsRules::conversion(m_query->text()) : std::nullopt;
}

std::optional<QString> QuickToolsView::calculation() const
{
    if (!m_query)
        return std::nullopt;
    const auto value = SafeCalculator::evaluate(m_query->text());
    if (!value)
        return std::nullopt;
    return QuickToolsRules::formatNumber(*value);
}

QList<FavoriteToolAction> QuickToolsView::matchingFavorites() const
{
    const QString q = m_query ? m_query->text() : QString();
    QList<FavoriteToolAction> out;
    for (const FavoriteToolAction& f : m_store.favorites()) {
        if (TextMatch::contains(f.title, q))
            out << f;
    }
    return out;
}

QList<AppEntry> QuickToolsView::matchedApps() const
{
    if (m_mode != Mode::command || !m_query || m_query->text().isEmpty())
        return {};
    return AppList::matching(m_apps, m_query->text(), false, maxApps);
}

QList<ClipItem> QuickToolsView::clips() const
{
    if (m_mode != Mode::command || !m_clipboard || !m_query || m_query->text().size() < 2
        || !m_prefs.modules().contains(Module::clipboard))
        return {};
    return m_clipboard->list().visible(m_query->text()).mid(0, maxClips);
}

QList<Snippet> QuickToolsView::snippetRows() const
{
    if (m_mode != Mode::command || !m_snippets || !m_query || m_query->text().size() < 2
        || !m_prefs.modules().contains(Module::snippets))
        return {};
    const QString query = m_query->text();
    QList<Snippet> out;
    for (const Snippet& s : m_snippets->snippets()) {
        if (out.size() >= maxSnippets)
            break;
        if (TextMatch::contains(s.trigger, query) || TextMatch::contains(s.text, query))
            out.append(s);
    }
    return out;
}

QuickToolsRules::Submit QuickToolsView::submitAction() const
{
    QuickToolsRules::Candidates c;
    c.conversion = conversion().has_value();
    c.calculation = calculation().has_value();
    c.favorites = !matchingFavorites().isEmpty();
    c.apps = !matchedApps().isEmpty();
    c.files = m_search && !m_search->files().isEmpty();
    c.windows = m_search && !m_search->windows().isEmpty();
    return QuickToolsRules::submit(c);
}

void QuickToolsView::submit()
{
    using S = QuickToolsRules::Submit;
    switch (submitAction()) {
    case S::conversion:
        m_actions.copy(*conversion());
        break;
    case S::calculation:
        m_actions.copy(*calculation());
        break;
    case S::favorite:
        m_store.perform(matchingFavorites().constFirst());
        break;
    case S::app:
        m_actions.startApp(matchedApps().constFirst());
        break;
    case S::file:
        m_search->openFile(m_search->files().constFirst(), m_actions.close);
        break;
    case S::window:
        m_search->focusWindow(m_search->windows().constFirst(), m_actions.close);
        break;
    case S::nothing:
        break;
    }
}

QWidget* QuickToolsView::row(const QString& symbol, const QString& text, bool bordered, std::function<void()> action)
{
    auto* button = new QPushButton(PlainText::withoutMnemonics(text));
    Symbols::setIcon(button, symbol, Symbols::Ink::role(QPalette::ButtonText));
    button->setFlat(!bordered);
    button->setStyleSheet(QStringLiteral("text-align: left; padding: 4px 8px;"));
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, std::move(action));
    return button;
}

struct QuickToolsView::Matches {
    QList<FavoriteToolAction> favorites;
    QList<AppEntry> apps;
    QList<ClipItem> clips;
    QList<CommandSearch::FileResult> files;
    QList<CommandSearch::WindowResult> windows;
    QList<CommandSearch::MenuResult> menus;
    QList<Snippet> snippets;

    bool isEmpty() const
    {
        return favorites.isEmpty() && apps.isEmpty() && clips.isEmpty() && files.isEmpty() && windows.isEmpty()
            && menus.isEmpty() && snippets.isEmpty();
    }
};

void QuickToolsView::rebuild()
{
    clearRows();
    const bool answered = addAnswerRows();
    const Matches matches = currentMatches();
    if (!answered && matches.isEmpty())
        addEmptyState();
    addMatchRows(matches);
    addSearchProgress();
    m_rows->addStretch(1);
    orderTabThroughRows();
    showNotes();
}

void QuickToolsView::clearRows()
{
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (item->widget())
            drop(item->widget());
        delete item;
    }
}

bool QuickToolsView::addAnswerRows()
{
    bool any = false;
    if (const auto converted = conversion()) {
        any = true;
        const QString text = *converted;
        m_rows->addWidget(
            row(QStringLiteral("equal.circle"), text + QStringLiteral(" kopieren"), false, [this, text] { m_actions.copy(text); }));
    }
    if (const auto calc = calculation()) {
        any = true;
        const QString text = *calc;
        m_rows->addWidget(row(QStringLiteral("function"), text + QStringLiteral(" kopieren"), false, [this, text] { m_actions.copy(text); }));
    }
    return any;
}

QuickToolsView::Matches QuickToolsView::currentMatches() const
{
    Matches found;
    found.favorites = matchingFavorites();
    found.apps = matchedApps();
    found.clips = clips();
    if (m_search) {
        found.files = m_search->files();
        found.windows = m_search->windows();
        found.menus = m_search->menus();
    }
    found.snippets = snippetRows();
    return found;
}

void QuickToolsView::addEmptyState()
{
    // A calculation with a function finds nothing: the user reads why,
    // not only that nothing matched.
    const QString function = m_query ? SafeCalculator::calledFunction(m_query->text()) : QString();
    // The calculator's own answer stands under a heading of its own.
    auto* empty = new EmptyState(
        QStringLiteral("magnifyingglass"),
        function.isEmpty() ? QStringLiteral("Keine passenden Werkzeuge") : QStringLiteral("Nicht zu rechnen"),
        function.isEmpty()
            ? QStringLiteral("Favoriten unter Einstellungen hinzufügen oder nach einer App, Datei oder Rechnung suchen.")
            : QStringLiteral("Der Rechner kennt keine Funktionen wie «%1»: nur Zahlen, + − × ÷ %, ^ und Klammern.")
                  .arg(function));
    m_rows->addWidget(empty);
}

void QuickToolsView::addMatchRows(const Matches& matches)
{
    for (const FavoriteToolAction& f : matches.favorites)
        m_rows->addWidget(row(symbolOf(f.kind), f.title, true, [this, f] { m_store.perform(f); }));
    for (const AppEntry& app : matches.apps)
        m_rows->addWidget(row(QStringLiteral("app"), app.name, true, [this, app] { m_actions.startApp(app); }));
    for (const CommandSearch::FileResult& file : matches.files)
        m_rows->addWidget(row(QStringLiteral("doc"), QFileInfo(file.path).fileName(), true,
                              [this, file] { m_search->openFile(file, m_actions.close); }));
    for (const CommandSearch::WindowResult& window : matches.windows)
        m_rows->addWidget(row(QStringLiteral("macwindow"), window.source.name + QStringLiteral(" · ") + window.title, true,
                              [this, window] { m_search->focusWindow(window, m_actions.close); }));
    for (const CommandSearch::MenuResult& menu : matches.menus) {
        const QString& crumbs = menu.item.breadcrumb;
        QWidget* button = row(QStringLiteral("menubar.rectangle"),
                              crumbs.isEmpty() ? menu.item.title : crumbs + QStringLiteral(" › ") + menu.item.title, true,
                              [this, menu] { m_search->performMenu(menu, m_actions.close); });
        button->setEnabled(menu.item.enabled);
        m_rows->addWidget(button);
    }
    for (const ClipItem& clip : matches.clips)
        m_rows->addWidget(row(QStringLiteral("doc.on.clipboard"), oneLine(clip.text), true, [this, clip] { m_actions.copyClip(clip); }));
    for (const Snippet& snippet : matches.snippets)
        m_rows->addWidget(row(QStringLiteral("text.insert"), oneLine(snippet.trigger + QStringLiteral(" · ") + snippet.text), true,
                              [this, text = snippet.text] { m_actions.copy(text); }));
}

void QuickToolsView::addSearchProgress()
{
    if (m_search && m_search->walkingMenus())
        m_rows->addWidget(FormText::caption(QStringLiteral("Sucht Fenster und Menüs…")));
    else if (m_search && m_search->working())
        m_rows->addWidget(FormText::caption(QStringLiteral("Sucht Dateien…")));
}

void QuickToolsView::orderTabThroughRows()
{
    // Tab goes from the field through the rows, in the order shown, before
    // the buttons below the list.
    QWidget* previous = m_query;
    for (int i = 0; i < m_rows->count(); ++i) {
        QWidget* w = m_rows->itemAt(i)->widget();
        if (w && w->focusPolicy() & Qt::TabFocus) {
            QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
}

void QuickToolsView::showNotes()
{
    // The search's note (no file list yet, a menu that changed) stands once
    // in the line below the list, not as a row under every query.
    QStringList notes{m_store.message()};
    if (m_search)
        notes << m_search->message();
    notes.removeAll(QString());
    m_message->setText(notes.join(QLatin1Char('\n')));
    m_message->setVisible(!notes.isEmpty());
}

void QuickToolsView::rebuildRing()
{
    for (QWidget* child : m_content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        drop(child);
    const QSize area = QuickToolsController::size(Mode::radial) - QSize(40, 40 + 12 + 40);
    auto* centre = new QLabel(m_content);
    centre->setObjectName(QStringLiteral("radialCentre"));
    Symbols::setPixmap(centre, QStringLiteral("circle.grid.3x3"), 34, Symbols::Ink::role(QPalette::PlaceholderText));
    centre->adjustSize();
    centre->move(area.width() / 2 - centre->width() / 2, area.height() / 2 - centre->height() / 2);
    const QList<FavoriteToolAction> favorites = m_store.favorites().mid(0, ringSlots);
    for (int k = 0; k < favorites.size(); ++k) {
        const FavoriteToolAction f = favorites.at(k);
        auto* button = new QPushButton(m_content);
        // Two lines in the ring's button, ended with "…" (whole in its
        // tooltip) rather than cut through the letters of a third.
        QLabel* label = ContentStyle::elided(f.title, button->font(), ContentStyle::Role::primary, 2, button);
        label->setPalette(QPalette());
        label->setAlignment(Qt::AlignCenter);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* inner = new QVBoxLayout(button);
        inner->setContentsMargins(6, 4, 6, 4);
        inner->addWidget(label);
        button->setAccessibleName(f.title);
        // The label lets the pointer through: the whole title is the button's help.
        button->setToolTip(ContentStyle::plainToolTip(f.title));
        button->setFixedWidth(112);
        button->setFixedHeight(label->heightForWidth(100) + 12);
        const QPointF c = QuickToolsRules::radialCentre(k, area);
        button->move(int(c.x() - button->width() / 2.0), int(c.y() - button->height() / 2.0));
        connect(button, &QPushButton::clicked, this, [this, f] { m_store.perform(f); });
    }
    if (favorites.isEmpty()) {
        auto* hint = FormText::note(QStringLiteral("Füge zuerst Favoriten hinzu."));
        hint->setObjectName(QStringLiteral("radialHint"));
        hint->setParent(m_content);
        hint->setWordWrap(false);
        hint->adjustSize();
        // The symbol and the hint below it, together in the middle: drawn one
        // over the other, the symbol's dots would cross the words.
        constexpr int gap = 8;
        const int top = area.height() / 2 - (centre->height() + gap + hint->height()) / 2;
        centre->move(centre->x(), top);
        hint->move(area.width() / 2 - hint->width() / 2, top + centre->height() + gap);
    }
    for (QWidget* child : m_content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->show();
    m_message->setText(m_store.message());
    m_message->setVisible(!m_store.message().isEmpty());
}

QStringList QuickToolsView::rowTexts() const
{
    QStringList out;
    for (const QPushButton* b : m_content->findChildren<QPushButton*>())
        out << (b->text().isEmpty() ? b->accessibleName() : b->text());
    return out;
}

