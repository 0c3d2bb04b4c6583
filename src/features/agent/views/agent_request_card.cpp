#include "features/agent/views/agent_request_card.h"

#include "ui/content_style.h"
#include "kit/plain_text.h"
#include "ui/control_action.h"
#include "ui/island_theme.h"
#include "ui/type_style.h"

#include <QAccessible>
#include <QPainter>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

using ContentStyle::Role;
using Kind = IslandPillButton::Kind;

namespace {

/// The request content on the field colour, scrolling beyond 148 points.
class ContentArea final : public QScrollArea {
public:
    ContentArea(const QString& body, QWidget* parent) : QScrollArea(parent)
    {
        auto* label = ContentStyle::text(body, TypeStyle::islandCode(), Role::primary);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setContentsMargins(8, 8, 8, 8);
        label->setObjectName(QStringLiteral("requestBody"));
        setWidget(label);
        setWidgetResizable(true);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setAccessibleName(QStringLiteral("Inhalt der Anfrage"));
        setAccessibleDescription(body); // the bounded preview, as shown
        viewport()->setAutoFillBackground(false);
        label->setAutoFillBackground(false);
        ContentStyle::scrollArea(this);
        refresh();
        ContentStyle::onPaletteChange(this, [this] { refresh(); });
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // The text's own height, up to 148 points; beyond that it scrolls.
        const int h = widget()->heightForWidth(width);
        return std::min(h > 0 ? h : widget()->sizeHint().height(), 148);
    }
    QSize sizeHint() const override { return {480, heightForWidth(480)}; }
    QSize minimumSizeHint() const override { return {60, 24}; }
    void paintEvent(QPaintEvent* event) override
    {
        {
            QPainter painter(viewport());
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(IslandTheme::shared().palette().field);
            painter.drawRoundedRect(QRectF(viewport()->rect()), 6, 6);
        }
        QScrollArea::paintEvent(event);
    }

private:
    void refresh()
    {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::transparent);
        pal.setColor(QPalette::Base, Qt::transparent);
        setPalette(pal);
        viewport()->update();
    }
};

} // namespace

// FlowChips

FlowChips::FlowChips(const AgentQuestion& question, std::function<void(const QString&)> pick, QWidget* parent)
    : QWidget(parent), m_question(question)
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // The chips lie on the card itself: no band of the window colour
    // behind them.
    scroll->setAutoFillBackground(false);
    ContentStyle::scrollArea(scroll);
    scroll->viewport()->setAutoFillBackground(false);
    auto* row = new QWidget(scroll);
    row->setAutoFillBackground(false);
    row->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    for (const QString& label : question.options) {
        auto* chip = new IslandPillButton(AgentCard::shortText(label, 80), Kind::secondary, row);
        const QString description = question.descriptions.value(label);
        chip->setToolTip(ContentStyle::plainToolTip(AgentCard::shortText(description.isEmpty() ? label : description)));
        chip->setAccessibleDescription(AgentCard::shortText(description));
        chip->setCheckable(false);
        chip->setProperty("optionLabel", label);
        ControlAction::onClick(chip, [pick, label] { pick(label); });
        layout->addWidget(chip);
        m_chips.append(chip);
    }
    layout->addStretch(1);
    scroll->setWidget(row);
    scroll->setFixedHeight(row->sizeHint().height());
    outer->addWidget(scroll);
}

void FlowChips::setSelected(const QSet<QString>& selected)
{
    for (IslandPillButton* chip : std::as_const(m_chips)) {
        const bool on = selected.contains(chip->property("optionLabel").toString());
        chip->setKind(on ? Kind::primary : Kind::secondary);
        // Exposed to assistive technology as the selected state.
        chip->setProperty("selected", on);
        QAccessible::State state;
        state.checked = true;
        QAccessibleStateChangeEvent change(chip, state);
        QAccessible::updateAccessibility(&change);
    }
}

