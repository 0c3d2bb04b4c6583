#pragma once

#include "core/prefs_keys.h"
#include "kit/export.h"

#include "features/capture/recording_desk.h"
#include "core/sound_gate.h"
#include "features/capture/service/track_recording_sink.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>

QUELLIX_EXPORT_BEGIN

class Defaults;

/// The multi-track recorder: records the display under the pointer into a
/// movie whose sound stays separated, the computer's sound and the
/// microphone each in an AAC track of its own beside the H.264 video. Every
/// outcome is a German text in `message`; its settings block shows it. Main
/// thread only; the grab, the sound server and the encoders run on threads
/// of their own.
class TrackRecorder final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool systemAudio READ systemAudio WRITE setSystemAudio NOTIFY systemAudioChanged)
    Q_PROPERTY(bool microphone READ microphone WRITE setMicrophone NOTIFY microphoneChanged)
    Q_PROPERTY(bool showsCursor READ showsCursor WRITE setShowsCursor NOTIFY showsCursorChanged)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
public:
    static constexpr int framesPerSecond = 30;

    /// One running capture (grab and sound sources) feeding one sink.
    class Stream {
    public:
        virtual ~Stream() = default;
        /// Ends the capture; the sink finishes the movie and `done` reports
        /// on the main thread, once.
        virtual void stop(std::function<void(const TrackRecordingSink::Result&)> done) = 0;
        /// The desktop has yet to agree (the portal's screen cast):
        /// StreamEvents::began follows with the first picture.
        virtual bool waitsForDesktop() const = 0;
    };
    struct StreamRequest {
        /// Root pixels; its size is the movie's.
        QRect region;
        QString file;
        bool systemAudio = true;
        bool microphone = false;
        bool showsCursor = true;
        int fps = framesPerSecond;
    };
    struct StreamEvents {
        /// The grab ended by itself or the movie can no longer be written;
        /// any thread.
        std::function<void(const QString& reason)> interrupted;
        /// A sound source stopped; its track goes on silent. Main thread.
        std::function<void(TrackRecordingSink::Input input, const QString& reason)> audioLost;
        /// The first picture reached the movie (once); any thread.
        std::function<void()> began;
    };
    /// The stream on the main thread, or nullptr and the German reason.
    using Ready = std::function<void(std::unique_ptr<Stream> stream, const QString& error)>;

    /// What a recording needs besides the desk: the simple recorder, the
    /// sound server and its stream. The program's is made by shared().
    class Environment : public RecordingDesk {
    public:
        /// The simple screen recorder records or starts.
        virtual bool simpleRecording() const = 0;
        /// Whether a microphone can be recorded; the answer on the main thread.
        virtual void microphoneAvailable(std::function<void(bool)> done) = 0;
        virtual void openStream(const StreamRequest& request, StreamEvents events, Ready ready) = 0;
    };

    static constexpr const char* systemAudioKey = SettingsKey::captureTracksSystemAudio;
    static constexpr const char* microphoneKey = SettingsKey::captureTracksMicrophone;
    static constexpr const char* cursorKey = SettingsKey::captureTracksCursor;

    static TrackRecorder& shared();
    /// The settings live in `defaults`; both it and `environment` must
    /// outlive the recorder.
    TrackRecorder(Defaults& defaults, Environment& environment, QObject* parent = nullptr);
    ~TrackRecorder() override;

    bool systemAudio() const { return m_systemAudio; }
    bool microphone() const { return m_microphone; }
    bool showsCursor() const { return m_showsCursor; }
    void setSystemAudio(bool on);
    void setMicrophone(bool on);
    void setShowsCursor(bool on);

    bool isRecording() const { return m_recording; }
    /// A start, a stop or a GIF export is under way.
    bool busy() const { return m_busy; }
    /// The stream is open and waits for the desktop to share the screen (its
    /// dialog, the portal's answer): busy, not recording, and stop() gives
    /// the start up.
    bool isWaitingForDesktop() const { return m_waiting; }
    QDateTime started() const { return m_started; }
    QString message() const { return m_message; }
    /// The last recording finished in this run.
    const std::optional<TrackRecordingSummary>& last() const { return m_last; }

    /// Prepares and starts a recording; the outcome lands in `message`.
    void start();
    /// Stops the running recording and finishes the movie, or asks a start
    /// in preparation (one waiting for the desktop too) to give up.
    void stop();
    /// Shows the last recording in the file manager.
    void revealLast();
    /// Writes a GIF of the last recording; nothing without one or while busy.
    void exportLastGIF();

    /// The text of a finished recording.
    static QString savedText(const TrackRecordingSummary& summary);

Q_SIGNALS:
    void systemAudioChanged(bool on);
    void microphoneChanged(bool on);
    void showsCursorChanged(bool on);
    void isRecordingChanged(bool recording);
    void busyChanged(bool busy);
    void waitingForDesktopChanged(bool waiting);
    void startedChanged();
    void messageChanged(const QString& message);
    void lastChanged();

private:
    struct Snapshot {
        bool systemAudio = true;
        bool microphone = false;
        bool showsCursor = true;
    };
    void prepare(quint64 run, Snapshot snapshot);
    void grab(quint64 run, Snapshot snapshot, bool islandClosed = false);
    void opened(quint64 run, quint64 output, std::unique_ptr<Stream> stream, const QString& error);
    /// The first picture of that output arrived: the recording runs.
    void began(quint64 output);
    void failStart(const QString& reason);
    /// Shows the saved file in the file manager; where none does, the
    /// message says where it lies.
    void revealSaved(const QString& what, const QString& path);
    void interrupted(quint64 output, const QString& reason);
    /// Ends the stream; `interruption` is why it broke off, if it did.
    void endStream(const QString& interruption);
    void audioLost(quint64 output, TrackRecordingSink::Input input, const QString& reason);
    void setBusy(bool busy);
    void setWaiting(bool waiting);
    void setRecording(bool recording);
    void setMessage(const QString& message);
    void setLast(std::optional<TrackRecordingSummary> last);
    bool readFlag(const char* key, bool fallback) const;

    Defaults& m_defaults;
    Environment& m_env;
    bool m_systemAudio = true;
    bool m_microphone = false;
    bool m_showsCursor = true;
    bool m_recording = false;
    bool m_busy = false;
    bool m_waiting = false;
    QDateTime m_started;
    QString m_message;
    std::optional<TrackRecordingSummary> m_last;
    std::unique_ptr<Stream> m_stream;
    /// The output of the stream being prepared or running; 0 without one.
    quint64 m_current = 0;
    quint64 m_nextOutput = 0;
    /// Counts starts: an answer for an earlier one is dropped.
    quint64 m_run = 0;
    bool m_stopRequested = false;
    QString m_startError;
    /// Keeps our own sounds out of a recording of the computer's sound.
    std::unique_ptr<SoundGate::Hush> m_hush;
};

QUELLIX_EXPORT_END
