#include "features/capture/track_recorder.h"

#include "core/defaults.h"
#include "core/memory_return.h"
#include "core/paths.h"
#include "features/capture/desktop_recording_desk.h"
#include "features/capture/desktop_share.h"
#include "features/capture/rules/capture_plan.h"
#include "features/capture/rules/zoom_plan.h"
#include "features/capture/screen_recorder.h"
#include "features/capture/service/capture_files.h"
#include "features/capture/service/movie_writer.h"
#include "platform/audio_capture.h"
#include "platform/audio_server.h"
#include "platform/screen_source.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimeZone>
#include <QTimer>
#include <QtConcurrent>

#include <atomic>

Q_LOGGING_CATEGORY(lcTracks, "ch.tarnwick.quellix.capture.tracks")

using Input = TrackRecordingSink::Input;

namespace {

/// A grab of the X screen and the sound server's record streams feeding one
/// sink. The sources push into the sink on their own threads, so they end
/// before the sink is told to finish.
class CaptureStream final : public TrackRecorder::Stream {
public:
    CaptureStream(std::unique_ptr<ScreenSource> screen, std::vector<std::unique_ptr<AudioCapture>> sound,
                  std::shared_ptr<TrackRecordingSink> sink)
        : m_screen(std::move(screen)), m_sound(std::move(sound)), m_sink(std::move(sink))
    {
    }
    ~CaptureStream() override { end(); }

    void stop(std::function<void(const TrackRecordingSink::Result&)> done) override
    {
        end();
        QPointer<QObject> context(&TrackRecorder::shared());
        m_sink->finish([context, done = std::move(done)](const TrackRecordingSink::Result& result) {
            QMetaObject::invokeMethod(
                context, [done, result] { done(result); }, Qt::QueuedConnection);
        });
    }
    bool waitsForDesktop() const override { return m_screen->asksFirst(); }

private:
    void end()
    {
        for (const std::unique_ptr<AudioCapture>& c : m_sound)
            c->stop();
        m_screen->stop();
    }

