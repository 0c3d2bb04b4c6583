#include "features/capture/screen_recorder.h"

#include "core/memory_return.h"
#include "core/prefs.h"
#include "core/toasts.h"
#include "features/capture/desktop_recording_desk.h"
#include "features/capture/desktop_share.h"
#include "features/capture/rules/capture_plan.h"
#include "features/capture/rules/zoom_plan.h"
#include "features/capture/service/capture_files.h"
#include "platform/screen_source.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimeZone>
#include <QTimer>
#include <QtConcurrent>

#include <memory>

Q_LOGGING_CATEGORY(lcRecorder, "ch.tarnwick.quellix.capture.recorder")

namespace {

/// A grab of the X screen feeding a movie writer. The source's thread pushes
/// into the writer, so the source ends before the writer is told to finish.
class GrabStream final : public ScreenRecorder::Stream {
public:
    GrabStream(std::unique_ptr<ScreenSource> source, std::shared_ptr<MovieWriter> writer)
        : m_source(std::move(source)), m_writer(std::move(writer))
    {
    }
    ~GrabStream() override { stop(); }
    void stop() override
    {
        m_source->stop();
        m_writer->finish();
    }
    QString endReason() const override { return m_source->endReason(); }
    bool waitsForDesktop() const override { return m_source->asksFirst(); }

private:
    std::unique_ptr<ScreenSource> m_source;
    std::shared_ptr<MovieWriter> m_writer;
};

/// Opens the encoder off the main thread (the first use loads the recording
/// library), then starts the grab on the main thread.
void openGrabStream(const ScreenRecorder::StreamRequest& request, ScreenRecorder::StreamEvents events,
                    ScreenRecorder::Ready ready)
{
    using Opened = std::pair<std::shared_ptr<MovieWriter>, QString>;
    auto* watcher = new QFutureWatcher<Opened>(&ScreenRecorder::shared());
    QObject::connect(watcher, &QFutureWatcher<Opened>::finished, watcher, [watcher, request, events, ready] {
        watcher->deleteLater();
        const Opened opened = watcher->result();
        std::shared_ptr<MovieWriter> writer = opened.first;
        if (!writer) {
            qCWarning(lcRecorder).noquote() << opened.second;
            ready(nullptr);
            return;
        }
        std::unique_ptr<ScreenSource> source = ScreenSource::create();
        MovieWriter* sink = writer.get();
        QString error;
        const bool started = source->start(
            request.region, request.fps,
            DesktopShare::tellingFirst(
                [sink](const ScreenSource::Frame& f) { sink->pushVideo(f.pixels, f.stride, f.size, f.monotonicNs); },
                events.began),
            events.stopped, &error);
        if (!started) {
            qCWarning(lcRecorder).noquote() << "grab did not start:" << error;
            writer->finish();
            ready(nullptr);
            return;
        }
        ready(std::make_unique<GrabStream>(std::move(source), std::move(writer)));
    });
    const MovieWriter::Config config{request.file, request.region.size(), request.fps};
    watcher->setFuture(QtConcurrent::run([config, finished = events.finished]() -> Opened {
        QString error;
        std::unique_ptr<MovieWriter> writer = MovieWriter::open(config, finished, &error);
        return {std::shared_ptr<MovieWriter>(std::move(writer)), error};
    }));
}

/// The desktop's recording desk, the grab stream, the zoom setting and the
/// toasts.
class DesktopRecorderEnvironment final : public DesktopRecordingDesk<ScreenRecorder::Environment> {
public:
    using DesktopRecordingDesk::DesktopRecordingDesk;
    void openStream(const ScreenRecorder::StreamRequest& request, ScreenRecorder::StreamEvents events,
                    ScreenRecorder::Ready ready) override
    {
        openGrabStream(request, std::move(events), std::move(ready));
    }
    bool zoom() const override { return Prefs::shared().recordZoomCursor(); }
    void toast(const Toast& toast, double seconds) override { Toasts::show(toast, seconds); }
};

} // namespace

ScreenRecorder& ScreenRecorder::shared()
{
    static auto* instance = [] {
        static DesktopRecorderEnvironment env(CaptureServices::shared());
        auto* recorder = new ScreenRecorder(env);
        // A recording running at the end of the program is still saved.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, recorder, [recorder] {
            recorder->stop();
            if (!MovieWriter::waitForAll(5000))
                qCWarning(lcRecorder) << "a movie was not finished before the end";
        });
        return recorder;
    }();
    return *instance;
}

