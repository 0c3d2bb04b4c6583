#pragma once

#include "kit/export.h"

#include "features/capture/recording_desk.h"
#include "features/capture/service/movie_writer.h"
#include "kit/toast.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// The simple screen recorder: one toggle records the display under the
/// pointer (or the half of it around the pointer) into a movie in the save
/// folder, the same toggle stops it. Everything the user learns comes as
/// island toasts. Main thread only; the grab and the encoder run on threads
/// of their own.
class ScreenRecorder final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(QDateTime started READ started NOTIFY startedChanged)
    Q_PROPERTY(QString lastURL READ lastURL NOTIFY lastURLChanged)
    Q_PROPERTY(bool exportingGIF READ exportingGIF NOTIFY exportingGIFChanged)
public:
    /// The menu, the island and the pane offer the recorder.
    static constexpr bool built = true;
    static constexpr int framesPerSecond = 30;

    /// One running grab feeding one movie.
    class Stream {
    public:
        virtual ~Stream() = default;
        /// Ends the grab; the movie is finished afterwards and reported
        /// through StreamEvents::finished. Idempotent.
        virtual void stop() = 0;
        /// Why the grab ended by itself (the desktop refused the screen);
        /// empty when it has no words of its own.
        virtual QString endReason() const { return {}; }
        /// The desktop has yet to agree (the portal's screen cast):
        /// StreamEvents::began follows with the first picture.
        virtual bool waitsForDesktop() const { return false; }
    };
    struct StreamRequest {
        /// Root pixels; its size is the movie's.
        QRect region;
        int fps = framesPerSecond;
        QString file;
    };
    /// Reports of a stream; callable on any thread.
    struct StreamEvents {
        /// The movie is complete or failed (once).
        std::function<void(const MovieWriter::Outcome&)> finished;
        /// The grab ended by itself (the X server went away, the desktop
        /// refused or closed the screen cast).
        std::function<void()> stopped;
        /// The first picture reached the movie (once).
        std::function<void()> began;
    };
    /// Gets the stream on the main thread, or nullptr when it did not start.
    using Ready = std::function<void(std::unique_ptr<Stream>)>;

    /// What a recording needs besides the desk: its stream, the zoom
    /// setting and the toasts. The program's is made by shared().
    class Environment : public RecordingDesk {
    public:
        virtual void openStream(const StreamRequest& request, StreamEvents events, Ready ready) = 0;
        virtual bool zoom() const = 0;
        virtual void toast(const Toast& toast, double seconds) = 0;
    };

    static ScreenRecorder& shared();
    /// `environment` must outlive the recorder.
    explicit ScreenRecorder(Environment& environment, QObject* parent = nullptr);
    ~ScreenRecorder() override;

    bool isRecording() const { return m_recording; }
    /// A start is being prepared: the island is closing, the encoder opening
    /// or the desktop has yet to share the screen.
    bool isStarting() const { return m_starting; }
    /// The stream is open and waits for the desktop to share the screen
    /// (its dialog, the portal's answer): toggle() gives the start up.
    bool isWaitingForDesktop() const { return m_starting && m_stream != nullptr; }
    QDateTime started() const { return m_started; }
    /// The movie of the last recording finished in this run; empty before.
    QString lastURL() const { return m_lastURL; }
    bool exportingGIF() const { return m_exportingGIF; }

    /// Stops a running recording or gives up one that waits for the desktop,
    /// else starts one; decided when the queued call runs, not now.
    void toggle();
    /// Starts a recording; nothing while one runs or starts.
    void start();
    /// Stops the running recording; nothing without one.
    void stop();
    /// Writes a GIF of the last recording; nothing without one or while an
    /// export runs.
    void exportLastGIF();

Q_SIGNALS:
    void isRecordingChanged(bool recording);
    void startedChanged();
    void lastURLChanged(const QString& path);
    void exportingGIFChanged(bool exporting);
    /// The start is prepared or given up.
    void startingChanged(bool starting);

private:
    void prepare();
    void opened(quint64 output, const QString& file, std::unique_ptr<Stream> stream);
    void outputEnded(quint64 output, const MovieWriter::Outcome& outcome);
    void streamStopped(quint64 output);
    void began(quint64 output);
    void goIdle();
    void setStarting(bool starting);
    void failStart();
    /// The name of the folder a saved file lies in, as the toasts name it.
    static QString folderName(const QString& path);
    /// Says that the file was saved and shows it in the file manager.
    void revealSaved(const QString& what, const QString& path);

    Environment& m_env;
    bool m_starting = false;
    bool m_recording = false;
    QDateTime m_started;
    QString m_lastURL;
    bool m_exportingGIF = false;
    std::unique_ptr<Stream> m_stream;
    /// The output of the running stream; 0 without one.
    quint64 m_current = 0;
    quint64 m_nextOutput = 0;
    /// The planned file of each output until it reports its end.
    QHash<quint64, QString> m_files;
    /// Why a movie's grab ended by itself, for its failure notice.
    QHash<quint64, QString> m_endReasons;
    /// Outputs given up before their first picture: their end says so.
    QSet<quint64> m_givenUp;
};

QUELLIX_EXPORT_END
