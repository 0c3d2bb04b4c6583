#include "features/agent/views/agent_panel_view.h"

#include "features/agent/rules/agent_history.h"
#include "features/agent/views/diff_view.h"
#include "features/agent/views/panel_parts.h"
#include "features/island/tiles/tile_card.h"
#include "kit/count_text.h"
#include "kit/plain_text.h"
#include "kit/token_usage.h"
#include "platform/file_manager.h"
#include "ui/symbols.h"
#include "ui/theme.h"

#include <QAction>
#include <QButtonGroup>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

using PanelParts::Style;

namespace {

QLabel* sectionTitle(const QString& title)
{
    QLabel* l = PanelParts::label(title, Style::headline);
    l->setObjectName(QStringLiteral("section"));
    l->setContentsMargins(0, 10, 0, 2);
    return l;
}

/// A label and its value on one line.
QWidget* valueRow(const QString& label, const QString& value)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(PanelParts::label(label, Style::body));
    line->addStretch(1);
    QLabel* v = PanelParts::label(value, Style::secondary);
    v->setObjectName(QStringLiteral("value"));
    line->addWidget(v);
    return row;
}

QLabel* symbolLabel(const QString& symbol, const Symbols::Ink& ink)
{
    auto* l = new QLabel;
    Symbols::setPixmap(l, symbol, 14, ink);
    return l;
}

QPalette tinted(QPalette p, const QColor& color)
{
    p.setColor(QPalette::WindowText, color);
    return p;
}

} // namespace

AgentPanelView::AgentPanelView(AgentStore& agent, QWidget* parent)
    : AgentPanelView(agent, [](const QString& path) { FileManager::showItems({QUrl::fromLocalFile(path)}); }, parent)
{
}

AgentPanelView::AgentPanelView(AgentStore& agent, Reveal reveal, QWidget* parent)
    : QWidget(parent), m_agent(agent), m_reveal(std::move(reveal))
{
    setObjectName(QStringLiteral("agentPanel"));
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(buildToolbar());
    auto* views = new QWidget;
    m_views = new QStackedLayout(views);
    outer->addWidget(views, 1);
    m_views->addWidget(buildSessionsView());
    m_views->addWidget(buildHistoryView());

    connect(&m_agent, &AgentStore::sessionsChanged, this, &AgentPanelView::rebuild);
    connect(&m_agent, &AgentStore::historyChanged, this, &AgentPanelView::rebuild);
    connect(&m_agent, &AgentStore::hooksInstalledChanged, this, &AgentPanelView::rebuild);
    rebuild();
}

QHBoxLayout* AgentPanelView::buildToolbar()
{
    // The shared toolbar: the view picker, then the current view's button.
    auto* toolbar = new QHBoxLayout;
    auto* picker = new QButtonGroup(this);
    m_sessionsButton = new QPushButton(QStringLiteral("Sitzungen"));
    m_historyButton = new QPushButton(QStringLiteral("Verlauf"));
    for (QPushButton* b : {m_sessionsButton, m_historyButton}) {
        b->setCheckable(true);
        b->setFocusPolicy(Qt::TabFocus);
        picker->addButton(b);
    }
    m_sessionsButton->setObjectName(QStringLiteral("sessionsView"));
    m_historyButton->setObjectName(QStringLiteral("historyView"));
    m_sessionsButton->setAccessibleDescription(QStringLiteral("Ansicht"));
    m_sessionsButton->setChecked(true);
    toolbar->addWidget(m_sessionsButton);
    toolbar->addWidget(m_historyButton);
    toolbar->addStretch(1);
    m_clearEnded = new QPushButton(QStringLiteral("Beendete entfernen"));
    Symbols::setIcon(m_clearEnded, QStringLiteral("xmark.bin"), Symbols::Ink::role(QPalette::ButtonText));
    m_clearEnded->setObjectName(QStringLiteral("clearEnded"));
    m_clearEnded->setFocusPolicy(Qt::TabFocus);
    m_clearHistory = new QPushButton(QStringLiteral("Verlauf löschen"));
    // Red in both appearances, as every destructive symbol.
    Symbols::setIcon(m_clearHistory, QStringLiteral("trash"), Symbols::Ink::fixed(Palette::danger()));
    m_clearHistory->setObjectName(QStringLiteral("clearHistory"));
    m_clearHistory->setFocusPolicy(Qt::TabFocus);
    toolbar->addWidget(m_clearEnded);
    toolbar->addWidget(m_clearHistory);
    connect(m_sessionsButton, &QPushButton::clicked, this, [this] { setShowHistory(false); });
    connect(m_historyButton, &QPushButton::clicked, this, [this] { setShowHistory(true); });
    connect(m_clearEnded, &QPushButton::clicked, this, [this] { m_agent.clearEnded(); });
    connect(m_clearHistory, &QPushButton::clicked, this, [this] { m_agent.clearHistory(); });
    return toolbar;
}

