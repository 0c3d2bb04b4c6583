#pragma once

#include "kit/export.h"

#include "features/island/mascot/mascot_wake.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

QUELLIX_EXPORT_BEGIN

class AudioCapture;
class QTimer;
class SpeechRecognizer;
class SpeechTake;

/// Listens on the microphone for "Hey Brisko" (beta): the sound goes to the
/// local recogniser, and a partial or final transcript with the phrase hands
/// the microphone to a hands-free question. Runs while the user finished the
/// setup, the mascot shows, the phrase is switched on and the island module
/// is on. After errors and failed connects it tries again after 1.2 s,
/// doubling up to 60 s; any result resets the wait. Main thread only.
class BriskoWake final : public QObject, public MascotWake {
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
public:
    /// What the wake sets off outside the listener; the program's joins the
    /// island, the mascot and the assistant (src/app/).
    class Reaction {
    public:
        virtual ~Reaction() = default;
        /// Opens the island sticky without the keyboard and shows the toast.
        virtual void openIsland() = 0;
        /// The mascot's tap cry.
        virtual void playTap() = 0;
        /// The mascot says "Ja?".
        virtual void sayYes() = 0;
        /// Starts a hands-free question; whether a take began.
        virtual bool beginQuestion() = 0;
    };
    using Conditions = std::function<bool()>;
    using CaptureMaker = std::function<std::unique_ptr<AudioCapture>()>;
    using RecognizerMaker = std::function<std::unique_ptr<SpeechRecognizer>()>;
    using Clock = std::function<qint64()>; // monotonic milliseconds

    static constexpr int handOffDelayMs = 500;
    /// A wake whose question has not taken the microphone by then resumes.
    static constexpr int handOffLimitMs = 2000;
    static constexpr int repeatGuardMs = 2000;

    /// The program's listener on the microphone and "voice.engine" (made by
    /// the composition root, src/app/).
    static BriskoWake& shared();
    /// The reaction outlives the listener.
    BriskoWake(Reaction& reaction, Conditions conditions, CaptureMaker capture, RecognizerMaker recognizer, Clock clock,
               QObject* parent = nullptr);
    ~BriskoWake() override;

    static QString listeningText() { return QStringLiteral("Hört zu (Beta) — sag «Hey Brisko»."); }
    static QString microphoneText() { return QStringLiteral("Das Mikrofon für «Hey Brisko» startet nicht."); }

    /// Starts or stops the listener by the run conditions.
    void update() override;
    /// The island module stops: off, whatever the conditions.
    void stop();
    /// Stops recognition and microphone at once; running and paused stay.
    void haltEngine();
    /// A question takes the microphone: the listener pauses.
    void takeMicrophone();
    /// The question is over: the listener starts again.
    void giveBackMicrophone();

    bool running() const override { return m_running; }
    QString message() const override { return m_message; }
    void watch(QObject* context, std::function<void()> changed) override;
    void announce() override;
    bool paused() const { return m_paused; }
    /// Errors in a row since the last result (tests).
    int failures() const { return m_failures; }
    /// The wait before the next try, or -1 when none is due (tests).
    int pendingRestartMs() const;

Q_SIGNALS:
    void runningChanged();
    void messageChanged();

private:
    void start();
    void heardWake();
    void restartAfterFailure();
    void transcript(const QString& text, bool final);
    void setRunning(bool running);
    void setMessage(const QString& message);

    Reaction& m_reaction;
    Conditions m_conditions;
    CaptureMaker m_makeCapture;
    RecognizerMaker m_makeRecognizer;
    Clock m_clock;
    std::unique_ptr<SpeechTake> m_take;
    QTimer* m_restart;
    QTimer* m_handOff;
    QTimer* m_handOffLimit;
    bool m_running = false;
    bool m_paused = false;
    QString m_message;
    qint64 m_lastFire = -1;
    int m_failures = 0;
};

QUELLIX_EXPORT_END
