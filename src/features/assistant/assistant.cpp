#include "features/assistant/assistant.h"

#include "platform/clipboard_access.h"
#include "platform/speech_output.h"
#include "features/voice/rules/dictation_cleaner.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAssistant, "ch.tarnwick.quellix.assistant")

Assistant::Assistant(std::unique_ptr<LanguageModel> model, Clock clock, ToolRunner tools, Conversation& conversation,
                     SpeechOutput* speech)
    : m_model(std::move(model)), m_clock(std::move(clock)), m_tools(std::move(tools)), m_conversation(conversation),
      m_speech(speech)
{
    if (!m_clock)
        m_clock = [] { return QDateTime::currentDateTimeUtc(); };
    if (m_speech)
        connect(m_speech, &SpeechOutput::finished, this, &Assistant::speechFinished);
}

Assistant::~Assistant() = default;

std::unique_ptr<Assistant> Assistant::makeForTesting(std::unique_ptr<LanguageModel> model, Clock clock,
                                                     ToolRunner tools, Conversation& conversation, SpeechOutput* speech)
{
    return std::unique_ptr<Assistant>(
        new Assistant(std::move(model), std::move(clock), std::move(tools), conversation, speech));
}

Assistant::State Assistant::state()
{
    return shared().modelState();
}

void Assistant::ask(const QString& question, bool speak)
{
    const QString text = AssistantRules::trimmedQuestion(question);
    if (text.isEmpty())
        return;
    setVisible(true);
    const State current = m_model->state();
    if (!current.isAvailable()) {
        m_model->refresh(); // so that the next question finds a server started since
        m_turns.append(Turn{QUuid::createUuid(), text, current.reason, true, true});
        Q_EMIT turnsChanged();
        return;
    }
    const QDateTime now = m_clock();
    if (!m_session || AssistantRules::sessionExpired(m_lastUse, now)) {
        // The old session goes with its running answer: nothing of it can
        // reach the new conversation.
        m_session = m_model->makeSession(AssistantRules::instructions(now.toLocalTime()), m_tools);
        if (!m_turns.isEmpty()) {
            m_turns.clear();
            Q_EMIT turnsChanged();
        }
        setBusy(false);
    }
    m_lastUse = now;
    if (m_session->responding())
        return;
    const QUuid id = QUuid::createUuid();
    m_turns.append(Turn{id, text, {}, false, false});
    Q_EMIT turnsChanged();
    setBusy(true);
    stopSpeaking();
    ModelSession* session = m_session.get();
    session->respond(
        text,
        [this, id](const QString& soFar) {
            if (Turn* t = turn(id); t && t->answer != soFar) {
                t->answer = soFar;
                Q_EMIT turnsChanged();
            }
        },
        [this, id, speak, session](const std::optional<ModelError>& error) {
            if (session != m_session.get())
                return;
            answerEnded(id, error, speak);
        });
}

void Assistant::askSpoken(const QString& text)
{
    if (isGoodbye(text)) {
        setConversationActive(false);
        say(QStringLiteral("Gern geschehen."));
        return;
    }
    const bool conversation = m_conversation.conversationMode();
    if (conversation)
        setConversationActive(true);
    ask(text, conversation || m_conversation.speaksAnswers());
    m_conversation.showAnswer();
}

void Assistant::answerOnce(const QString& question, std::function<void(const QString&, bool)> done)
{
    const auto answer = [this, question, done] {
        const State current = m_model->state();
        if (!current.isAvailable()) {
            if (done)
                done(current.reason, false);
            return;
        }
        // A session of its own, made like the conversation's: the card's
        // conversation and a running answer there are never touched.
        ModelSession* session =
            m_model->makeSession(AssistantRules::instructions(m_clock().toLocalTime()), m_tools).release();
        auto text = std::make_shared<QString>();
        session->respond(
            question, [text](const QString& soFar) { *text = soFar; },
            [session, text, done](const std::optional<ModelError>& error) {
                session->deleteLater();
                if (!done)
                    return;
                if (error)
                    done(AssistantRules::message(error->failure, error->detail), true);
                else
                    done(*text, false);
            });
    };
    // The model may not have been asked yet since the program started: a
    // server that runs now answers.
    if (!m_model->state().isAvailable())
        m_model->refresh(answer);
    else
        answer();
}

void Assistant::answerEnded(const QUuid& id, const std::optional<ModelError>& error, bool speak)
{
    if (Turn* t = turn(id)) {
        t->done = true;
        if (error) {
            t->answer = AssistantRules::message(error->failure, error->detail);
            t->failed = true;
        }
        const QString answer = t->answer;
        Q_EMIT turnsChanged();
        if (speak && !error)
            say(answer);
    }
    setBusy(false);
    m_lastUse = m_clock();
}

void Assistant::newConversation()
{
    if (m_session)
        m_session->cancel();
    m_session.reset();
    if (!m_turns.isEmpty()) {
        m_turns.clear();
        Q_EMIT turnsChanged();
    }
    setBusy(false);
    stopSpeaking();
}

void Assistant::copyLastAnswer()
{
    if (m_turns.isEmpty() || m_turns.constLast().answer.isEmpty())
        return;
    ClipboardAccess::shared().writeText(m_turns.constLast().answer, this, ClipboardAccess::sayIfRefused());
}

void Assistant::say(const QString& text)
{
    if (m_speech)
        m_speech->speak(text);
}

void Assistant::stopSpeaking()
{
    if (m_speech)
        m_speech->stop();
}

void Assistant::speechFinished()
{
    if (!m_conversationActive) {
        qCDebug(lcAssistant) << "said; no conversation to go on with";
        return;
    }
    // More is still to be said: listening now would hear it.
    if (m_speech && m_speech->speaking())
        return;
    // The answer could be seen: the next question is listened for, until a
    // goodbye word, seven silent seconds or the island closing end it.
    if ((m_conversation.islandOpen() || m_visible) && m_conversation.listenAgain()) {
        qCDebug(lcAssistant) << "said; listening for the next question";
        return;
    }
    qCDebug(lcAssistant) << "said; the conversation ends here";
    setConversationActive(false);
}

void Assistant::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    Q_EMIT visibleChanged();
}

void Assistant::setConversationActive(bool active)
{
    if (m_conversationActive == active)
        return;
    m_conversationActive = active;
    Q_EMIT conversationActiveChanged();
}

void Assistant::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

Assistant::Turn* Assistant::turn(const QUuid& id)
{
    for (Turn& t : m_turns) {
        if (t.id == id)
            return &t;
    }
    return nullptr;
}

void Assistant::cleanDictation(const QString& raw, std::function<void(const QString&)> done)
{
    const QString fallback = DictationCleaner::clean(raw);
    if (!m_model->state().isAvailable() || !AssistantRules::dictationForModel(raw)) {
        if (done)
            done(fallback);
        return;
    }
    // Its own session without tools: the conversation is never touched.
    std::unique_ptr<ModelSession> made = m_model->makeSession(AssistantRules::dictationInstruction(), {});
    if (!made) {
        if (done)
            done(fallback);
        return;
    }
    ModelSession* session = made.release(); // ends itself with its answer
    auto answer = std::make_shared<QString>();
    session->respond(
        raw, [answer](const QString& textSoFar) { *answer = textSoFar; },
        [session, answer, raw, fallback, done](const std::optional<ModelError>& error) {
            const std::optional<QString> cleaned =
                error ? std::nullopt : AssistantRules::acceptedCleanup(raw, *answer);
            session->deleteLater();
            if (done)
                done(cleaned.value_or(fallback));
        });
}