QSplitter* AgentPanelView::buildSessionsView()
{
    auto* split = new QSplitter(Qt::Horizontal);
    split->addWidget(buildSidebar());
    split->addWidget(buildDetail());
    split->setStretchFactor(1, 1);
    split->setSizes({230, 600});
    return split;
}

QWidget* AgentPanelView::buildSidebar()
{
    auto* sidebarBox = new QWidget;
    sidebarBox->setMinimumWidth(200);
    auto* sidebarStack = new QStackedLayout(sidebarBox);
    sidebarStack->setStackingMode(QStackedLayout::StackAll);
    m_sidebar = new QListWidget;
    m_sidebar->setObjectName(QStringLiteral("sidebar"));
    m_sidebar->setSelectionMode(QAbstractItemView::SingleSelection);
    m_sidebar->setFocusPolicy(Qt::ClickFocus);
    m_sidebarEmpty = PanelParts::placeholder(QStringLiteral("Keine Claude-Code-Sitzung"), QStringLiteral("sparkles"),
                                             QStringLiteral("-"));
    m_sidebarEmptyText = m_sidebarEmpty->findChild<QLabel*>(QStringLiteral("placeholderText"));
    m_sidebarEmpty->setAttribute(Qt::WA_TransparentForMouseEvents);
    sidebarStack->addWidget(m_sidebarEmpty);
    sidebarStack->addWidget(m_sidebar);
    connect(m_sidebar, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (m_filling || !item)
            return;
        m_selection = item->data(Qt::UserRole).toString();
        rebuildDetail();
    });
    return sidebarBox;
}

QWidget* AgentPanelView::buildDetail()
{
    auto* detail = new QWidget;
    m_detailStack = new QStackedLayout(detail);
    m_detailStack->addWidget(
        PanelParts::placeholder(QStringLiteral("Wähle eine Sitzung"), QStringLiteral("sidebar.left"), QString()));
    auto* shown = new QWidget;
    auto* shownColumn = new QVBoxLayout(shown);
    shownColumn->setContentsMargins(0, 0, 0, 0);
    m_subtitle = PanelParts::label(QString(), Style::captionSecondary);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    shownColumn->addWidget(m_subtitle);
    auto* detailSplit = new QSplitter(Qt::Horizontal);
    detailSplit->setChildrenCollapsible(false);
    auto* scroll = new QScrollArea;
    scroll->setMinimumWidth(300);
    scroll->setWidgetResizable(true);
    // The list is as wide as its pane: long lines wrap, values stay in view.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* sectionsHost = new QWidget;
    m_sections = new QVBoxLayout(sectionsHost);
    scroll->setWidget(sectionsHost);
    detailSplit->addWidget(scroll);
    m_diff = new DiffView;
    detailSplit->addWidget(m_diff);
    // A wider window widens both panes, not the diff alone.
    detailSplit->setStretchFactor(0, 1);
    detailSplit->setStretchFactor(1, 1);
    detailSplit->setSizes({1, 1});
    shownColumn->addWidget(detailSplit, 1);
    m_detailStack->addWidget(shown);
    return detail;
}

