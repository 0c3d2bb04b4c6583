#include "features/island/mascot/brisko_wake.h"

#include "core/toasts.h"
#include "features/island/mascot/rules/brisko_wake_phrase.h"
#include "kit/toast.h"
#include "platform/audio_capture.h"
#include "platform/speech_recognizer.h"
#include "platform/speech_take.h"

#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcWake, "ch.tarnwick.quellix.mascot.wake")

BriskoWake::BriskoWake(Reaction& reaction, Conditions conditions, CaptureMaker capture, RecognizerMaker recognizer,
                       Clock clock, QObject* parent)
    : QObject(parent)
    , m_reaction(reaction)
    , m_conditions(std::move(conditions))
    , m_makeCapture(std::move(capture))
    , m_makeRecognizer(std::move(recognizer))
    , m_clock(std::move(clock))
    , m_restart(new QTimer(this))
    , m_handOff(new QTimer(this))
    , m_handOffLimit(new QTimer(this))
{
    for (QTimer* t : {m_restart, m_handOff, m_handOffLimit})
        t->setSingleShot(true);
    connect(m_restart, &QTimer::timeout, this, &BriskoWake::update);
    m_handOff->setInterval(handOffDelayMs);
    connect(m_handOff, &QTimer::timeout, this, [this] {
        if (m_reaction.beginQuestion())
            return;
        qCDebug(lcWake) << "the question did not begin";
    });
    // A question that never takes the microphone must not leave the
    // listener paused for good.
    m_handOffLimit->setInterval(handOffLimitMs);
    connect(m_handOffLimit, &QTimer::timeout, this, [this] {
        if (!m_paused)
            return;
        m_paused = false;
        update();
    });
}

BriskoWake::~BriskoWake()
{
    haltEngine();
}

void BriskoWake::update()
{
    if (m_conditions && m_conditions()) {
        start();
        return;
    }
    stop();
}

void BriskoWake::stop()
{
    m_paused = false;
    m_restart->stop();
    m_handOff->stop();
    m_handOffLimit->stop();
    haltEngine();
    setRunning(false);
    // The pane would otherwise still say it listens.
    setMessage(QString());
}

void BriskoWake::start()
{
    if (m_running || m_paused)
        return;
    m_restart->stop();
    std::unique_ptr<SpeechRecognizer> recognizer = m_makeRecognizer();
    std::unique_ptr<AudioCapture> capture = m_makeCapture();
    if (!recognizer || !capture) {
        setMessage(SpeechRecognizer::unavailableText());
        return;
    }
    m_take = std::make_unique<SpeechTake>(std::move(capture), std::move(recognizer));
    SpeechTake* take = m_take.get();
    connect(take, &SpeechTake::partial, this, [this](const QString& text) { transcript(text, false); });
    connect(take, &SpeechTake::result, this, [this](const QString& text) { transcript(text, true); });
    connect(take, &SpeechTake::finished, this, &BriskoWake::restartAfterFailure);
    connect(take, &SpeechTake::failed, this, [this](const QString& reason) {
        setMessage(reason);
        restartAfterFailure();
    });
    connect(take, &SpeechTake::microphoneFailed, this, [this] {
        setMessage(microphoneText());
        restartAfterFailure();
    });
    // A microphone that fails at once has already restarted the listener.
    if (!take->start(QStringLiteral("de-CH")))
        return;
    setRunning(true);
    setMessage(listeningText());
}

void BriskoWake::transcript(const QString& text, bool final)
{
    if (!m_running)
        return;
    if (BriskoWakePhrase::heard(text)) {
        heardWake();
        return;
    }
    // The engine answers: the next error starts the waits from the shortest.
    if (final || !text.isEmpty())
        m_failures = 0;
    // A result without the phrase: the engine's stream goes on at once.
}

void BriskoWake::heardWake()
{
    const qint64 now = m_clock();
    if (m_lastFire >= 0 && now - m_lastFire <= repeatGuardMs)
        return;
    m_lastFire = now;
    m_failures = 0;
    m_paused = true;
    haltEngine();
    setRunning(false);
    m_reaction.openIsland();
    m_reaction.playTap();
    m_reaction.sayYes();
    m_handOff->start();
    m_handOffLimit->start();
}

void BriskoWake::restartAfterFailure()
{
    haltEngine();
    setRunning(false);
    ++m_failures;
    if (m_conditions && m_conditions())
        m_restart->start(BriskoWakePhrase::restartDelayMs(m_failures));
}

void BriskoWake::haltEngine()
{
    if (auto take = std::exchange(m_take, nullptr)) {
        take->cancel();
        take.release()->deleteLater(); // it may be reporting right now
    }
}

void BriskoWake::takeMicrophone()
{
    m_handOffLimit->stop();
    m_restart->stop();
    m_paused = true;
    haltEngine();
    setRunning(false);
}

void BriskoWake::giveBackMicrophone()
{
    m_handOff->stop();
    m_handOffLimit->stop();
    m_paused = false;
    update();
}

int BriskoWake::pendingRestartMs() const
{
    return m_restart->isActive() ? m_restart->interval() : -1;
}

void BriskoWake::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    Q_EMIT runningChanged();
}

void BriskoWake::setMessage(const QString& message)
{
    if (m_message == message)
        return;
    m_message = message;
    Q_EMIT messageChanged();
}

void BriskoWake::watch(QObject* context, std::function<void()> changed)
{
    connect(this, &BriskoWake::runningChanged, context, changed);
    connect(this, &BriskoWake::messageChanged, context, changed);
}

void BriskoWake::announce()
{
    Toasts::show(Toast(QStringLiteral("ear"), listeningText(), false), 4);
}
