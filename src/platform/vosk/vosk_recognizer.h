#pragma once

#include "kit/export.h"

#include "platform/speech_recognizer.h"

#include <QByteArrayList>
#include <QPointer>
#include <QUrl>

QUELLIX_EXPORT_BEGIN

class QTimer;
class QWebSocket;

/// One take after another on a Vosk server's WebSocket: the configuration
/// with the sample rate, the sound as binary messages, `{"eof" : 1}` at the
/// end. The server's model decides the language. A take fails with the
/// unavailable sentence when the server does not answer within connectMs,
/// drops the connection, or sends no final result within finalMs of the end.
/// Main thread only.
class VoskRecognizer final : public SpeechRecognizer {
    Q_OBJECT
public:
    static constexpr int connectMs = 3000;
    static constexpr int finalMs = 5000;
    /// Sound kept while the connection opens (10 s at 16 kHz).
    static constexpr qsizetype maxQueuedBytes = 320000;

    explicit VoskRecognizer(const QUrl& engine, QObject* parent = nullptr);
    ~VoskRecognizer() override;

    void start(const QString& language) override;
    void feed(const QByteArray& pcm) override;
    void finish() override;
    void cancel() override;
    qint64 backlogBytes() const override;

private:
    void connected();
    void answer(const QString& message);
    void fail();
    void end();
    void drop();

    QUrl m_engine;
    QPointer<QWebSocket> m_socket;
    QTimer* m_deadline;
    QByteArrayList m_queue;
    qsizetype m_queued = 0;
    QString m_lastPartial;
    bool m_open = false;
    bool m_finishing = false;
};

QUELLIX_EXPORT_END