IslandPillButton* FlowChips::chip(const QString& label) const
{
    for (IslandPillButton* c : m_chips) {
        if (c->property("optionLabel").toString() == label)
            return c;
    }
    return nullptr;
}

// AgentRequestCard

AgentRequestCard::AgentRequestCard(AgentStore::Pending pending, AgentStore& agent, QWidget* parent)
    : SurfaceFrame(IslandSurfaceTone::warm, parent),
      m_pending(std::move(pending)),
      m_agent(agent),
      m_question(m_pending.event.showsQuestion()),
      m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    setObjectName(QStringLiteral("agentRequestCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    buildHeader(column);
    if (m_question)
        buildQuestions(column);
    else
        buildPermission(column);

    m_tick = new QTimer(this);
    m_tick->setInterval(1000);
    connect(m_tick, &QTimer::timeout, this, &AgentRequestCard::refreshCountdown);

    m_arming = new QTimer(this);
    m_arming->setSingleShot(true);
    m_arming->setInterval(AgentCard::armingDelayMs);
    connect(m_arming, &QTimer::timeout, this, &AgentRequestCard::arm);

    connect(&m_agent, &AgentStore::pendingChanged, this, &AgentRequestCard::refreshHeader);
    connect(&m_agent, &AgentStore::sessionsChanged, this, &AgentRequestCard::refreshHeader);
    refreshHeader();
    refreshCountdown();
}

void AgentRequestCard::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
    refreshCountdown();
}

void AgentRequestCard::buildHeader(QVBoxLayout* column)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(ContentStyle::symbol(AgentCard::headerSymbol(m_question), 14, Role::warm, this));
    row->addWidget(ContentStyle::text(AgentCard::headerTitle(m_question), TypeStyle::islandTitle(), Role::primary, this));
    m_project = ContentStyle::text({}, TypeStyle::islandCaption(), Role::secondary, this);
    m_project->setObjectName(QStringLiteral("projectName"));
    row->addWidget(m_project);
    row->addStretch(1);
    m_badge = ContentStyle::text({}, TypeStyle::islandLabel(), Role::secondary, this);
    m_badge->setObjectName(QStringLiteral("waitingBadge"));
    m_badge->setContentsMargins(8, 2, 8, 2);
    m_badge->setAutoFillBackground(false);
    row->addWidget(m_badge);
    m_countdown = ContentStyle::text({}, TypeStyle::islandCaption(), Role::tertiary, this);
    m_countdown->setObjectName(QStringLiteral("countdown"));
    m_countdown->setToolTip(QString::fromUtf8(AgentCard::countdownHelp));
    row->addWidget(m_countdown);
    column->addLayout(row);
}

