#pragma once

#include "kit/export.h"

#include "platform/audio_capture.h"
#include "platform/speech_recognizer.h"

#include <QObject>

#include <memory>

QUELLIX_EXPORT_BEGIN

/// The microphone feeding one recognition take: the capture records in the
/// recogniser's format and hands every piece on. Whatever ends the take
/// (finish, cancel, a failure of either side) stops both; one take per
/// object. Main thread only; signals come on it.
class SpeechTake final : public QObject {
    Q_OBJECT
public:
    SpeechTake(std::unique_ptr<AudioCapture> capture, std::unique_ptr<SpeechRecognizer> recognizer,
               QObject* parent = nullptr);
    ~SpeechTake() override;

    /// Starts recognising and recording; false when the microphone failed
    /// at once (microphoneFailed() has come).
    bool start(const QString& language);
    /// The microphone stops; the engine's last result comes, then finished().
    void finish();
    /// Ends at once; no further signals.
    void cancel();
    /// The loudest sample of the latest piece of sound, 0…1 (the island's
    /// level bars read it while a take listens).
    double level() const { return m_level; }
    /// The loudest sample of signed 16-bit PCM, 0…1.
    static double peak(const QByteArray& pcm);

Q_SIGNALS:
    void partial(const QString& text);
    void result(const QString& text);
    void finished();
    /// The engine failed: the German reason.
    void failed(const QString& reason);
    /// The microphone failed: the German reason.
    void microphoneFailed(const QString& reason);

private:
    std::unique_ptr<AudioCapture> m_capture;
    std::unique_ptr<SpeechRecognizer> m_recognizer;
    bool m_over = false;
    double m_level = 0;
};

QUELLIX_EXPORT_END
