#include "features/assistant/views/assistant_card.h"

#include "features/assistant/assistant.h"
#include "features/assistant/spoken_question.h"
#include "features/assistant/views/answer_label.h"
#include "features/voice/voice_controller.h"
#include "ui/content_style.h"
#include "kit/plain_text.h"
#include "ui/control_action.h"
#include "ui/island_icon_button.h"
#include "ui/island_theme.h"
#include "ui/type_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using ContentStyle::Role;

namespace {

const char* const hint = "Tipp auf das Mikrofon und sprich, oder schreib. Zum Beispiel: «Erinnere mich in 20 Minuten an den "
                         "Anruf», «Was steht heute an?», «Starte einen Timer für 10 Minuten».";

void styleInput(QLineEdit* input)
{
    const IslandPalette p = IslandTheme::shared().palette();
    input->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: none; border-radius: 8px;"
                                        " padding: 8px 12px; selection-background-color: %3; }")
                             .arg(p.field.name(QColor::HexArgb), p.primaryText.name(QColor::HexArgb),
                                  p.accent.name(QColor::HexArgb)));
}

} // namespace

AssistantCard::AssistantCard(Assistant& assistant, SpokenQuestion* voice, VoiceController* chords, QWidget* parent)
    : SurfaceFrame(IslandSurfaceTone::plain, parent), m_assistant(assistant), m_voice(voice), m_chords(chords)
{
    setObjectName(QStringLiteral("assistantCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    column->addLayout(buildHeader());
    column->addWidget(buildTurnList());
    column->addWidget(buildStatusLine());
    column->addLayout(buildInputRow());

    m_fit = new QTimer(this);
    m_fit->setSingleShot(true);
    m_fit->setInterval(40);
    connect(m_fit, &QTimer::timeout, this, &AssistantCard::fit);
    followAssistant();
    m_send->setEnabled(!m_assistant.busy());
    rebuild();
    updateMicrophone();
}

QHBoxLayout* AssistantCard::buildHeader()
{
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(ContentStyle::symbol(QStringLiteral("bubble.left.and.text.bubble.right.fill"), 16, Role::accentText, this));
    header->addWidget(ContentStyle::text(QStringLiteral("Assistent"), TypeStyle::islandTitle(), Role::primary, this));
    header->addWidget(ContentStyle::text(QStringLiteral("Lokales Sprachmodell · auf diesem Computer"),
                                         TypeStyle::islandCaption(), Role::tertiary, this));
    header->addStretch(1);
    auto button = [this, header](const char* symbol, const char* label, std::function<void()> action) {
        auto* b = new IslandIconButton(QString::fromLatin1(symbol), QString::fromUtf8(label), 24, false, this);
        b->setObjectName(QString::fromLatin1(symbol));
        ControlAction::onClick(b, std::move(action));
        header->addWidget(b);
    };
    button("speaker.slash", "Vorlesen stoppen", [this] { m_assistant.stopSpeaking(); });
    button("doc.on.doc", "Antwort kopieren", [this] { m_assistant.copyLastAnswer(); });
    button("plus.bubble", "Neues Gespräch", [this] { m_assistant.newConversation(); });
    button("xmark", "Schliessen", [this] {
        m_assistant.stopSpeaking();
        m_assistant.setVisible(false);
    });
    return header;
}

QScrollArea* AssistantCard::buildTurnList()
{
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("assistantTurns"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ContentStyle::scrollArea(m_scroll);
    m_list = new QWidget;
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(12);
    m_rows->setAlignment(Qt::AlignTop);
    m_scroll->setWidget(m_list);
    return m_scroll;
}

QWidget* AssistantCard::buildStatusLine()
{
    // What the microphone hears, or the spoken conversation's line.
    m_status = new QWidget(this);
    auto* status = new QHBoxLayout(m_status);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(8);
    m_statusSymbol = ContentStyle::symbol(QStringLiteral("bubble.left.and.bubble.right"), 14, Role::accentText, m_status);
    status->addWidget(m_statusSymbol);
    // Two lines at most, ended with "…" (whole in its tooltip) rather than
    // cut through the letters of a third.
    m_statusText = ContentStyle::elided(QStringLiteral("Gespräch läuft. Sag «Danke», um es zu beenden."),
                                        TypeStyle::islandCaption(), Role::secondary, 2, m_status);
    m_statusText->setObjectName(QStringLiteral("assistantStatus"));
    status->addWidget(m_statusText, 1);
    auto* end = new IslandIconButton(QStringLiteral("stop.fill"), QStringLiteral("Beenden"), 24, false, m_status);
    end->setObjectName(QStringLiteral("endConversation"));
    ControlAction::onClick(end, [this] {
        m_assistant.setConversationActive(false);
        m_assistant.stopSpeaking();
    });
    status->addWidget(end);
    m_end = end;
    return m_status;
}

QHBoxLayout* AssistantCard::buildInputRow()
{
    auto* input = new QHBoxLayout;
    input->setSpacing(8);
    m_input = new QLineEdit(this);
    m_input->setObjectName(QStringLiteral("assistantInput"));
    m_input->setPlaceholderText(QStringLiteral("Frag etwas oder sag, was ich tun soll"));
    m_input->setAccessibleName(m_input->placeholderText());
    m_input->setFrame(false);
    m_input->setFont(TypeStyle::islandBody());
    styleInput(m_input);
    connect(m_input, &QLineEdit::returnPressed, this, &AssistantCard::send);
    input->addWidget(m_input, 1);
    if (m_voice)
        input->addWidget(buildMicrophone());
    followTakes();
    m_send = new IslandIconButton(QStringLiteral("arrow.up"), QStringLiteral("Senden"), 28, true, this);
    m_send->setObjectName(QStringLiteral("assistantSend"));
    ControlAction::onClick(m_send, [this] { send(); });
    input->addWidget(m_send);
    return input;
}

IslandIconButton* AssistantCard::buildMicrophone()
{
    m_mic = new IslandIconButton(QStringLiteral("mic.fill"), QStringLiteral("Sprechen"), 28, false, this);
    m_mic->setObjectName(QStringLiteral("assistantMicrophone"));
    ControlAction::onClick(m_mic, [this] {
        // A chord's take ends here as if the chord were let go.
        if (m_chords && m_chords->listening())
            m_chords->finish(true);
        else
            m_voice->toggleTalk();
    });
    return m_mic;
}

void AssistantCard::followTakes()
{
    if (m_voice) {
        connect(m_voice, &SpokenQuestion::listeningChanged, this, &AssistantCard::updateMicrophone);
        connect(m_voice, &SpokenQuestion::availableChanged, this, &AssistantCard::updateMicrophone);
        connect(m_voice, &SpokenQuestion::partialChanged, this, &AssistantCard::updateStatus);
        // A take that ends without a question says why, for a moment.
        m_problemTimer = new QTimer(this);
        m_problemTimer->setSingleShot(true);
        m_problemTimer->setInterval(4000);
        connect(m_problemTimer, &QTimer::timeout, this, [this] {
            m_voiceProblem.clear();
            updateStatus();
        });
        connect(m_voice, &SpokenQuestion::failed, this, [this](const QString& reason) {
            m_voiceProblem = reason;
            m_problemTimer->start();
            updateStatus();
        });
    }
    if (m_chords) {
        connect(m_chords, &VoiceController::listeningChanged, this, &AssistantCard::updateMicrophone);
        connect(m_chords, &VoiceController::partialChanged, this, &AssistantCard::updateStatus);
    }
}

void AssistantCard::followAssistant()
{
    connect(&m_assistant, &Assistant::turnsChanged, this, &AssistantCard::rebuild);
    connect(&m_assistant, &Assistant::busyChanged, this,
            [this] { m_send->setEnabled(!m_assistant.busy()); });
    connect(&m_assistant, &Assistant::conversationActiveChanged, this, &AssistantCard::updateStatus);
    connect(&m_assistant.model(), &LanguageModel::stateChanged, this, [this] {
        if (m_assistant.turns().isEmpty())
            rebuild();
    });
    ContentStyle::onPaletteChange(this, [this] {
        styleInput(m_input);
        m_shownIds.clear(); // redraw every block in the new colours
        rebuild();
    });
}

QString AssistantCard::hintText() const
{
    return m_hint ? m_hint->text() : QString();
}

QList<QLabel*> AssistantCard::answerLabels() const
{
    QList<QLabel*> labels;
    for (QWidget* block : m_blocks) {
        if (auto* label = block->findChild<QLabel*>(QStringLiteral("answer")))
            labels.append(label);
    }
    return labels;
}

void AssistantCard::showEvent(QShowEvent* event)
{
    SurfaceFrame::showEvent(event);
    if (m_assistant.turns().isEmpty())
        m_input->setFocus(Qt::OtherFocusReason);
}

void AssistantCard::send()
{
    const QString text = m_input->text();
    m_input->clear();
    m_assistant.ask(text, false);
}

void AssistantCard::rebuild()
{
    const QList<Assistant::Turn>& turns = m_assistant.turns();
    QList<QUuid> ids;
    for (const Assistant::Turn& t : turns)
        ids.append(t.id);
    if (ids == m_shownIds && !turns.isEmpty()) {
        updateLast();
        return;
    }
    for (QWidget* block : m_blocks)
        block->deleteLater();
    m_blocks.clear();
    delete m_hint;
    m_hint = nullptr;
    m_shownIds = ids;
    if (turns.isEmpty()) {
        const AssistantState state = m_assistant.modelState();
        m_hint = ContentStyle::text(state.isAvailable() ? QString::fromUtf8(hint) : state.reason, TypeStyle::islandBody(),
                                    Role::secondary, m_list);
        m_hint->setObjectName(QStringLiteral("assistantHint"));
        m_hint->setWordWrap(true);
        m_rows->addWidget(m_hint);
        m_lastAnswer.clear();
        m_scroll->setFixedHeight(qMin(maxListHeight, m_hint->heightForWidth(qMax(200, m_scroll->width())) + 4));
        return;
    }
    for (const Assistant::Turn& t : turns) {
        auto* block = new QWidget(m_list);
        auto* rows = new QVBoxLayout(block);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(4);
        auto* question = ContentStyle::text(PlainText::visible(t.question),
                                            ContentStyle::weighted(TypeStyle::islandBody(), QFont::DemiBold),
                                            Role::accentText, block);
        question->setObjectName(QStringLiteral("question"));
        question->setWordWrap(true);
        rows->addWidget(question);
        auto* answer = new AnswerLabel(block);
        answer->setFont(TypeStyle::islandBody());
        answer->setObjectName(QStringLiteral("answer"));
        rows->addWidget(answer);
        auto* progress = new QProgressBar(block);
        progress->setObjectName(QStringLiteral("answerProgress"));
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedSize(48, 4);
        rows->addWidget(progress);
        m_rows->addWidget(block);
        m_blocks.append(block);
        const bool started = !t.answer.isEmpty() || t.done;
        answer->setText(PlainText::visible(t.answer));
        selectable(answer, t.done);
        ContentStyle::tint(answer, t.failed ? Role::warm : Role::primary);
        answer->setVisible(started);
        progress->setVisible(!started);
    }
    m_lastAnswer.clear();
    m_lastDone = !turns.constLast().done;
    updateLast();
}

void AssistantCard::selectable(QLabel* answer, bool done)
{
    // A selectable label keeps its text in a rich text document and builds
    // it anew on every change: far too slow for an answer that grows word by
    // word. The answer can be selected once it is complete.
    answer->setTextInteractionFlags(done ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
    answer->updateGeometry();
}

void AssistantCard::updateLast()
{
    const QList<Assistant::Turn>& turns = m_assistant.turns();
    if (turns.isEmpty() || m_blocks.isEmpty())
        return;
    const Assistant::Turn& t = turns.constLast();
    if (t.answer == m_lastAnswer && t.done == m_lastDone && t.failed == m_lastFailed)
        return;
    QWidget* block = m_blocks.constLast();
    auto* answer = block->findChild<QLabel*>(QStringLiteral("answer"));
    auto* progress = block->findChild<QProgressBar*>(QStringLiteral("answerProgress"));
    const bool started = !t.answer.isEmpty() || t.done;
    if (t.answer != m_lastAnswer)
        answer->setText(PlainText::visible(t.answer));
    if (t.done != m_lastDone)
        selectable(answer, t.done);
    if (t.failed != m_lastFailed)
        ContentStyle::tint(answer, t.failed ? Role::warm : Role::primary);
    answer->setVisible(started);
    progress->setVisible(!started);
    m_lastAnswer = t.answer;
    m_lastDone = t.done;
    m_lastFailed = t.failed;
    // Measuring the list lays out every line again: once per frame is
    // enough while the answer streams.
    if (!m_fit->isActive())
        m_fit->start();
}

void AssistantCard::fit()
{
    m_list->adjustSize();
    const int wanted = m_list->layout()->heightForWidth(qMax(200, m_scroll->viewport()->width()));
    m_scroll->setFixedHeight(qMin(maxListHeight, qMax(wanted, 24)));
    scrollToEnd();
}

QString AssistantCard::statusText() const
{
    return m_status->isVisibleTo(this) ? m_statusText->text() : QString();
}

bool AssistantCard::listening() const
{
    return (m_voice && m_voice->listening()) || (m_chords && m_chords->listening());
}

void AssistantCard::updateMicrophone()
{
    if (m_mic) {
        const bool listening = this->listening();
        // No engine answers: no microphone (the assistant pane says why).
        m_mic->setVisible(m_voice->available() || listening);
        m_mic->setSymbol(listening ? QStringLiteral("stop.fill") : QStringLiteral("mic.fill"));
        m_mic->setLabel(listening ? QStringLiteral("Zuhören beenden") : QStringLiteral("Sprechen"));
        m_mic->setProminent(listening);
        if (listening) {
            m_voiceProblem.clear();
            m_problemTimer->stop();
        }
    }
    updateStatus();
}

void AssistantCard::updateStatus()
{
    const bool listening = this->listening();
    const bool talking = m_assistant.conversationActive();
    QString text;
    if (listening) {
        const QString partial = m_voice && m_voice->listening() ? m_voice->partial() : m_chords->partial();
        text = partial.isEmpty() ? QStringLiteral("Ich höre zu…") : PlainText::visible(partial);
    }
    else if (!m_voiceProblem.isEmpty())
        text = m_voiceProblem;
    else if (talking)
        text = QStringLiteral("Gespräch läuft. Sag «Danke», um es zu beenden.");
    const QString symbol = listening ? QStringLiteral("waveform") : QStringLiteral("bubble.left.and.bubble.right");
    if (m_statusSymbol->property("symbol").toString() != symbol) {
        m_statusSymbol->setProperty("symbol", symbol);
        ContentStyle::setSymbol(m_statusSymbol, symbol, 14, Role::accentText);
    }
    ContentStyle::setElidedText(m_statusText, text);
    m_end->setVisible(talking);
    m_status->setVisible(!text.isEmpty());
}

void AssistantCard::scrollToEnd()
{
    // After the layout has taken the new text.
    QTimer::singleShot(0, this, [this] {
        QScrollBar* bar = m_scroll->verticalScrollBar();
        bar->setValue(bar->maximum());
    });
}
