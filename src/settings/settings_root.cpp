#include "settings/settings_root.h"

#include "core/prefs.h"
#include "core/settings_navigation.h"
#include "settings/settings_page_view.h"
#include "settings/settings_search.h"
#include "ui/form_text.h"
#include "ui/symbols.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcSettings, "ch.tarnwick.quellix.settings")

constexpr int pageRole = Qt::UserRole;
constexpr int groupRole = Qt::UserRole + 1;

std::optional<SettingsPage> pageOf(const QListWidgetItem* item)
{
    const QVariant v = item ? item->data(pageRole) : QVariant();
    if (!v.isValid())
        return std::nullopt;
    return SettingsPage(static_cast<SettingsPage::Value>(v.toInt()));
}

} // namespace

SettingsRoot::SettingsRoot(SettingsNavigation& navigation, Prefs& prefs, SettingsShell& shell, QWidget* parent)
    : QWidget(parent), m_navigation(navigation), m_prefs(prefs), m_shell(shell)
{
    setMinimumSize(600, 400);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter);
    splitter->addWidget(buildSidebar());
    splitter->addWidget(buildDetail());
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({sidebarWidth, defaultSize().width() - sidebarWidth});

    buildRows();
    buildIndexer();
    followSidebar();
    buildShortcuts();
    refilter();
    showPage();
    revealField();
}

void SettingsRoot::revealField()
{
    const QString field = m_navigation.takeField();
    if (!field.isEmpty() && m_view && !m_view->reveal(field))
        qCWarning(lcSettings, "page %s has no field %s", qPrintable(m_view->page().rawValue()), qPrintable(field));
}

QWidget* SettingsRoot::buildSidebar()
{
    auto* sidebar = new QWidget;
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setMinimumWidth(sidebarWidth);
    sidebar->setMaximumWidth(sidebarMaxWidth);
    auto* sidebarLayout = new QVBoxLayout(sidebar);
    sidebarLayout->setContentsMargins(8, 8, 0, 8);
    sidebarLayout->setSpacing(6);
    m_search = new QLineEdit;
    m_search->setPlaceholderText(QStringLiteral("Einstellungen suchen"));
    m_search->setAccessibleName(QStringLiteral("Einstellungen suchen"));
    m_search->setClearButtonEnabled(true);
    Symbols::setIcon(m_search->addAction(QIcon(), QLineEdit::LeadingPosition), m_search, QStringLiteral("magnifyingglass"),
                     Symbols::Ink::role(QPalette::PlaceholderText));
    sidebarLayout->addWidget(m_search);
    sidebarLayout->addWidget(buildPageList(), 1);
    return sidebar;
}

QStackedWidget* SettingsRoot::buildPageList()
{
    m_list = new QListWidget;
    m_list->setAccessibleName(QStringLiteral("Einstellungsseiten"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setIconSize(QSize(16, 16));
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A long page title ("Schutz vor versehentlichem Beenden") takes a
    // second line rather than losing its end.
    m_list->setWordWrap(true);
    m_list->setTextElideMode(Qt::ElideNone);
    m_noResults = FormText::plain(QString());
    m_noResults->setObjectName(QStringLiteral("noResults"));
    m_noResults->setAlignment(Qt::AlignCenter);
    m_noResults->setForegroundRole(QPalette::PlaceholderText);
    m_sidebarStack = new QStackedWidget;
    m_sidebarStack->addWidget(m_list);
    m_sidebarStack->addWidget(m_noResults);
    return m_sidebarStack;
}

QWidget* SettingsRoot::buildDetail()
{
    m_detail = new QWidget;
    m_detail->setObjectName(QStringLiteral("detail"));
    auto* detailLayout = new QVBoxLayout(m_detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    return m_detail;
}

void SettingsRoot::buildIndexer()
{
    // The panes' own texts are read one pane per turn of the event loop, once
    // someone searches: typing stays smooth, and rows join as their pane is read.
    m_indexer = new QTimer(this);
    m_indexer->setInterval(0);
    connect(m_indexer, &QTimer::timeout, this, [this] {
        SettingsSearch& search = SettingsSearch::shared();
        if (const auto page = search.nextToIndex())
            search.index(*page, m_prefs, m_shell);
        if (!search.nextToIndex())
            m_indexer->stop();
        if (!m_query.isEmpty()) {
            refilter();
            followSearch();
        }
    });
}

void SettingsRoot::followSidebar()
{
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_query = text;
        if (!m_query.isEmpty() && SettingsSearch::shared().nextToIndex())
            m_indexer->start();
        refilter();
        followSearch();
    });
    connect(m_search, &QLineEdit::returnPressed, this, &SettingsRoot::openBestMatch);
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        if (m_selecting)
            return;
        const QList<QListWidgetItem*> selected = m_list->selectedItems();
        if (const auto page = selected.isEmpty() ? std::nullopt : pageOf(selected.first()))
            m_navigation.setPage(*page);
    });
    connect(&m_navigation, &SettingsNavigation::pageChanged, this, [this] {
        selectCurrent();
        showPage();
    });
    connect(&m_navigation, &SettingsNavigation::fieldRequested, this, &SettingsRoot::revealField);
    // The sidebar follows the module switches, wherever they are flipped.
    connect(&m_prefs, &Prefs::modulesChanged, this, &SettingsRoot::refilter);
}

void SettingsRoot::buildShortcuts()
{
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        m_search->setFocus(Qt::ShortcutFocusReason);
        m_search->selectAll();
    });
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* close = new QShortcut(keys, this);
        connect(close, &QShortcut::activated, this, [this] { window()->close(); });
    }
}