QWidget* AgentPanelView::buildHistoryView()
{
    auto* history = new QWidget;
    m_historyStack = new QStackedLayout(history);
    m_historyStack->addWidget(PanelParts::placeholder(
        QStringLiteral("Noch kein Verlauf"), QStringLiteral("clock.arrow.circlepath"),
        QStringLiteral("Jede abgeschlossene Antwort von Claude Code erscheint hier, mit Dauer, Dateien und Verbrauch.")));
    auto* historyScroll = new QScrollArea;
    historyScroll->setWidgetResizable(true);
    auto* historyHost = new QWidget;
    historyHost->setObjectName(QStringLiteral("historyList"));
    m_historyRows = new QVBoxLayout(historyHost);
    historyScroll->setWidget(historyHost);
    m_historyStack->addWidget(historyScroll);
    return history;
}

void AgentPanelView::setShowHistory(bool on)
{
    m_showHistory = on;
    (on ? m_historyButton : m_sessionsButton)->setChecked(true);
    rebuild();
}

void AgentPanelView::select(const QString& id)
{
    m_selection = id;
    rebuild();
}

void AgentPanelView::chooseFile(const QString& path)
{
    m_file = path;
    rebuildDetail();
}

std::optional<AgentSession> AgentPanelView::shownSession() const
{
    if (m_selection) {
        const auto it = m_agent.sessions().constFind(*m_selection);
        if (it != m_agent.sessions().constEnd())
            return *it;
    }
    const QList<AgentSession> sorted = m_agent.sortedSessions();
    if (sorted.isEmpty())
        return std::nullopt;
    return sorted.first();
}

void AgentPanelView::rebuild()
{
    m_views->setCurrentIndex(m_showHistory ? 1 : 0);
    m_clearEnded->setVisible(!m_showHistory);
    m_clearHistory->setVisible(m_showHistory);
    m_clearHistory->setEnabled(!m_agent.history().isEmpty());
    if (m_showHistory) {
        rebuildHistory();
    } else {
        rebuildSidebar();
        rebuildDetail();
    }
}

void AgentPanelView::rebuildSidebar()
{
    m_filling = true;
    m_sidebar->clear();
    const QList<AgentSession> sorted = m_agent.sortedSessions();
    for (const AgentSession& session : sorted) {
        auto* item = new QListWidgetItem(m_sidebar);
        item->setData(Qt::UserRole, session.id);
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(6, 4, 6, 4);
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        QLabel* name = PanelParts::label(PlainText::visible(session.projectName()), Style::headline);
        name->setObjectName(QStringLiteral("project"));
        column->addWidget(name);
        QLabel* current = PanelParts::label(PlainText::visible(session.current), Style::captionSecondary);
        current->setObjectName(QStringLiteral("current"));
        column->addWidget(current);
        line->addLayout(column, 1);
        if (session.status == AgentSession::Status::needsPermission || session.status == AgentSession::Status::asking) {
            QLabel* badge = PanelParts::label(QStringLiteral("wartet"), Style::captionSecondary);
            badge->setObjectName(QStringLiteral("badge"));
            line->addWidget(badge);
        }
        item->setSizeHint(row->sizeHint());
        m_sidebar->setItemWidget(item, row);
        if (m_selection && session.id == *m_selection)
            m_sidebar->setCurrentItem(item);
    }
    m_sidebarEmpty->setVisible(sorted.isEmpty());
    if (m_sidebarEmptyText)
        m_sidebarEmptyText->setText(m_agent.hooksInstalled()
                                        ? QStringLiteral("Starte Claude Code in einem Terminal. Jede Sitzung erscheint hier.")
                                        : QStringLiteral("Verbinde Quellix in den Einstellungen mit Claude Code."));
    m_filling = false;
}