void AgentRequestCard::buildPermission(QVBoxLayout* column)
{
    const HookEvent& event = m_pending.event;
    const PermissionDetail detail(event.toolName.value_or(QString()), event.toolInput);

    auto* title = ContentStyle::text(AgentCard::shortText(detail.title, 200),
                                     ContentStyle::weighted(TypeStyle::islandBody(), QFont::Medium), Role::primary, this);
    title->setObjectName(QStringLiteral("requestTitle"));
    title->setWordWrap(true);
    column->addWidget(title);
    column->addWidget(new ContentArea(AgentCard::bodyText(detail.body), this));

    if (const auto note = AgentCard::noteLine(detail.note)) {
        auto* label = ContentStyle::elided(*note, TypeStyle::islandCaption(), Role::secondary, 3, this);
        label->setObjectName(QStringLiteral("requestNote"));
        column->addWidget(label);
    }
    if (const auto warning = AgentCard::warningLine(detail.warnings)) {
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        row->addWidget(ContentStyle::symbol(QStringLiteral("exclamationmark.triangle.fill"), 11, Role::warm, this));
        auto* label = ContentStyle::text(*warning, ContentStyle::weighted(TypeStyle::islandCaption(), QFont::DemiBold),
                                         Role::warm, this);
        label->setObjectName(QStringLiteral("requestWarnings"));
        label->setWordWrap(true);
        row->addWidget(label, 1);
        column->addLayout(row);
    }
    if (const auto always = AgentCard::alwaysLine(event.offersAlways(), PermissionDetail::alwaysRules(event.permissionSuggestions))) {
        auto* label = ContentStyle::elided(*always, TypeStyle::islandCaption(), Role::secondary, 3, this);
        label->setObjectName(QStringLiteral("alwaysRules"));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(label);
    }

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    addButton(buttons, QStringLiteral("Ablehnen"), Kind::danger, [this] { send(HookReply::Action::deny); });
    addButton(buttons, QStringLiteral("Im Terminal"), Kind::secondary, [this] { sendToTerminal(); });
    buttons->addStretch(1);
    if (event.offersAlways())
        addButton(buttons, QStringLiteral("Immer erlauben"), Kind::warm, [this] { send(HookReply::Action::always); });
    auto* allow = addButton(buttons, QStringLiteral("Erlauben"), Kind::primary, [this] { send(HookReply::Action::allow); });
    allow->setToolTip(QStringLiteral("Erlauben (Strg+Eingabe)"));
    column->addLayout(buttons);

    auto shortcut = [this](const QKeySequence& keys, HookReply::Action action) {
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WindowShortcut);
        s->setEnabled(false);
        connect(s, &QShortcut::activated, this, [this, action] { send(action); });
        m_shortcuts.append(s);
    };
    shortcut(QKeySequence(Qt::Key_Escape), HookReply::Action::deny);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), HookReply::Action::allow);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), HookReply::Action::allow);
}

void AgentRequestCard::buildQuestions(QVBoxLayout* column)
{
    m_questions = AgentQuestion::parse(m_pending.event.toolInput);
    auto* view = new QVBoxLayout;
    view->setSpacing(12);
    for (const AgentQuestion& q : std::as_const(m_questions)) {
        if (m_chips.contains(q.question))
            continue; // same text, same choices: one block is enough
        auto* block = new QVBoxLayout;
        block->setSpacing(4);
        auto* text = ContentStyle::text(AgentCard::shortText(q.question),
                                        ContentStyle::weighted(TypeStyle::islandBody(), QFont::Medium), Role::primary, this);
        text->setWordWrap(true);
        block->addWidget(text);
        if (q.multiSelect)
            block->addWidget(ContentStyle::text(QStringLiteral("Mehrere möglich"), TypeStyle::islandCaption(), Role::tertiary, this));
        auto* chips = new FlowChips(q, [this, q](const QString& label) { pick(q, label); }, this);
        block->addWidget(chips);
        m_chips.insert(q.question, chips);
        view->addLayout(block);
    }

    auto* buttons = new QHBoxLayout;
    if (AgentCard::questionOffer(m_questions) == AgentCard::QuestionOffer::terminalOnly) {
        // Nothing here can be answered: an empty answer would tell the agent
        // the user chose nothing. The agent asks it in its terminal instead.
        auto* note = ContentStyle::text(QStringLiteral("Diese Frage kann hier nicht angezeigt werden."),
                                        TypeStyle::islandCaption(), Role::secondary, this);
        note->setObjectName(QStringLiteral("unreadableQuestion"));
        view->addWidget(note);
        buttons->addStretch(1);
        addButton(buttons, QStringLiteral("Im Terminal antworten"), Kind::primary, [this] { sendToTerminal(); });
    } else {
        addButton(buttons, QStringLiteral("Im Terminal antworten"), Kind::secondary, [this] { sendToTerminal(); });
        buttons->addStretch(1);
        m_answer = addButton(buttons, QStringLiteral("Antworten"), Kind::secondary, [this] {
            if (AgentCard::allAnswered(m_questions, m_choices))
                send(HookReply::Action::answer, AgentCard::answers(m_questions, m_choices));
        });
        refreshAnswerButton();
    }
    column->addLayout(view);
    column->addLayout(buttons);
}