void SettingsRoot::buildRows()
{
    for (SettingsPage::Group group : SettingsPage::allGroups()) {
        auto* header = new QListWidgetItem(SettingsPage::rawValue(group), m_list);
        header->setFlags(Qt::ItemIsEnabled);
        header->setData(groupRole, int(group));
        QFont font = m_list->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 0.9);
        header->setFont(font);
        for (SettingsPage page : SettingsPage::pagesIn(group)) {
            auto* row = new QListWidgetItem(page.title(), m_list);
            Symbols::setIcon(row, page.symbol());
            row->setData(pageRole, int(SettingsPage::Value(page)));
            row->setData(groupRole, int(group));
            row->setToolTip(page.title());
        }
    }
    // The group headers are drawn in the placeholder colour of the palette in force.
    static const char headers = 0;
    Symbols::follow(m_list, &headers, Symbols::Ink::role(QPalette::PlaceholderText), [list = m_list](const QColor& color) {
        for (int row = 0; row < list->count(); ++row)
            if (QListWidgetItem* item = list->item(row); !item->data(pageRole).isValid())
                item->setForeground(color);
    });
}

bool SettingsRoot::visible(SettingsPage page) const
{
    return page.isListed(m_query, m_prefs.modules())
        || (!m_query.isEmpty() && SettingsSearch::shared().finds(page, m_query));
}

bool SettingsRoot::searchComplete() const { return !SettingsSearch::shared().nextToIndex(); }

QList<SettingsPage> SettingsRoot::listedPages() const
{
    QList<SettingsPage> out;
    for (int i = 0; i < m_list->count(); ++i) {
        const QListWidgetItem* item = m_list->item(i);
        if (const auto page = pageOf(item); page && !item->isHidden())
            out << *page;
    }
    return out;
}

bool SettingsRoot::showsNoResults() const { return m_sidebarStack->currentWidget() == m_noResults; }

std::optional<SettingsPage> SettingsRoot::selectedPage() const
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? std::nullopt : pageOf(selected.first());
}

void SettingsRoot::setQuery(const QString& query) { m_search->setText(query); }

void SettingsRoot::refilter()
{
    QHash<int, bool> groupListed;
    QList<QListWidgetItem*> headers;
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        const auto page = pageOf(item);
        if (!page) {
            headers << item;
            continue;
        }
        const bool shown = visible(*page);
        item->setHidden(!shown);
        if (shown)
            groupListed[item->data(groupRole).toInt()] = true;
    }
    for (QListWidgetItem* header : headers)
        header->setHidden(!groupListed.value(header->data(groupRole).toInt()));

    const bool nothing = !m_query.isEmpty() && groupListed.isEmpty();
    m_noResults->setText(QStringLiteral("Keine Ergebnisse für «%1»\n\nPrüfe die Schreibweise oder suche nach etwas anderem.")
                             .arg(m_query));
    m_sidebarStack->setCurrentWidget(nothing ? static_cast<QWidget*>(m_noResults) : m_list);
    selectCurrent();
}

void SettingsRoot::selectCurrent()
{
    m_selecting = true;
    QListWidgetItem* current = nullptr;
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        if (pageOf(item) == std::optional<SettingsPage>(m_navigation.page()) && !item->isHidden())
            current = item;
    }
    // A page that is not listed keeps showing, with no row selected.
    if (current) {
        m_list->setCurrentItem(current);
        m_list->scrollToItem(current);
    } else {
        m_list->clearSelection();
    }
    m_selecting = false;
}

void SettingsRoot::showPage()
{
    if (m_view) {
        // Deleted later: the click that asked for another page may come
        // from a control of the old page.
        m_view->hide();
        m_view->deleteLater();
    }
    m_view = new SettingsPageView(m_navigation.page(), m_prefs, m_shell);
    m_detail->layout()->addWidget(m_view);
    retitle();
}

int SettingsRoot::closeness(SettingsPage page) const
{
    const QString title = SearchFold::fold(page.title());
    const QString query = SearchFold::fold(m_query.trimmed());
    if (title == query)
        return 0;
    if (title.startsWith(query))
        return 1;
    if (title.contains(query))
        return 2;
    // By its module's words, else only by the texts of its pane.
    return page.matches(m_query) ? 3 : 4;
}

std::optional<SettingsPage> SettingsRoot::bestMatch() const
{
    if (m_query.isEmpty())
        return std::nullopt;
    const QList<SettingsPage> listed = listedPages();
    // The closest page; of equally close ones the first in the sidebar.
    const auto best = std::min_element(listed.cbegin(), listed.cend(),
                                       [this](SettingsPage a, SettingsPage b) { return closeness(a) < closeness(b); });
    return best == listed.cend() ? std::nullopt : std::optional<SettingsPage>(*best);
}

void SettingsRoot::openBestMatch()
{
    if (const auto page = bestMatch())
        m_navigation.setPage(*page);
}

void SettingsRoot::followSearch()
{
    // The page beside the list is one the search found, as long as it finds
    // any; one that still matches stays while the user types on.
    if (m_query.isEmpty() || listedPages().contains(m_navigation.page()))
        return;
    if (const auto page = bestMatch())
        m_navigation.setPage(*page);
}

void SettingsRoot::retitle() { window()->setWindowTitle(m_navigation.page().windowTitle()); }

void SettingsRoot::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    retitle();
}