ScreenRecorder::ScreenRecorder(Environment& environment, QObject* parent) : QObject(parent), m_env(environment) {}

ScreenRecorder::~ScreenRecorder() = default;

void ScreenRecorder::toggle()
{
    QTimer::singleShot(0, this, [this] {
        if (m_recording || isWaitingForDesktop())
            stop();
        else
            start();
    });
}

void ScreenRecorder::setStarting(bool starting)
{
    if (m_starting == starting)
        return;
    m_starting = starting;
    Q_EMIT startingChanged(starting);
}

void ScreenRecorder::start()
{
    if (m_recording || m_starting)
        return;
    setStarting(true);
    if (!m_env.available()) {
        m_env.toast(Toast(QStringLiteral("lock.shield"), m_env.unavailableReason(), true), 8);
        setStarting(false);
        return;
    }
    if (m_env.islandOpen()) {
        // Our own windows cannot be left out of an X grab: the island closes
        // to its pill first.
        m_env.closeIsland();
        QTimer::singleShot(m_env.islandDelayMilliseconds(), this, &ScreenRecorder::prepare);
        return;
    }
    prepare();
}

void ScreenRecorder::prepare()
{
    const QList<QRect> displays = m_env.displays();
    if (displays.isEmpty()) {
        failStart();
        return;
    }
    const QPoint mouse = m_env.pointer();
    std::optional<QRect> under;
    for (const QRect& d : displays) {
        if (d.contains(mouse)) {
            under = d;
            break;
        }
    }
    const QRect display = under.value_or(displays.constFirst());
    QRect region;
    if (under && m_env.zoom()) {
        const QRectF local = ZoomPlan::sourceRectTopDown(display, mouse, 0.5);
        region = QRect(display.topLeft() + QPoint(int(local.x()), int(local.y())), ZoomPlan::outputSize(local.size(), 1));
    } else {
        region = QRect(display.topLeft(), ZoomPlan::outputSize(display.size(), 1));
    }
    StreamRequest request;
    request.region = region;
    request.file = CaptureFiles::freeURL(m_env.folder(), CapturePlan::recordingName(m_env.now(), QTimeZone::systemTimeZone()));

    const quint64 output = ++m_nextOutput;
    QPointer<ScreenRecorder> self(this);
    StreamEvents events;
    events.finished = [self, output](const MovieWriter::Outcome& outcome) {
        QMetaObject::invokeMethod(
            self, [self, output, outcome] { if (self) self->outputEnded(output, outcome); }, Qt::QueuedConnection);
    };
    events.stopped = [self, output] {
        QMetaObject::invokeMethod(
            self, [self, output] { if (self) self->streamStopped(output); }, Qt::QueuedConnection);
    };
    events.began = [self, output] {
        QMetaObject::invokeMethod(
            self, [self, output] { if (self) self->began(output); }, Qt::QueuedConnection);
    };
    const QString file = request.file;
    m_env.openStream(request, std::move(events), [self, output, file](std::unique_ptr<Stream> stream) {
        if (self)
            self->opened(output, file, std::move(stream));
    });
}

void ScreenRecorder::opened(quint64 output, const QString& file, std::unique_ptr<Stream> stream)
{
    if (!stream) {
        failStart();
        return;
    }
    m_stream = std::move(stream);
    m_current = output;
    m_files.insert(output, file);
    if (m_stream->waitsForDesktop()) {
        // Nothing is recorded until the desktop shares the screen (it may
        // ask the user first): the start stays in preparation till then.
        Q_EMIT startingChanged(true);
        m_env.toast(Toast(QStringLiteral("record.circle"), DesktopShare::waitingText(), false), 8);
        return;
    }
    began(output);
}

void ScreenRecorder::began(quint64 output)
{
    if (output != m_current || !m_stream || m_recording)
        return;
    m_started = m_env.now();
    Q_EMIT startedChanged();
    m_recording = true;
    Q_EMIT isRecordingChanged(true);
    m_env.toast(Toast(QStringLiteral("record.circle"), QStringLiteral("Aufnahme läuft"), true), 4);
    setStarting(false);
}

void ScreenRecorder::failStart()
{
    m_env.toast(Toast(QStringLiteral("exclamationmark.triangle"), QStringLiteral("Aufnahme liess sich nicht starten"), true), 4);
    setStarting(false);
}

