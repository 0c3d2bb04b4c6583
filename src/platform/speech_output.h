#pragma once

#include "kit/export.h"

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

/// Spoken output through espeak-ng, or speech-dispatcher's `spd-say` where
/// espeak-ng is not installed. The text goes to the engine on its standard
/// input, never on its command line. One utterance at a time: speak() cuts
/// off the one before. finished() reports natural ends only (not stop(),
/// not a failed engine). Main thread only.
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

    /// Looks the engines up in $PATH; `settings` turns a text into an utterance.
    explicit SpeechOutput(Settings settings, QObject* parent = nullptr);
    ~SpeechOutput() override;

    /// Whether an engine was found; `why` gets the German notice if not.
    bool available(QString* why = nullptr) const;
    void speak(const QString& text);
    void stop();
    bool speaking() const;
    /// The argv of an utterance for the engine found (tests read it).
    QStringList arguments(const Utterance& utterance) const;
    /// The German voices espeak-ng lists, best first; empty without it.
    QList<SpeechVoice> voices() const;
    /// The last failure in German, empty after a spoken utterance.
    const QString& lastError() const { return m_lastError; }
    /// espeak-ng's words per minute for a rate.
    static int wordsPerMinute(double rate);

Q_SIGNALS:
    void finished();
    void failed(const QString& message);

private:
    Settings m_settings;
    QString m_espeak;
    QString m_spdSay;
    QProcess* m_process = nullptr;
    QString m_lastError;
};

QUELLIX_EXPORT_END