    std::unique_ptr<ScreenSource> m_screen;
    std::vector<std::unique_ptr<AudioCapture>> m_sound;
    std::shared_ptr<TrackRecordingSink> m_sink;
};

/// A stream whose sound has been started and whose grab waits for it.
struct Pending {
    std::shared_ptr<TrackRecordingSink> sink;
    TrackRecorder::StreamRequest request;
    TrackRecorder::StreamEvents events;
    TrackRecorder::Ready ready;
    std::vector<std::unique_ptr<AudioCapture>> sound;
    /// Sources that have delivered once (counted on the sound server's thread).
    std::shared_ptr<std::atomic<int>> heard = std::make_shared<std::atomic<int>>(0);
    QElapsedTimer waited;
};

/// A record stream takes a moment to connect (on a busy machine a second):
/// the grab, whose first frame starts the movie, waits until every source
/// has delivered once, at most two seconds (as long as a missing sound
/// server takes to give up).
void grabWhenHeard(const std::shared_ptr<Pending>& p)
{
    if (*p->heard < int(p->sound.size()) && p->waited.elapsed() < 2000) {
        QTimer::singleShot(20, &TrackRecorder::shared(), [p] { grabWhenHeard(p); });
        return;
    }
    std::unique_ptr<ScreenSource> screen = ScreenSource::create();
    screen->setShowsPointer(p->request.showsCursor);
    TrackRecordingSink* into = p->sink.get();
    QString error;
    const ScreenSource* source = screen.get();
    const bool started = screen->start(
        p->request.region, p->request.fps,
        // The sink's time line starts with the first picture: the sound heard
        // while the desktop was still asking never reaches the movie.
        DesktopShare::tellingFirst(
            [into](const ScreenSource::Frame& f) { into->appendVideo(f.pixels, f.stride, f.size, f.monotonicNs); },
            p->events.began),
        [interrupted = p->events.interrupted, source] {
            const QString reason = source->endReason();
            interrupted(reason.isEmpty() ? QStringLiteral("Die Verbindung zum X-Server ist abgebrochen.") : reason);
        },
        &error);
    if (!started) {
        qCWarning(lcTracks).noquote() << "grab did not start:" << error;
        for (const std::unique_ptr<AudioCapture>& c : p->sound)
            c->stop();
        p->sink->finish({});
        p->ready(nullptr, QStringLiteral("Der Bildschirm lässt sich nicht lesen."));
        return;
    }
    p->ready(std::make_unique<CaptureStream>(std::move(screen), std::move(p->sound), p->sink), QString());
}

/// Opens the sink off the main thread (the first use loads the recording
/// library), then starts the sound and the grab on the main thread.
void openCaptureStream(const TrackRecorder::StreamRequest& request, TrackRecorder::StreamEvents events,
                       TrackRecorder::Ready ready)
{
    using Opened = std::pair<std::shared_ptr<TrackRecordingSink>, QString>;
    auto* watcher = new QFutureWatcher<Opened>(&TrackRecorder::shared());
    QObject::connect(watcher, &QFutureWatcher<Opened>::finished, watcher, [watcher, request, events, ready] {
        watcher->deleteLater();
        auto p = std::make_shared<Pending>();
        p->sink = watcher->result().first;
        p->request = request;
        p->events = events;
        p->ready = ready;
        if (!p->sink) {
            ready(nullptr, watcher->result().second);
            return;
        }
        auto listen = [&](Input input, AudioCapture::Source source, int channels) {
            std::unique_ptr<AudioCapture> capture = AudioCapture::create(source);
            auto first = std::make_shared<std::atomic<bool>>(true);
            capture->setStamped([sink = p->sink, input, heard = p->heard, first](const char* pcm, qsizetype bytes, qint64 ns) {
                if (first->exchange(false))
                    ++*heard;
                sink->appendAudio(input, pcm, bytes, ns);
            });
            QObject::connect(capture.get(), &AudioCapture::failed, capture.get(),
                             [lost = events.audioLost, input](const QString& reason) { lost(input, reason); });
            capture->start({TrackRecordingSink::sampleRate, channels});
            p->sound.push_back(std::move(capture));
        };
        if (request.systemAudio)
            listen(Input::systemAudio, AudioCapture::Source::systemAudio, TrackRecordingSink::systemAudioChannels);
        if (request.microphone)
            listen(Input::microphone, AudioCapture::Source::microphone, TrackRecordingSink::microphoneChannels);
        p->waited.start();
        grabWhenHeard(p);
    });
    TrackRecordingSink::Config config;
    config.target = request.file;
    config.size = request.region.size();
    config.systemAudio = request.systemAudio;
    config.microphone = request.microphone;
    config.fps = request.fps;
    watcher->setFuture(QtConcurrent::run([config, interrupted = events.interrupted]() -> Opened {
        QString error;
        std::unique_ptr<TrackRecordingSink> sink = TrackRecordingSink::open(config, interrupted, &error);
        return {std::shared_ptr<TrackRecordingSink>(std::move(sink)), error};
    }));
}

/// A microphone is the default source of a sound server that answers, and
/// not a speaker's monitor standing in for one.
void askForMicrophone(std::function<void(bool)> done)
{
    AudioServer& server = AudioServer::shared();
    auto decide = [done] {
        const AudioServer& s = AudioServer::shared();
        const QString name = s.defaultSource();
        bool found = false;
        for (const AudioDevice& d : s.devices()) {
            if (!d.output && d.name == name)
                found = !d.monitor;
        }
        done(s.connected() && found);
    };
    if (server.connected()) {
        decide();
        return;
    }
    // The connection is made on first use: wait a moment for the server.
    auto* wait = new QTimer(&TrackRecorder::shared());
    wait->setSingleShot(true);
    auto answered = std::make_shared<bool>(false);
    auto once = [wait, answered, decide] {
        if (std::exchange(*answered, true))
            return;
        wait->deleteLater();
        decide();
    };
    QObject::connect(wait, &QTimer::timeout, wait, once);
    QObject::connect(&server, &AudioServer::changed, wait, [once] {
        if (AudioServer::shared().connected())
            once();
    });
    wait->start(2000);
}

QString suiteName()
{
    // A test data folder never touches the user's settings.
    if (Paths::isOverridden())
        return QStringLiteral("ch.tarnwick.quellix.capture-test.") + QFileInfo(Paths::dataDirectory()).fileName();
    return QString::fromLatin1(Defaults::standardSuite);
}

/// The desktop's recording desk, the simple recorder, the sound server and
/// the capture stream.
class DesktopTrackEnvironment final : public DesktopRecordingDesk<TrackRecorder::Environment> {
public:
    using DesktopRecordingDesk::DesktopRecordingDesk;
    bool simpleRecording() const override
    {
        return ScreenRecorder::shared().isRecording() || ScreenRecorder::shared().isStarting();
    }
    void microphoneAvailable(std::function<void(bool)> done) override { askForMicrophone(std::move(done)); }
    void openStream(const TrackRecorder::StreamRequest& request, TrackRecorder::StreamEvents events,
                    TrackRecorder::Ready ready) override
    {
        openCaptureStream(request, std::move(events), std::move(ready));
    }
};

} // namespace

