#pragma once

#include "kit/export.h"

#include "features/meeting/speech_channel.h"
#include "kit/meeting_note.h"
#include "platform/audio_capture.h"
#include "platform/speech_recognizer.h"

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

QUELLIX_EXPORT_BEGIN

class QTimer;

/// Writes down a conversation: the microphone as "Ich", what the computer
/// plays as "Andere", both through the local recogniser while the meeting
/// runs; stopping saves the transcript as Markdown in "Quellix
/// Besprechungen" of the documents folder. Every line written also goes to
/// a recovery file, so that a crash or a failed save loses nothing: the
/// next start of the program saves it. Main thread only.
class MeetingService final : public QObject {
    Q_OBJECT
public:
    /// What a meeting needs of the session. The program's is made by shared().
    class Parts {
    public:
        virtual ~Parts() = default;
        virtual std::unique_ptr<SpeechRecognizer> recognizer() = 0;
        virtual std::unique_ptr<AudioCapture> capture(AudioCapture::Source source) = 0;
        /// The documents folder.
        virtual QString documents() const = 0;
        /// Where meetings in progress are kept (one file each).
        virtual QString recoveryFolder() const = 0;
        virtual QDateTime now() const = 0;
        /// "meeting.notes": an HTML note beside each saved file.
        virtual bool notesWanted() const = 0;
        /// The name of a running meeting application.
        virtual std::optional<QString> runningApp() const = 0;
        /// The sound server's default output, and a way to hear of its
        /// changes: what the computer plays is recorded from its monitor.
        virtual QString defaultOutput() const = 0;
        /// Calls `changed` on each change while `receiver` lives.
        virtual void watchOutput(QObject* receiver, std::function<void()> changed) = 0;
    };
    /// A volatile reading not revised for this long is written.
    static constexpr int pendingMs = 1500;
    /// Quitting waits at most this long for the last words.
    static constexpr int quitWaitMs = 3000;

    static MeetingService& shared();
    /// `parts` must outlive the service.
    explicit MeetingService(Parts& parts, QObject* parent = nullptr);
    ~MeetingService() override;

    bool isRunning() const { return m_running; }
    bool starting() const { return m_starting; }
    bool stopping() const { return m_stopping; }
    const QList<TranscriptLine>& lines() const { return m_lines; }
    /// The newest words not yet written, after "speaker: ".
    const QString& live() const { return m_live; }
    std::optional<QDateTime> started() const { return m_started; }
    /// The Markdown file of the last saved meeting (empty: none).
    const QString& savedFile() const { return m_savedFile; }
    /// The last status or error for the user (empty: none).
    const QString& message() const { return m_message; }
    /// Asked at every call: the name of a running Zoom, Teams or Webex.
    std::optional<QString> runningMeetingApp() const;

    /// Starts when nothing runs, else stops and saves; ignored while a
    /// start or a stop is under way.
    void toggle();
    void start();
    void stop();
    /// Saves the meetings that a crash or a failed save left behind.
    void recover();
    /// At quit: stops a running meeting, waits at most quitWaitMs for the
    /// last words and saves.
    void finishForQuit();

    /// The folder below the documents folder.
    static QString folderName() { return QStringLiteral("Quellix Besprechungen"); }

Q_SIGNALS:
    void changed();

private:
    struct Reader {
        QString speaker;
        QPointer<SpeechChannel> channel;
        QString written;
        QTimer* pending = nullptr;
        QString pendingWords;
        QString pendingText;
        bool ended = false;
    };

    void micOpened(quint64 run);
    void startSystemAudio(quint64 run);
    void becomeRunning(quint64 run);
    void failStart(const QString& message);
    void microphoneLost(const QString& reason);
    void systemAudioLost();
    void outputMayHaveChanged();
    Reader* read(SpeechChannel* channel, const QString& speaker);
    void onPiece(Reader* reader, const SpeechChannel::Piece& piece);
    void onEnded(Reader* reader);
    /// Marks the reader over and writes its waiting words; frees nothing.
    void endReader(Reader* reader);
    /// While stopping: saves once every reader is over (which frees them all).
    void finishWhenAllEnded();
    void commit(const QString& words, const QString& speaker);
    void teardownTaps();
    /// Forgets the channels and their readers; no piece reaches us after.
    void dropChannels();
    void finishStop();
    bool save(const QDateTime& start, const QList<TranscriptLine>& lines);
    void addNote(const QString& markdownPath, const QDateTime& start, const QList<TranscriptLine>& lines);
    void openRecovery();
    void closeRecovery(bool remove);
    void appendRecovery(const QByteArray& bytes);
    void setMessage(const QString& message);
    void setLive(const QString& live);

    Parts& m_parts;
    bool m_running = false;
    bool m_starting = false;
    bool m_stopping = false;
    QList<TranscriptLine> m_lines;
    QString m_live;
    std::optional<QDateTime> m_started;
    QString m_savedFile;
    QString m_message;

    quint64 m_run = 0;
    SpeechChannel* m_mic = nullptr;
    SpeechChannel* m_system = nullptr;
    MicrophoneTap* m_tap = nullptr;
    SystemAudioSink* m_audioSink = nullptr;
    QList<Reader*> m_readers;
    QFile m_recovery;
    QString m_output;
};

QUELLIX_EXPORT_END