void AgentPanelView::rebuildDetail()
{
    const auto session = shownSession();
    TileCard::clear(m_sections);
    if (!session) {
        m_detailStack->setCurrentIndex(0);
        m_diff->setChange(std::nullopt);
        return;
    }
    m_detailStack->setCurrentIndex(1);
    m_subtitle->setText(PlainText::visible(session->cwd));
    m_sections->addWidget(sessionSections(*session));
    m_sections->addStretch(1);
    std::optional<FileChange> change;
    for (const FileChange& f : session->files)
        if (m_file && f.path == *m_file)
            change = f;
    if (!change && !session->files.isEmpty())
        change = session->files.last();
    m_diff->setChange(change);
}

QWidget* AgentPanelView::sessionSections(const AgentSession& s)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    addPromptSection(column, s);
    addSessionSection(column, s);
    addTerminalSection(column, s);
    addStepsSection(column, s);
    addFilesSection(column, s);
    return box;
}

void AgentPanelView::addPromptSection(QVBoxLayout* column, const AgentSession& s)
{
    if (s.prompt.isEmpty())
        return;
    column->addWidget(sectionTitle(QStringLiteral("Auftrag")));
    QLabel* prompt = PanelParts::label(PlainText::visible(s.prompt), Style::body);
    prompt->setObjectName(QStringLiteral("prompt"));
    prompt->setWordWrap(true);
    prompt->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(prompt);
}

void AgentPanelView::addSessionSection(QVBoxLayout* column, const AgentSession& s)
{
    column->addWidget(sectionTitle(QStringLiteral("Sitzung")));
    column->addWidget(valueRow(QStringLiteral("Antworten"), QString::number(s.turns)));
    if (s.lastTurn)
        column->addWidget(valueRow(QStringLiteral("Letzte Antwort dauerte"), AgentHistory::durationText(*s.lastTurn)));
    if (s.usage.total() >= 1) {
        column->addWidget(valueRow(QStringLiteral("Verbrauch"), TokenUsage::format(s.usage.total()) + QStringLiteral(" Token")));
        column->addWidget(valueRow(QStringLiteral("davon neu geschrieben"), TokenUsage::format(s.usage.input + s.usage.output)));
    }
}

void AgentPanelView::addTerminalSection(QVBoxLayout* column, const AgentSession& s)
{
    column->addWidget(sectionTitle(QStringLiteral("Terminal")));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(11);
    bool anyCommand = false;
    for (auto it = s.steps.crbegin(); it != s.steps.crend(); ++it) {
        if (it->detail.isEmpty())
            continue;
        anyCommand = true;
        QLabel* output = PanelParts::label(PlainText::visible(it->detail), Style::body);
        output->setObjectName(QStringLiteral("terminal"));
        output->setFont(mono);
        output->setWordWrap(true);
        // A path longer than the pane must not widen the list past it.
        output->setMinimumWidth(1);
        output->setTextInteractionFlags(Qt::TextSelectableByMouse);
        if (it->kind == AgentStep::Kind::failed)
            output->setPalette(tinted(output->palette(), Palette::danger()));
        column->addWidget(output);
    }
    if (!anyCommand)
        column->addWidget(PanelParts::label(QStringLiteral("Noch kein Befehl ausgeführt"), Style::secondary));
}

void AgentPanelView::addStepsSection(QVBoxLayout* column, const AgentSession& s)
{
    column->addWidget(sectionTitle(QStringLiteral("Schritte")));
    const QColor danger = Palette::danger();
    for (auto it = s.steps.crbegin(); it != s.steps.crend(); ++it) {
        auto* row = new QHBoxLayout;
        const bool failed = it->kind == AgentStep::Kind::failed;
        row->addWidget(symbolLabel(it->symbol(), failed ? Symbols::Ink::fixed(danger) : Symbols::Ink::role(QPalette::WindowText)));
        QLabel* label = PanelParts::label(PlainText::visible(it->label), Style::body);
        label->setObjectName(QStringLiteral("step"));
        label->setWordWrap(true);
        if (failed)
            label->setPalette(tinted(label->palette(), danger));
        row->addWidget(label, 1);
        row->setAlignment(label, Qt::AlignTop);
        QLabel* time = PanelParts::label(QLocale().toString(it->time.toLocalTime().time(), QStringLiteral("HH:mm:ss")),
                                         Style::captionSecondary);
        QFont digits = time->font();
        digits.setStyleHint(QFont::Monospace);
        time->setFont(digits);
        row->addWidget(time);
        column->addLayout(row);
    }
}