void ScreenRecorder::stop()
{
    if (!m_stream)
        return;
    if (!m_recording)
        m_givenUp.insert(m_current);
    m_stream->stop();
    goIdle();
}

void ScreenRecorder::goIdle()
{
    m_stream.reset();
    m_current = 0;
    if (m_recording) {
        m_recording = false;
        Q_EMIT isRecordingChanged(false);
    }
    if (m_started.isValid()) {
        m_started = QDateTime();
        Q_EMIT startedChanged();
    }
    setStarting(false);
}

void ScreenRecorder::streamStopped(quint64 output)
{
    if (output != m_current || !m_stream)
        return;
    const QString reason = m_stream->endReason();
    if (!reason.isEmpty())
        m_endReasons.insert(output, reason);
    // The movie so far is still finished and reported.
    m_stream->stop();
    goIdle();
}

void ScreenRecorder::outputEnded(quint64 output, const MovieWriter::Outcome& outcome)
{
    const QString endReason = m_endReasons.take(output);
    const bool givenUp = m_givenUp.remove(output);
    // The writer's thread has let go of its frames and its encoder.
    MemoryReturn::jobEnded();
    if (!m_files.remove(output))
        return;
    qCInfo(lcRecorder).noquote() << QStringLiteral("movie ended: %1, %2 frames, %3 missing (slots without a frame of their own), %4 grabs dropped %5")
                                        .arg(outcome.ok ? QStringLiteral("saved") : QStringLiteral("failed"))
                                        .arg(outcome.frames)
                                        .arg(outcome.missed)
                                        .arg(outcome.skipped)
                                        .arg(outcome.error)
                                        .trimmed();
    if (!outcome.ok && givenUp) {
        // The user gave the start up before the desktop shared the screen.
        m_env.toast(Toast(QStringLiteral("xmark.circle"), QStringLiteral("Aufnahme abgebrochen"), false), 4);
        return;
    }
    if (!outcome.ok) {
        // A screen the desktop refused says so rather than a bare failure.
        m_env.toast(Toast(QStringLiteral("exclamationmark.triangle"),
                          endReason.isEmpty() ? QStringLiteral("Aufnahme fehlgeschlagen") : endReason, true),
                    endReason.isEmpty() ? 4 : 8);
        // A movie that can no longer be written must not look like a running
        // recording; a late report of an older one changes nothing here.
        if (output == m_current && m_stream) {
            m_stream->stop();
            goIdle();
        }
        return;
    }
    if (m_lastURL != outcome.path) {
        m_lastURL = outcome.path;
        Q_EMIT lastURLChanged(m_lastURL);
    }
    revealSaved(QStringLiteral("Aufnahme"), outcome.path);
}

void ScreenRecorder::revealSaved(const QString& what, const QString& path)
{
    m_env.toast(Toast(QStringLiteral("checkmark.circle"), QStringLiteral("%1 in %2 gesichert").arg(what, folderName(path)), false), 4);
    // Where no file manager shows the file, the notice says where it lies.
    QPointer<ScreenRecorder> self(this);
    m_env.reveal(path, [self, what, path](bool shown) {
        if (self && !shown)
            self->m_env.toast(Toast(QStringLiteral("checkmark.circle"), RecordingDesk::savedWithoutFileManager(what, path), false), 8);
    });
}

QString ScreenRecorder::folderName(const QString& path)
{
    const QString name = QFileInfo(path).absoluteDir().dirName();
    return name.isEmpty() ? QStringLiteral("Downloads") : name;
}

void ScreenRecorder::exportLastGIF()
{
    if (m_lastURL.isEmpty() || m_exportingGIF)
        return;
    m_exportingGIF = true;
    Q_EMIT exportingGIFChanged(true);
    QPointer<ScreenRecorder> self(this);
    m_env.exportGIF(m_lastURL, [self](std::optional<QString> gif) {
        if (!self)
            return;
        if (gif) {
            self->revealSaved(QStringLiteral("GIF"), *gif);
        } else {
            self->m_env.toast(
                Toast(QStringLiteral("exclamationmark.triangle"), QStringLiteral("GIF liess sich nicht erzeugen"), true), 4);
        }
        self->m_exportingGIF = false;
        Q_EMIT self->exportingGIFChanged(false);
    });
}
