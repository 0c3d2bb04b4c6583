#pragma once

#include "kit/export.h"

#include "platform/audio_capture.h"
#include "platform/speech_recognizer.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

QUELLIX_EXPORT_BEGIN

class QTimer;
class Resampler;

/// A piece of sound: signed 16-bit interleaved frames in `format`.
struct PcmBuffer {
    AudioCapture::Format format;
    QByteArray data;

    qint64 frames() const { return format.channels > 0 ? data.size() / (2 * format.channels) : 0; }
};

/// One live sound source turned into recognised text: sound in any format
/// goes in, converted to the engine's; the engine's guesses come out as
/// volatile pieces and its settled words as final ones. Never reopened:
/// one channel per recording. Main thread only; signals come on it.
class SpeechChannel final : public QObject {
    Q_OBJECT
public:
    struct Piece {
        QString text;
        bool isFinal = false;
    };
    /// close() waits at most this long for the engine's last words.
    static constexpr int closeLimitMs = 10000;
    /// An engine slower than the sound falls behind: once this much sound
    /// waits for it, the channel leaves out what comes until no more than
    /// resumeBacklogMs wait. The backlog stays small enough for an engine of
    /// more than half real time to work off within closeLimitMs, and the
    /// transcript keeps pace with the conversation, with its gaps told.
    static constexpr int maxBacklogMs = 6000;
    static constexpr int resumeBacklogMs = 500;

    explicit SpeechChannel(std::unique_ptr<SpeechRecognizer> recognizer, QObject* parent = nullptr);
    ~SpeechChannel() override;

    /// Starts the engine for the language ("de-DE"): opened() or failed().
    void open(const QString& language);
    /// The one format the engine takes.
    AudioCapture::Format format() const;

    /// Converts the sound and hands it to the engine; a piece that cannot be
    /// converted is dropped, and so is everything after close() and while
    /// the engine is behind (see maxBacklogMs).
    void append(const PcmBuffer& buffer);
    /// Sound left out because the engine was behind, in its format's bytes.
    qint64 skippedBytes() const { return m_skipped; }
    bool isBehind() const { return m_behind; }
    /// The sound in format(): the same buffer when it is in it already,
    /// else converted on its own (never waiting for more); nothing when it
    /// cannot be.
    std::optional<PcmBuffer> convert(const PcmBuffer& buffer);
    /// Frames room for converting `frames` frames: the rate ratio plus 1024.
    static qint64 outputCapacity(const AudioCapture::Format& from, const AudioCapture::Format& to, qint64 frames);
    /// How many converters were made (one per change of incoming format).
    int convertersMade() const { return m_convertersMade; }

    /// No more sound: the engine turns what it holds into final pieces,
    /// then ended(). At most closeLimitMs; ended() comes exactly once
    /// (already over: hasEnded() is true and nothing more comes).
    void close();
    bool isClosing() const { return m_closing; }
    bool hasEnded() const { return m_ended; }

Q_SIGNALS:
    void opened();
    /// The engine could not be started: a German sentence.
    void failed(const QString& reason);
    void piece(const SpeechChannel::Piece& piece);
    /// The engine fell behind the sound: what comes now is left out until it
    /// has caught up (once per gap).
    void fallingBehind();
    /// No piece follows.
    void ended();

private:
    void end();

    std::unique_ptr<SpeechRecognizer> m_recognizer;
    std::unique_ptr<Resampler> m_converter;
    int m_convertersMade = 0;
    qint64 m_skipped = 0;
    bool m_behind = false;
    bool m_opened = false;
    bool m_closing = false;
    bool m_ended = false;
    QTimer* m_limit = nullptr;
};

/// One sound source feeding one channel, while the gate is open: the
/// default microphone, or (as `SystemAudioSink`) the monitor of the default
/// output, what the computer plays. Main thread only.
class MicrophoneTap final : public QObject {
    Q_OBJECT
public:
    using Gate = std::function<bool()>;

    explicit MicrophoneTap(std::unique_ptr<AudioCapture> capture, QObject* parent = nullptr);

    /// Records in the channel's format into it; failed() when the
    /// microphone cannot be recorded.
    void start(SpeechChannel* channel, Gate gate = {});
    void stop();
    /// Records anew from the source's current device (the default output changed).
    void restart();
    bool isRunning() const { return m_channel != nullptr; }

Q_SIGNALS:
    void failed(const QString& reason);

private:
    std::unique_ptr<AudioCapture> m_capture;
    QPointer<SpeechChannel> m_channel;
    AudioCapture::Format m_format;
    Gate m_gate;
};

/// What the computer plays, fed into the channel of the other participants.
using SystemAudioSink = MicrophoneTap;

QUELLIX_EXPORT_END