void AgentPanelView::addFilesSection(QVBoxLayout* column, const AgentSession& s)
{
    column->addWidget(sectionTitle(QStringLiteral("Geänderte Dateien")));
    if (s.files.isEmpty())
        column->addWidget(PanelParts::label(QStringLiteral("Noch keine Datei geändert"), Style::secondary));
    for (const FileChange& f : s.files)
        column->addWidget(fileButton(f));
}

QPushButton* AgentPanelView::fileButton(const FileChange& f)
{
    auto* button = new QPushButton;
    button->setObjectName(QStringLiteral("file"));
    button->setFlat(true);
    button->setFocusPolicy(Qt::TabFocus);
    auto* line = new QHBoxLayout(button);
    line->setContentsMargins(4, 2, 4, 2);
    line->addWidget(symbolLabel(QStringLiteral("doc.text"), Symbols::Ink::role(QPalette::WindowText)));
    QLabel* name = PanelParts::label(PlainText::visible(f.fileName()), Style::body);
    name->setObjectName(QStringLiteral("fileName"));
    line->addWidget(name, 1);
    line->addWidget(PanelParts::label(QString::number(f.edits) + QChar(0x00D7), Style::secondary));
    button->setMinimumHeight(line->sizeHint().height());
    const QString path = f.path;
    connect(button, &QPushButton::clicked, this, [this, path] { chooseFile(path); });
    button->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* reveal = new QAction(QStringLiteral("Im Dateimanager zeigen"), button);
    connect(reveal, &QAction::triggered, this, [this, path] { m_reveal(path); });
    button->addAction(reveal);
    return button;
}

void AgentPanelView::rebuildHistory()
{
    TileCard::clear(m_historyRows);
    const QList<AgentHistoryEntry>& history = m_agent.history();
    m_historyStack->setCurrentIndex(history.isEmpty() ? 0 : 1);
    for (const AgentHistoryEntry& entry : history) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("historyRow"));
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(0, 4, 0, 4);
        column->setSpacing(2);
        auto* top = new QHBoxLayout;
        top->addWidget(PanelParts::label(PlainText::visible(entry.project), Style::headline), 1);
        top->addWidget(PanelParts::label(QLocale().toString(entry.date.toLocalTime(), QStringLiteral("d. MMM, HH:mm")),
                                         Style::captionSecondary));
        column->addLayout(top);
        QLabel* prompt = PanelParts::label(PlainText::visible(entry.prompt), Style::body);
        prompt->setObjectName(QStringLiteral("historyPrompt"));
        prompt->setWordWrap(true);
        prompt->setMaximumHeight(prompt->fontMetrics().lineSpacing() * 2 + 2);
        column->addWidget(prompt);
        auto* facts = new QHBoxLayout;
        facts->setSpacing(12);
        const Symbols::Ink secondary = Symbols::Ink::role(QPalette::PlaceholderText);
        auto fact = [&](const QString& symbol, const QString& text) {
            auto* pair = new QHBoxLayout;
            pair->setSpacing(3);
            pair->addWidget(symbolLabel(symbol, secondary));
            QLabel* l = PanelParts::label(text, Style::captionSecondary);
            l->setObjectName(QStringLiteral("fact"));
            pair->addWidget(l);
            facts->addLayout(pair);
        };
        fact(QStringLiteral("clock"), AgentHistory::durationText(entry.duration));
        if (!entry.files.isEmpty())
            fact(QStringLiteral("doc.text"), CountText::of(entry.files.size(), QStringLiteral("Datei"), QStringLiteral("Dateien")));
        if (entry.tokens >= 1)
            fact(QStringLiteral("number"), TokenUsage::format(entry.tokens) + QStringLiteral(" Token"));
        facts->addStretch(1);
        column->addLayout(facts);
        m_historyRows->addWidget(row);
    }
    m_historyRows->addStretch(1);
}