IslandPillButton* AgentRequestCard::addButton(QHBoxLayout* row, const QString& title, Kind kind,
                                              const std::function<void()>& action)
{
    auto* b = new IslandPillButton(title, kind, this);
    b->setFocusPolicy(Qt::NoFocus);
    ControlAction::onClick(b, action);
    row->addWidget(b);
    m_buttons.append(b);
    return b;
}

IslandPillButton* AgentRequestCard::button(const QString& title) const
{
    for (IslandPillButton* b : m_buttons) {
        if (b->title() == title)
            return b;
    }
    return nullptr;
}

FlowChips* AgentRequestCard::chips(const QString& question) const
{
    return m_chips.value(question);
}

bool AgentRequestCard::takeTheOneReply()
{
    // One press, one reply: the card may stay on screen for a moment while
    // the root view swaps it out.
    if (m_done)
        return false;
    m_done = true;
    for (IslandPillButton* b : std::as_const(m_buttons))
        b->setEnabled(false);
    for (QShortcut* s : std::as_const(m_shortcuts))
        s->setEnabled(false);
    return true;
}

void AgentRequestCard::send(HookReply::Action action, const std::optional<QMap<QString, QString>>& answers)
{
    if (!takeTheOneReply())
        return;
    const AgentStore::Pending pending = m_pending;
    m_agent.answer(pending, action, answers);
}

void AgentRequestCard::sendToTerminal()
{
    if (!takeTheOneReply())
        return;
    const AgentStore::Pending pending = m_pending;
    m_agent.answerInTerminal(pending);
}

void AgentRequestCard::pick(const AgentQuestion& question, const QString& label)
{
    if (m_done)
        return;
    m_choices = AgentCard::pick(m_choices, question, label);
    if (FlowChips* chips = m_chips.value(question.question))
        chips->setSelected(m_choices.value(question.question));
    refreshAnswerButton();
}

void AgentRequestCard::refreshAnswerButton()
{
    if (!m_answer)
        return;
    const bool answered = AgentCard::allAnswered(m_questions, m_choices);
    m_answer->setKind(answered ? Kind::primary : Kind::secondary);
    m_answer->setEnabled(answered && !m_done);
    m_answer->setToolTip(AgentCard::answerHelp(answered));
}

void AgentRequestCard::refreshHeader()
{
    const auto session = m_agent.sessions().constFind(m_pending.event.sessionID);
    m_project->setText(session != m_agent.sessions().constEnd() ? PlainText::visible(session->projectName()) : QString());
    const qsizetype waiting = m_agent.pending().size();
    const auto badge = AgentCard::badgeText(waiting);
    m_badge->setVisible(badge.has_value());
    m_badge->setText(badge.value_or(QString()));
    m_badge->setAccessibleName(AgentCard::badgeAccessibility(waiting));
    const QColor field = IslandTheme::shared().palette().field;
    m_badge->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; }").arg(field.name(QColor::HexArgb)));
}

void AgentRequestCard::refreshCountdown()
{
    m_countdown->setText(AgentCard::countdown(m_clock(), m_pending.expires));
}

void AgentRequestCard::showEvent(QShowEvent* event)
{
    SurfaceFrame::showEvent(event);
    refreshCountdown();
    m_tick->start();
    if (!m_armed && !m_done && !m_shortcuts.isEmpty())
        m_arming->start();
}

void AgentRequestCard::hideEvent(QHideEvent* event)
{
    SurfaceFrame::hideEvent(event);
    m_tick->stop();
    // Visible means visible for the whole delay: a card hidden before it is
    // armed starts counting again when it comes back.
    m_arming->stop();
}

void AgentRequestCard::arm()
{
    if (m_done)
        return;
    m_armed = true;
    for (QShortcut* s : std::as_const(m_shortcuts))
        s->setEnabled(true);
}
