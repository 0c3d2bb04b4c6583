#pragma once

#include "kit/export.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class QProcess;

/// A voice the speech engine offers.
struct SpeechVoice {
    QString identifier;
    QString name;
    QString language;
    friend bool operator==(const SpeechVoice&, const SpeechVoice&) = default;
};

/// Spoken output. The chosen and the automatic voice are espeak-ng's (or
/// speech-dispatcher's `spd-say` where espeak-ng is not installed), and
/// their utterances queue: speak() starts a text once the one before has
/// ended. The system voice is speech-dispatcher's own default voice, spoken
/// through `spd-say`; like the desktop's speech it cuts off what it said
/// before. The text goes to the engine on its standard input, never on its
/// command line. finished() reports each natural end (not stop(), not a
/// failed engine). Main thread only.
class SpeechOutput final : public QObject {
    Q_OBJECT
public:
    /// The speech settings of an utterance: a voice identifier ("system" or
    /// none for the engine's default German voice) and the rate 0.35…0.6
    /// (0.5 is the normal pace).
    struct Utterance {
        QString text;
        std::optional<QString> voice;
        double rate = 0.5;
    };
    using Settings = std::function<Utterance(const QString& text)>;

    /// The engines' programs; empty where one is not installed.
    struct Engines {
        QString espeak;
        QString spdSay;
        /// Both looked up in $PATH.
        static Engines fromPath();
    };

    /// Looks the engines up in $PATH; `settings` turns a text into an utterance.
    explicit SpeechOutput(Settings settings, QObject* parent = nullptr);
    /// The same with the engines given (tests).
    SpeechOutput(Settings settings, Engines engines, QObject* parent = nullptr);
    ~SpeechOutput() override;

    /// Whether an engine was found; `why` gets the German notice if not.
    bool available(QString* why = nullptr) const;
    /// Whether the system voice can speak; `why` gets the German notice if
    /// not.
    bool systemVoiceAvailable(QString* why = nullptr) const;
    /// Speaks the text after what is being said; with the system voice at
    /// once, cutting that off.
    void speak(const QString& text);
    /// Stops at once and forgets what waits.
    void stop();
    /// Something is being said or waits to be.
    bool speaking() const;
    /// The engine an utterance goes to; empty when none can speak it.
    QString program(const Utterance& utterance) const;
    /// The argv of an utterance for its engine (tests read it).
    QStringList arguments(const Utterance& utterance) const;
    /// The German voices espeak-ng lists, best first; empty without it.
    /// Waits for espeak-ng: not for a window that is being shown.
    QList<SpeechVoice> voices() const;
    /// The voices as the last listVoices() found them (empty before).
    const QList<SpeechVoice>& listedVoices() const { return m_listed; }
    /// Lists the voices anew in the background (nothing while a listing
    /// runs): voicesListed() when a different list has come.
    void listVoices();
    /// The last failure in German, empty after a spoken utterance.
    const QString& lastError() const { return m_lastError; }
    /// espeak-ng's words per minute for a rate.
    static int wordsPerMinute(double rate);
    /// The system voice without speech-dispatcher.
    static QString systemVoiceMissingText();

Q_SIGNALS:
    void finished();
    void failed(const QString& message);
    void voicesListed();

private:
    static bool isSystem(const Utterance& utterance);
    void start(const Utterance& utterance);
    void startNext();
    void fail(const QString& message);
    void halt();

    Settings m_settings;
    Engines m_engines;
    QProcess* m_process = nullptr;
    /// The running utterance went to speech-dispatcher (a stop cancels it there).
    bool m_processIsDispatcher = false;
    QList<Utterance> m_queue;
    QString m_lastError;
    QList<SpeechVoice> m_listed;
    QProcess* m_lister = nullptr;
};

QUELLIX_EXPORT_END
