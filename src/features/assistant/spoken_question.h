#pragma once

#include "kit/export.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

QUELLIX_EXPORT_BEGIN

class Assistant;
class AudioCapture;
class SpeechRecognizer;
class SpeechTake;

/// A question asked aloud: the microphone's sound goes to the local
/// recogniser, and the first words it settles on (or everything said when
/// the user ends listening) go to the assistant as a spoken question
/// (Assistant::askSpoken: a goodbye ends the conversation, anything else is
/// asked in the spoken conversation). Listening ends by itself when the
/// user stops speaking. While no engine answers, available() is false with
/// the German reason, and the card hides its microphone. Main thread only.
class SpokenQuestion final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool listening READ listening NOTIFY listeningChanged)
    Q_PROPERTY(QString partial READ partial NOTIFY partialChanged)
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)
public:
    using CaptureMaker = std::function<std::unique_ptr<AudioCapture>()>;
    using RecognizerMaker = std::function<std::unique_ptr<SpeechRecognizer>()>;

    /// What a question needs of the program. The program's is ProductVoice
    /// (app/product_voice.h).
    class Surroundings {
    public:
        virtual ~Surroundings() = default;
        /// Whoever else listens on the microphone (the wake phrase) steps
        /// aside for a question and comes back after it.
        virtual void takeMicrophone() = 0;
        virtual void giveBackMicrophone() = 0;
    };

    /// The program's: the microphone and the recogniser, asking
    /// Assistant::shared(); made by the composition root (app/product_voice.cpp).
    static SpokenQuestion& shared();
    /// shared() once someone has asked for it; none before.
    static SpokenQuestion* sharedIfMade();
    /// `assistant` and `surroundings` must outlive the question.
    SpokenQuestion(Assistant& assistant, Surroundings& surroundings, CaptureMaker capture, RecognizerMaker recognizer,
                   QObject* parent = nullptr);
    ~SpokenQuestion() override;

    /// Milliseconds of a steady clock, for the silence check.
    std::function<qint64()> nowMs;

    /// Once words were heard, this long without a change ends listening
    /// and asks them.
    static constexpr qint64 pauseMs = 1300;
    /// With nothing heard this long, listening ends without a word and
    /// the conversation is over.
    static constexpr qint64 nothingMs = 7000;
    /// How often the silence is checked while listening.
    static constexpr int checkEveryMs = 250;
    /// The check the timer runs while listening.
    void checkSilence();

    /// Asks the engine whether it answers (a take without sound); the
    /// answer lands in available().
    void refresh();
    /// Not listening: silences speech and starts listening for a question.
    /// Listening: ends listening and hands what was said on.
    void toggleTalk();
    /// Starts listening; whether a take began.
    bool begin();

    bool listening() const { return m_listening; }
    /// What was recognised so far.
    QString partial() const { return m_partial; }
    /// The microphone's latest level 0…1 while listening.
    double level() const;
    bool available() const { return m_available; }
    /// Why no engine can be used, empty while one answers.
    QString reason() const { return m_reason; }

Q_SIGNALS:
    void listeningChanged();
    void partialChanged();
    void availableChanged();
    /// A take ended without a question: the German reason.
    void failed(const QString& reason);

private:
    void heard(const QString& text, bool settled);
    void complete();
    void fail(const QString& reason);
    void drop();
    void setListening(bool listening);
    void setPartial(const QString& partial);
    void setAvailable(bool available, const QString& reason);

    Assistant& m_assistant;
    Surroundings& m_surroundings;
    CaptureMaker m_makeCapture;
    RecognizerMaker m_makeRecognizer;
    std::unique_ptr<SpeechTake> m_take;
    std::unique_ptr<SpeechRecognizer> m_probe;
    QString m_said;
    QString m_partial;
    QString m_reason;
    QTimer m_silence;
    qint64 m_startedAt = 0;
    qint64 m_lastHeard = 0;
    bool m_listening = false;
    bool m_available = false;
};

QUELLIX_EXPORT_END
