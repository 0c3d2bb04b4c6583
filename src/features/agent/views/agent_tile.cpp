#include "features/agent/views/agent_tile.h"

#include "features/agent/agent_store.h"
#include "features/island/tiles/tile_buttons.h"
#include "features/island/tiles/tile_card.h"
#include "kit/count_text.h"
#include "ui/content_style.h"
#include "kit/plain_text.h"
#include "ui/card_header.h"
#include "ui/control_action.h"
#include "ui/island_pill_button.h"
#include "ui/type_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

using Role = ContentStyle::Role;

/// A page of the stack with a column inside.
QVBoxLayout* page(QWidget* widget, int spacing)
{
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

/// One line of small type behind a symbol.
QWidget* symbolLine(const QString& symbol, const QString& text, Role role, QLabel** label = nullptr)
{
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(ContentStyle::symbol(symbol, 11, role));
    QLabel* words = ContentStyle::elided(text, TypeStyle::islandCaption(), role, 1);
    row->addWidget(words, 1);
    if (label)
        *label = words;
    return line;
}

} // namespace

AgentTile::AgentTile(AgentStore& agent, std::function<void()> openPanel, QWidget* parent)
    : QWidget(parent), m_agent(agent), m_openPanel(std::move(openPanel))
{
    setObjectName(QStringLiteral("agentTile"));
    QVBoxLayout* column = TileCard::make(this, width, 4);
    QWidget* content = column->parentWidget();
    auto* header = new QHBoxLayout;
    header->addWidget(new CardHeader(QStringLiteral("Claude Code"), QStringLiteral("sparkles"), content));
    header->addStretch(1);
    auto* panel = new TileTextButton(QStringLiteral("Panel"), QString(), TileTextButton::Look::link, content);
    panel->setObjectName(QStringLiteral("openPanel"));
    ControlAction::onClick(panel, [this] { m_openPanel(); });
    header->addWidget(panel);
    column->addLayout(header);
    m_pages = new QStackedLayout;
    column->addLayout(m_pages, 1);

    m_connect = new QWidget(content);
    QVBoxLayout* connectColumn = page(m_connect, 4);
    connectColumn->addStretch(1);
    QLabel* offer = ContentStyle::text(QStringLiteral("Noch nicht mit Claude Code verbunden."), TypeStyle::islandBody(),
                                       Role::secondary);
    offer->setWordWrap(true);
    offer->setObjectName(QStringLiteral("offer"));
    connectColumn->addWidget(offer);
    m_offer = offer;
    // Where the user pressed «Verbinden», what kept it from working.
    m_failure = ContentStyle::text(QString(), TypeStyle::islandCaption(), Role::warm);
    m_failure->setObjectName(QStringLiteral("connectFailure"));
    m_failure->setWordWrap(true);
    m_failure->hide();
    connectColumn->addWidget(m_failure);
    auto* install = new IslandPillButton(QStringLiteral("Verbinden"), IslandPillButton::Kind::primary, m_connect);
    install->setObjectName(QStringLiteral("connect"));
    ControlAction::onClick(install, [this] { m_agent.installHooks(); });
    connectColumn->addWidget(install, 0, Qt::AlignLeft);
    m_pages->addWidget(m_connect);

    m_waiting = new QWidget(content);
    QVBoxLayout* waitingColumn = page(m_waiting, 4);
    waitingColumn->addStretch(1);
    QLabel* hint = ContentStyle::text(QStringLiteral("Starte Claude Code in einem Terminal. Hier erscheint, was es tut."),
                                      TypeStyle::islandBody(), Role::secondary);
    hint->setObjectName(QStringLiteral("hint"));
    hint->setWordWrap(true);
    waitingColumn->addWidget(hint);
    m_pages->addWidget(m_waiting);

    m_session = new QWidget(content);
    QVBoxLayout* sessionColumn = page(m_session, 4);
    m_project = ContentStyle::elided(QString(), TypeStyle::islandTitle(), Role::primary, 1);
    m_project->setObjectName(QStringLiteral("project"));
    sessionColumn->addWidget(m_project);
    m_current = ContentStyle::elided(QString(), TypeStyle::islandBody(), Role::secondary, 2);
    m_current->setObjectName(QStringLiteral("current"));
    sessionColumn->addWidget(m_current);
    m_steps = new QVBoxLayout;
    m_steps->setContentsMargins(0, 0, 0, 0);
    m_steps->setSpacing(4);
    sessionColumn->addLayout(m_steps);
    m_filesRow = symbolLine(QStringLiteral("paperclip"), QString(), Role::accentText, &m_files);
    m_files->setObjectName(QStringLiteral("queuedFiles"));
    sessionColumn->addWidget(m_filesRow);
    sessionColumn->addStretch(1);
    m_pages->addWidget(m_session);

    connect(&m_agent, &AgentStore::sessionsChanged, this, &AgentTile::refresh);
    connect(&m_agent, &AgentStore::hooksInstalledChanged, this, &AgentTile::refresh);
    connect(&m_agent, &AgentStore::lastErrorChanged, this, &AgentTile::refresh);
    connect(&m_agent, &AgentStore::filesForClaudeChanged, this, &AgentTile::refresh);
    ContentStyle::onPaletteChange(this, [this] { refresh(); });
    refresh();
}

void AgentTile::refresh()
{
    // A session that arrives shows even while the settings file holds no
    // hooks of ours: they may be set up elsewhere.
    const std::optional<AgentSession> session = m_agent.headline();
    if (!session && !m_agent.hooksInstalled()) {
        const QString failure = m_agent.lastErrorText();
        m_failure->setText(failure);
        m_failure->setVisible(!failure.isEmpty());
        m_offer->setVisible(failure.isEmpty());
        m_pages->setCurrentWidget(m_connect);
        return;
    }
    if (!session) {
        m_pages->setCurrentWidget(m_waiting);
        return;
    }
    ContentStyle::setElidedText(m_project, PlainText::visible(session->projectName()));
    ContentStyle::setElidedText(m_current, PlainText::visible(session->current));
    const qsizetype queued = m_agent.filesForClaude().size();
    TileCard::clear(m_steps);
    // Newest first: two steps, or one beside the queued files.
    const qsizetype shown = std::min<qsizetype>(queued > 0 ? 1 : 2, session->steps.size());
    for (qsizetype i = 0; i < shown; ++i) {
        const AgentStep& step = session->steps.at(session->steps.size() - 1 - i);
        QWidget* line = symbolLine(step.symbol(), PlainText::visible(step.label), Role::tertiary);
        line->setObjectName(QStringLiteral("step"));
        m_steps->addWidget(line);
    }
    m_filesRow->setVisible(queued > 0);
    if (queued > 0)
        ContentStyle::setElidedText(m_files, CountText::of(queued, QStringLiteral("Datei"), QStringLiteral("Dateien")) + QStringLiteral(" für die nächste Nachricht"));
    m_pages->setCurrentWidget(m_session);
}
