#include "features/agent/views/claude_page.h"

#include "features/agent/rules/agent_card_rules.h"
#include "features/agent/views/agent_pulse.h"
#include "ui/content_style.h"
#include "kit/plain_text.h"
#include "ui/card_header.h"
#include "ui/island_card.h"
#include "ui/island_pill_button.h"
#include "ui/control_action.h"
#include "ui/type_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using ContentStyle::Role;

namespace {

QWidget* cardContent(QVBoxLayout** column, int spacing)
{
    auto* content = new QWidget;
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding); // fills its card
    *column = new QVBoxLayout(content);
    (*column)->setContentsMargins(0, 0, 0, 0);
    (*column)->setSpacing(spacing);
    return content;
}

/// A symbol and a short text, as the footer's counts are shown.
QWidget* countLabel(const QString& symbol, const QString& text, const QString& help)
{
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    row->addWidget(ContentStyle::symbol(symbol, 10, Role::secondary, w));
    row->addWidget(ContentStyle::text(text, TypeStyle::islandLabel(), Role::secondary, w));
    w->setToolTip(help);
    return w;
}

} // namespace

ClaudePage::ClaudePage(AgentStore& agent, std::function<void()> openPanel, QWidget* parent)
    : QWidget(parent), m_agent(agent), m_openPanel(std::move(openPanel))
{
    setObjectName(QStringLiteral("claudePage"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(8);
    m_row->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    connect(&agent, &AgentStore::hooksInstalledChanged, this, &ClaudePage::rebuild);
    connect(&agent, &AgentStore::sessionsChanged, this, &ClaudePage::rebuild);
    connect(&agent, &AgentStore::historyChanged, this, &ClaudePage::rebuild);
    connect(&agent, &AgentStore::lastErrorChanged, this, &ClaudePage::rebuild);
    rebuild();
}

void ClaudePage::rebuild()
{
    while (QLayoutItem* item = m_row->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // Sessions that arrive show, whatever the settings file says: the hooks
    // may be set up elsewhere (a project's own settings, another file).
    const QList<AgentSession> sessions = m_agent.sortedSessions();
    if (sessions.isEmpty()) {
        m_row->addWidget(m_agent.hooksInstalled() ? noSession() : notConnected());
        return;
    }
    const qsizetype shown = std::min<qsizetype>(sessions.size(), AgentPage::maxCards);
    for (qsizetype i = 0; i < shown; ++i)
        m_row->addWidget(session(sessions.at(i), i == shown - 1 ? AgentPage::more(sessions.size()) : 0, sessions.size()));
}

QWidget* ClaudePage::notConnected()
{
    auto* card = new IslandCard(632, 108);
    card->setObjectName(QStringLiteral("connectCard"));
    QVBoxLayout* column;
    QWidget* content = cardContent(&column, 8);
    column->addWidget(new CardHeader(QStringLiteral("Claude Code"), QStringLiteral("sparkles"), content));
    column->addWidget(ContentStyle::text(QStringLiteral("Noch nicht mit Claude Code verbunden."), TypeStyle::islandBody(),
                                         Role::secondary, content));
    auto* connectButton = new IslandPillButton(QStringLiteral("Verbinden"), IslandPillButton::Kind::primary, content);
    ControlAction::onClick(connectButton, [this] { m_agent.installHooks(); });
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(connectButton);
    if (!m_agent.lastErrorText().isEmpty()) {
        auto* error = ContentStyle::text(m_agent.lastErrorText(), TypeStyle::islandCaption(), Role::warm, content);
        error->setObjectName(QStringLiteral("connectError"));
        error->setWordWrap(true);
        buttonRow->addWidget(error, 1);
    } else {
        buttonRow->addStretch(1);
    }
    column->addLayout(buttonRow);
    column->addStretch(1);
    card->setContent(content);
    return card;
}

QWidget* ClaudePage::noSession()
{
    auto* card = new IslandCard(632, 108);
    card->setObjectName(QStringLiteral("idleCard"));
    QVBoxLayout* column;
    QWidget* content = cardContent(&column, 8);
    column->addWidget(new CardHeader(QStringLiteral("Claude Code"), QStringLiteral("sparkles"), content));
    auto* hint = ContentStyle::text(QStringLiteral("Keine Sitzung offen. Starte Claude Code in einem Terminal, es erscheint hier."),
                                    TypeStyle::islandBody(), Role::secondary, content);
    hint->setWordWrap(true);
    column->addWidget(hint);
    auto* summary = ContentStyle::text(AgentPage::summary(m_agent.history(), today()), TypeStyle::islandCaption(),
                                       Role::tertiary, content);
    summary->setObjectName(QStringLiteral("summary"));
    column->addWidget(summary);
    column->addStretch(1);
    card->setContent(content);
    return card;
}

QWidget* ClaudePage::session(const AgentSession& s, qsizetype more, qsizetype count)
{
    auto* card = new IslandCard(static_cast<int>(AgentPage::cardWidth(count)), 172);
    card->setObjectName(QStringLiteral("session:") + s.id);
    QVBoxLayout* column;
    QWidget* content = cardContent(&column, 4);

    auto* header = new QHBoxLayout;
    header->addWidget(new AgentPulse(s.status, content));
    auto* project = ContentStyle::elided(PlainText::visible(s.projectName()), TypeStyle::islandTitle(), Role::primary, 1, content);
    project->setObjectName(QStringLiteral("project"));
    header->addWidget(project, 1);
    auto* word = ContentStyle::text(AgentPage::statusWord(s.status), TypeStyle::islandLabel(),
                                    AgentPage::statusWarm(s.status) ? Role::warm : Role::tertiary, content);
    word->setObjectName(QStringLiteral("status"));
    header->addWidget(word);
    column->addLayout(header);

    if (!s.prompt.isEmpty()) {
        auto* prompt = ContentStyle::elided(PlainText::visible(s.prompt), TypeStyle::islandCaption(), Role::secondary, 2, content);
        prompt->setObjectName(QStringLiteral("prompt"));
        column->addWidget(prompt);
    }
    auto* current = ContentStyle::elided(PlainText::visible(s.current),
                                         ContentStyle::weighted(TypeStyle::islandBody(), QFont::Medium), Role::primary, 1, content);
    current->setObjectName(QStringLiteral("current"));
    column->addWidget(current);
    for (const AgentStep& step : AgentPage::lastSteps(s.steps)) {
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        row->addWidget(ContentStyle::symbol(step.symbol(), 10, Role::tertiary, content));
        auto* label = ContentStyle::elided(PlainText::visible(step.label), TypeStyle::islandCaption(), Role::tertiary, 1, content);
        label->setObjectName(QStringLiteral("step"));
        row->addWidget(label, 1);
        column->addLayout(row);
    }
    column->addStretch(1);

    auto* footer = new QHBoxLayout;
    if (!s.files.isEmpty())
        footer->addWidget(countLabel(QStringLiteral("doc.text"), QString::number(s.files.size()), QStringLiteral("Geänderte Dateien")));
    if (s.usage.total() > 0)
        footer->addWidget(countLabel(QStringLiteral("number"), TokenUsage::format(s.usage.total()), QStringLiteral("Token")));
    footer->addStretch(1);
    auto* link = new QPushButton(AgentPage::linkTitle(more), content);
    link->setObjectName(QStringLiteral("panelLink"));
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setFont(TypeStyle::islandLabel());
    link->setToolTip(AgentPage::linkHelp(more));
    link->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; padding: 0; }")
                            .arg(ContentStyle::color(Role::accentText).name(QColor::HexArgb)));
    ControlAction::onClick(link, m_openPanel);
    footer->addWidget(link);
    column->addLayout(footer);
    card->setContent(content);
    return card;
}
