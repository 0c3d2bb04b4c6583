#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

QUELLIX_EXPORT_BEGIN

/// One take of speech recognition on an engine the user runs locally.
/// Sound goes in as signed 16-bit little-endian mono PCM at sampleRate();
/// text comes out as partial guesses and final results. Main thread only;
/// signals come on it.
class SpeechRecognizer : public QObject {
    Q_OBJECT
public:
    /// The sentence shown wherever no engine answers.
    static QString unavailableText()
    {
        return QStringLiteral("Spracherkennung ist gerade nicht verfügbar.");
    }

    /// The engine at the setting "voice.engine" (a Vosk server's WebSocket,
    /// loopback only). Opening its module happens on the first start().
    static std::unique_ptr<SpeechRecognizer> create();
    /// Runs `then` once the engine's module is open: at once when it is,
    /// else after opening it on a worker thread, unless `context` is gone.
    static void whenOpen(QObject* context, std::function<void()> then);

    /// Opens a take for the given language ("de-DE"); failed() where no
    /// engine answers.
    virtual void start(const QString& language) = 0;
    /// The next piece of sound of this take.
    virtual void feed(const QByteArray& pcm) = 0;
    /// No more sound: the engine's last result comes, then finished().
    virtual void finish() = 0;
    /// Ends the take at once; no further signals for it.
    virtual void cancel() = 0;
    /// The sample rate the engine asks for.
    virtual int sampleRate() const { return 16000; }
    /// Bytes of sound fed but not yet taken by the engine: what waits while
    /// it connects or, for an engine slower than real time, in the
    /// connection's buffer.
    virtual qint64 backlogBytes() const = 0;

Q_SIGNALS:
    /// The engine answered the start: sound fed from now on is heard.
    void ready();
    /// The engine's current guess for the words since the last result.
    void partial(const QString& text);
    /// Words the engine settled on; later partials start after them.
    void result(const QString& text);
    /// The take is over after finish().
    void finished();
    /// A German sentence for the user; the take has ended.
    void failed(const QString& reason);
};

QUELLIX_EXPORT_END
