#pragma once

#include "kit/export.h"

#include "features/assistant/rules/assistant_rules.h"
#include "features/assistant/service/language_model.h"
#include "platform/speech_output.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// The island's assistant: one conversation of questions and streamed
/// answers with a language model that can act through the assistant's tools.
/// The conversation lives for 300 s after its last use. Main thread only.
class Assistant final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool visible READ visible WRITE setVisible NOTIFY visibleChanged)
    Q_PROPERTY(bool conversationActive READ conversationActive WRITE setConversationActive NOTIFY conversationActiveChanged)
public:
    using Clock = std::function<QDateTime()>;
    using State = AssistantState;

    struct Turn {
        QUuid id;
        QString question;
        QString answer;
        bool done = false;
        bool failed = false;
        friend bool operator==(const Turn&, const Turn&) = default;
    };

    /// What a spoken conversation needs of the program around the
    /// assistant. The program's is ProductVoice (app/product_voice.h).
    class Conversation {
    public:
        virtual ~Conversation() = default;
        /// The island is open: an answer can be seen there.
        virtual bool islandOpen() const = 0;
        /// Listens for the next question hands-free (it ends by itself when
        /// the user stops speaking); false when no microphone or engine
        /// can listen.
        virtual bool listenAgain() = 0;
        /// "assistant.conversation": after a spoken answer, listen again.
        virtual bool conversationMode() const = 0;
        /// "assistant.speaks": answers to spoken questions are read aloud.
        virtual bool speaksAnswers() const = 0;
        /// Shows the card: the island opens without changing its page,
        /// held open and without taking the keyboard.
        virtual void showAnswer() = 0;
    };

    /// The program's assistant over the configured model server, made by
    /// the composition root (app/product_voice.cpp).
    static Assistant& shared();
    /// shared() once someone has asked for it; none before.
    static Assistant* sharedIfMade();
    /// An assistant over another model, clock, tools and surroundings
    /// (tests); `conversation` must outlive it.
    static std::unique_ptr<Assistant> makeForTesting(std::unique_ptr<LanguageModel> model, Clock clock, ToolRunner tools,
                                                     Conversation& conversation, SpeechOutput* speech = nullptr);
    /// The assistant over the configured model server, the program's tools
    /// and speech output, on the given surroundings.
    static Assistant* makeForProgram(Conversation& conversation);
    ~Assistant() override;

    /// The shared assistant's model state: the last probe of its server.
    static State state();
    State modelState() const { return m_model->state(); }
    LanguageModel& model() const { return *m_model; }
    /// The speech output, none in tests without one.
    SpeechOutput* speech() const { return m_speech; }
    static bool isGoodbye(const QString& text) { return AssistantRules::isGoodbye(text); }
    /// An utterance of the text with the chosen voice and tempo.
    static SpeechOutput::Utterance utterance(const QString& text);

    /// Takes a question; the answer arrives in turns(). A blank question does
    /// nothing; one asked while an answer is produced is dropped. With
    /// `speak` the finished answer is read aloud.
    void ask(const QString& question, bool speak);
    /// A question heard by the microphone (the card's, the wake phrase, a
    /// voice chord): a goodbye word ends the spoken conversation with
    /// "Gern geschehen."; anything else is asked, in conversation mode (and
    /// then read aloud, after which the assistant listens again), with the
    /// card shown on the island.
    void askSpoken(const QString& text);
    /// One answer to one question in a session of its own, with the
    /// assistant's instructions and tools: neither the turns nor the
    /// conversation are touched. `done` gets the answer, or the German
    /// reason when no model can answer (no error); a failed generation
    /// gives its German message with `failed` set.
    void answerOnce(const QString& question, std::function<void(const QString& answer, bool failed)> done);
    /// Forgets the conversation at once: the running answer is cancelled,
    /// the turns go, speech stops.
    void newConversation();
    /// Puts the last answer on the clipboard; nothing while it is empty.
    void copyLastAnswer();
    /// Speaks a text with the chosen voice, after what is being said.
    void say(const QString& text);
    /// Stops speech at once.
    void stopSpeaking();
    /// The end of spoken output: in conversation mode, listens for the next
    /// question while the answer can be seen, else ends the mode.
    void speechFinished();

    const QList<Turn>& turns() const { return m_turns; }
    bool busy() const { return m_busy; }
    bool visible() const { return m_visible; }
    void setVisible(bool visible);
    bool conversationActive() const { return m_conversationActive; }
    void setConversationActive(bool active);
    /// Cleans a dictation for typing: the rules always, then, for one of more
    /// than 12 characters while the model is available, a fresh session of
    /// the model rewrites the raw text. `done` gets the model's trimmed answer,
    /// or the rules' result whenever the model is not asked, fails, answers
    /// blank or more than twice as long. Never touches the conversation.
    void cleanDictation(const QString& raw, std::function<void(const QString&)> done);

Q_SIGNALS:
    void turnsChanged();
    void busyChanged();
    void visibleChanged();
    void conversationActiveChanged();

private:
    Assistant(std::unique_ptr<LanguageModel> model, Clock clock, ToolRunner tools, Conversation& conversation,
              SpeechOutput* speech);
    void setBusy(bool busy);
    Turn* turn(const QUuid& id);
    void answerEnded(const QUuid& id, const std::optional<ModelError>& error, bool speak);

    std::unique_ptr<LanguageModel> m_model;
    Clock m_clock;
    ToolRunner m_tools;
    Conversation& m_conversation;
    SpeechOutput* m_speech = nullptr;
    std::unique_ptr<ModelSession> m_session;
    std::optional<QDateTime> m_lastUse;
    QList<Turn> m_turns;
    bool m_busy = false;
    bool m_visible = false;
    bool m_conversationActive = false;
};

QUELLIX_EXPORT_END