TrackRecorder& TrackRecorder::shared()
{
    static auto* instance = [] {
        const QString suite = suiteName();
        Defaults* store = suite == QLatin1String(Defaults::standardSuite) ? &Defaults::standard() : new Defaults(suite);
        static DesktopTrackEnvironment env(CaptureServices::shared());
        auto* recorder = new TrackRecorder(*store, env);
        // A recording running at the end of the program is still saved.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, recorder, [recorder] {
            recorder->stop();
            if (!MovieWriter::waitForAll(5000))
                qCWarning(lcTracks) << "a movie was not finished before the end";
        });
        return recorder;
    }();
    return *instance;
}

TrackRecorder::TrackRecorder(Defaults& defaults, Environment& environment, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_env(environment)
{
    m_systemAudio = readFlag(systemAudioKey, true);
    m_microphone = readFlag(microphoneKey, false);
    m_showsCursor = readFlag(cursorKey, true);
}

TrackRecorder::~TrackRecorder() = default;

bool TrackRecorder::readFlag(const char* key, bool fallback) const
{
    const QVariant v = m_defaults.object(QString::fromLatin1(key));
    return v.typeId() == QMetaType::Bool ? v.toBool() : fallback;
}

void TrackRecorder::setSystemAudio(bool on)
{
    m_defaults.set(QString::fromLatin1(systemAudioKey), on);
    if (std::exchange(m_systemAudio, on) != on)
        Q_EMIT systemAudioChanged(on);
}

void TrackRecorder::setMicrophone(bool on)
{
    m_defaults.set(QString::fromLatin1(microphoneKey), on);
    if (std::exchange(m_microphone, on) != on)
        Q_EMIT microphoneChanged(on);
}

void TrackRecorder::setShowsCursor(bool on)
{
    m_defaults.set(QString::fromLatin1(cursorKey), on);
    if (std::exchange(m_showsCursor, on) != on)
        Q_EMIT showsCursorChanged(on);
}

void TrackRecorder::setBusy(bool busy)
{
    if (std::exchange(m_busy, busy) != busy)
        Q_EMIT busyChanged(busy);
}

void TrackRecorder::setWaiting(bool waiting)
{
    if (std::exchange(m_waiting, waiting) != waiting)
        Q_EMIT waitingForDesktopChanged(waiting);
}

void TrackRecorder::setRecording(bool recording)
{
    if (std::exchange(m_recording, recording) != recording)
        Q_EMIT isRecordingChanged(recording);
    const QDateTime started = recording ? m_env.now() : QDateTime();
    if (m_started != started) {
        m_started = started;
        Q_EMIT startedChanged();
    }
}

void TrackRecorder::setMessage(const QString& message)
{
    if (m_message == message)
        return;
    m_message = message;
    Q_EMIT messageChanged(message);
}

void TrackRecorder::setLast(std::optional<TrackRecordingSummary> last)
{
    if (!m_last && !last)
        return;
    m_last = std::move(last);
    Q_EMIT lastChanged();
}

QString TrackRecorder::savedText(const TrackRecordingSummary& s)
{
    return QStringLiteral("MOV gesichert: %1 Videobilder, %2 Systemton- und %3 Mikrofon-Puffer. Übersprungen: %4.")
        .arg(s.videoFrames)
        .arg(s.systemAudioBuffers)
        .arg(s.microphoneBuffers)
        .arg(s.skippedBuffers);
}

void TrackRecorder::start()
{
    if (m_busy || m_recording || m_env.simpleRecording()) {
        setMessage(QStringLiteral("Eine Aufnahme läuft bereits oder wird vorbereitet."));
        return;
    }
    if (!m_env.available()) {
        setMessage(m_env.unavailableReason());
        return;
    }
    setBusy(true);
    setMessage(QString());
    m_startError.clear();
    m_stopRequested = false;
    const Snapshot snapshot{m_systemAudio, m_microphone, m_showsCursor};
    const quint64 run = ++m_run;
    QTimer::singleShot(0, this, [this, run, snapshot] { prepare(run, snapshot); });
}

void TrackRecorder::prepare(quint64 run, Snapshot snapshot)
{
    if (run != m_run)
        return;
    if (!snapshot.microphone) {
        grab(run, snapshot);
        return;
    }
    QPointer<TrackRecorder> self(this);
    m_env.microphoneAvailable([self, run, snapshot](bool found) {
        if (!self || run != self->m_run)
            return;
        if (!found) {
            // Nothing has been made yet.
            self->setMessage(QStringLiteral("Kein Mikrofon gefunden. Deaktiviere die Mikrofonspur oder schliesse ein Mikrofon an."));
            self->setBusy(false);
            return;
        }
        self->grab(run, snapshot);
    });
}

void TrackRecorder::grab(quint64 run, Snapshot snapshot, bool islandClosed)
{
    if (!islandClosed && m_env.islandOpen()) {
        // Our own windows cannot be left out of an X grab: the island closes
        // to its pill first.
        m_env.closeIsland();
        QTimer::singleShot(m_env.islandDelayMilliseconds(), this, [this, run, snapshot] {
            if (run == m_run)
                grab(run, snapshot, true);
        });
        return;
    }
    const QList<QRect> displays = m_env.displays();
    if (displays.isEmpty()) {
        failStart(QStringLiteral("Kein aufnehmbarer Bildschirm gefunden."));
        return;
    }
    const QPoint mouse = m_env.pointer();
    QRect display = displays.constFirst();
    for (const QRect& d : displays) {
        if (d.contains(mouse)) {
            display = d;
            break;
        }
    }
    StreamRequest request;
    request.region = QRect(display.topLeft(), ZoomPlan::outputSize(display.size(), 1));
    request.file = CaptureFiles::freeURL(
        m_env.folder(), QStringLiteral("Mehrspur-") + CapturePlan::recordingName(m_env.now(), QTimeZone::systemTimeZone()));
    request.systemAudio = snapshot.systemAudio;
    request.microphone = snapshot.microphone;
    request.showsCursor = snapshot.showsCursor;

    const quint64 output = ++m_nextOutput;
    m_current = output;
    // What the computer plays is recorded from here on: our own sounds
    // would land in it.
    if (snapshot.systemAudio)
        m_hush = std::make_unique<SoundGate::Hush>();
    QPointer<TrackRecorder> self(this);
    StreamEvents events;
    events.interrupted = [self, output](const QString& reason) {
        QMetaObject::invokeMethod(
            self, [self, output, reason] { if (self) self->interrupted(output, reason); }, Qt::QueuedConnection);
    };
    events.audioLost = [self, output](Input input, const QString& reason) {
        QMetaObject::invokeMethod(
            self, [self, output, input, reason] { if (self) self->audioLost(output, input, reason); }, Qt::QueuedConnection);
    };
    events.began = [self, output] {
        QMetaObject::invokeMethod(
            self, [self, output] { if (self) self->began(output); }, Qt::QueuedConnection);
    };
    m_env.openStream(request, std::move(events), [self, run, output](std::unique_ptr<Stream> stream, const QString& error) {
        if (self)
            self->opened(run, output, std::move(stream), error);
    });
}

void TrackRecorder::opened(quint64 run, quint64 output, std::unique_ptr<Stream> stream, const QString& error)
{
    if (run != m_run || output != m_current) {
        if (stream)
            stream->stop([](const TrackRecordingSink::Result&) {});
        return;
    }
    if (!stream) {
        failStart(error);
        return;
    }
    if (!m_startError.isEmpty() || m_stopRequested) {
        const QString reason = m_startError.isEmpty() ? QStringLiteral("Aufnahme vor dem Start abgebrochen.") : m_startError;
        QPointer<TrackRecorder> self(this);
        // The sink is finished before the start counts as failed.
        stream->stop([self, run, reason](const TrackRecordingSink::Result&) {
            if (self && run == self->m_run)
                self->failStart(reason);
        });
        return;
    }
    m_stream = std::move(stream);
    if (m_stream->waitsForDesktop()) {
        // Nothing is recorded until the desktop shares the screen (it may ask
        // the user first): the start stays in preparation till then.
        setWaiting(true);
        setMessage(DesktopShare::waitingText());
        return;
    }
    began(output);
}

void TrackRecorder::began(quint64 output)
{
    if (output != m_current || !m_stream || m_recording)
        return;
    setWaiting(false);
    setLast(std::nullopt);
    setRecording(true);
    setMessage(QStringLiteral("Mehrspur-Aufnahme läuft. Systemton und Mikrofon werden nicht miteinander vermischt."));
    setBusy(false);
}

void TrackRecorder::failStart(const QString& reason)
{
    m_current = 0;
    m_hush.reset();
    setMessage(QStringLiteral("Aufnahme konnte nicht starten: ") + reason);
    setBusy(false);
}

void TrackRecorder::stop()
{
    if (m_waiting) {
        endStream(QString());
        return;
    }
    if (m_busy) {
        if (!m_recording && m_current)
            m_stopRequested = true;
        return;
    }
    endStream(QString());
}

void TrackRecorder::endStream(const QString& interruption)
{
    if (!m_stream)
        return;
    setBusy(true);
    std::unique_ptr<Stream> stream = std::move(m_stream);
    m_current = 0;
    const bool waited = m_waiting;
    setWaiting(false);
    setRecording(false);
    QPointer<TrackRecorder> self(this);
    stream->stop([self, interruption, waited](const TrackRecordingSink::Result& result) {
        MemoryReturn::jobEnded();
        if (!self)
            return;
        self->m_hush.reset();
        if (result.summary) {
            // A picture may have come just before the stop: it is saved.
            qCInfo(lcTracks).noquote() << QStringLiteral("movie ended: saved, %1 frames, %2 missing (slots without a frame of their own)")
                                              .arg(result.summary->videoFrames)
                                              .arg(result.summary->missedSlots);
            self->setLast(result.summary);
            self->setMessage(savedText(*result.summary));
        } else if (waited) {
            // Given up, refused or failed before the desktop shared the
            // screen: the sink left nothing behind. The desktop's reason in
            // the words the simple recorder uses.
            self->setMessage(interruption.isEmpty()
                                 ? QStringLiteral("Aufnahme konnte nicht starten: Aufnahme vor dem Start abgebrochen.")
                                 : interruption);
        } else if (!interruption.isEmpty() && result.failure == QStringLiteral("Keine vollständigen Videobilder empfangen.")) {
            // Broken off before the first picture (the desktop refused the
            // screen): its reason, not the empty movie's.
            self->setMessage(QStringLiteral("Aufnahme-Stream unterbrochen: ") + interruption);
        } else {
            self->setMessage(QStringLiteral("Die Aufnahme konnte nicht abgeschlossen werden: ") + result.failure);
        }
        self->setBusy(false);
    });
}

void TrackRecorder::interrupted(quint64 output, const QString& reason)
{
    if (output != m_current)
        return;
    if (m_waiting) {
        endStream(reason);
        return;
    }
    if (m_recording) {
        // The movie so far is still finished; the stop's messages follow.
        setMessage(QStringLiteral("Aufnahme-Stream unterbrochen: ") + reason);
        if (m_busy)
            stop();
        else
            endStream(reason);
        return;
    }
    if (m_busy && m_startError.isEmpty())
        m_startError = reason;
}

void TrackRecorder::audioLost(quint64 output, Input input, const QString& reason)
{
    if (output != m_current || !m_recording)
        return;
    setMessage((input == Input::microphone ? QStringLiteral("Mehrspur-Aufnahme läuft ohne Mikrofon: ")
                                           : QStringLiteral("Mehrspur-Aufnahme läuft ohne Systemton: "))
               + reason);
}

void TrackRecorder::revealLast()
{
    if (m_last)
        revealSaved(QStringLiteral("Aufnahme"), m_last->url);
}

void TrackRecorder::revealSaved(const QString& what, const QString& path)
{
    QPointer<TrackRecorder> self(this);
    m_env.reveal(path, [self, what, path](bool shown) {
        if (self && !shown)
            self->setMessage(RecordingDesk::savedWithoutFileManager(what, path));
    });
}

void TrackRecorder::exportLastGIF()
{
    if (!m_last || m_busy)
        return;
    setBusy(true);
    setMessage(QStringLiteral("GIF wird erzeugt…"));
    QPointer<TrackRecorder> self(this);
    m_env.exportGIF(m_last->url, [self](std::optional<QString> gif) {
        if (!self)
            return;
        if (gif) {
            self->setMessage(QStringLiteral("GIF gesichert: ") + QFileInfo(*gif).fileName());
            self->revealSaved(QStringLiteral("GIF"), *gif);
        } else {
            self->setMessage(QStringLiteral("GIF liess sich nicht erzeugen."));
        }
        self->setBusy(false);
    });
}
