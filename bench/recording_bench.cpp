// Screen recording against ffmpeg's own X11 grab with libx264 "veryfast",
// the tool a user would reach for, in both its frame-rate modes: the
// default (a late grab repeated and the next dropped, to hold the rate) and
// `-fps_mode passthrough` (every grab once, with its own time, as our
// writers write). Where this user may lower a nice level, as the program's
// recording threads do, passthrough runs once more at the level of our
// writer and encoders (where nearly all of a recording's CPU goes; our grab
// runs lower still): the two pipelines side by side apart from the
// scheduling and the encoder's tuning (below); the goals are taken against
// ffmpeg as a user starts it. The same 1920 × 1080 screen
// with the same moving picture (see `picture` below), recorded at 30 frames
// a second for the same time, in interleaved rounds whose order turns. Three of
// ours beside it: the simple recorder's writer and the multi-track writer
// (with both sound tracks from the sound server) run in this process, and
// the real program records, a fresh program every round, so each of its
// recordings is the first after its start. It is started and stopped the way
// `quellix --action toggleRecording` does it, over its activation socket, but
// from this process: a command's own start on the crowded cores would fall
// into the recording's first and last moments, where ffmpeg stops by itself.
//
// Kept frames are counted in the files, not in the recorders' own counts:
// the picture (a process of its own) draws a clock as a bar code 60 times a
// second, ffmpeg decodes every movie, and a frame that shows no reading of
// its own (dropped, repeated, or taken twice in one reading) is missing.
// Beside that count, the slots in which a movie held its last picture (its
// next frame's reading two slots or more on) are told, where they lie and as
// a share: a recorder that catches up after a late grab with two frames in
// one slot keeps a reading for every slot, and misses none by the count,
// while its movie stood still meanwhile.
// CPU counts every process of a side: this process for the writers (it
// does nothing else meanwhile), the program's process, ffmpeg's process,
// and for each the X server's share while it records (the server serves
// the grabs): its CPU then less what it spends on the picture alone,
// measured before the rounds. Left out: the
// picture's own process (for neither side), and for the multi-track run the
// sound server that feeds it (ffmpeg records no sound). CPU is compared per kept frame, so a
// recorder cannot look cheap by dropping frames. The goal, in every case: no
// more missing than ffmpeg with `-fps_mode passthrough` beside it, and under
// 1 % on idle cores and with one job per core, at no more CPU per kept
// frame. The program's own log line (its count of the slots it got no
// frame for) is printed under its figures, and each movie's size beside:
// ours encode every frame as it comes (x264's "zerolatency" tuning), ffmpeg
// as started keeps its look-ahead; both write H.264 at the same preset and
// quality setting.
//
// Everything runs on the first `cores` cores this process may use (pin the
// X server alike):
//   taskset -c 0,1 Xvfb :7 -screen 0 1920x1080x24 &   (or -displayfd; the server is found by its socket)
//   DISPLAY=:7 taskset -c 0,1 scripts/with-pulse.sh build/bench/bin/recording_bench [seconds] [cores] [rounds] [loads] [picture]
// `loads` lists the crowded cases, in CPU-bound jobs per core beside the
// recorders (default 0,1,2): each is a busy loop (a process of this bench
// that only counts), started `jobs × cores` times on the same cores, as a
// build with that many jobs per core would crowd them. Every case runs its
// own rounds of every side with the load running throughout.
// `picture` is what moves on the screen: "screen" (the default), moving
// bands over the whole screen, an encoder's hardest case; or "window", one
// window of 800 × 450 in the screen's bottom-left corner with the same
// bands, the rest of the screen still, as a user records a video or a
// program at work. `rounds` is five unless given. With the whole screen
// moving, every round tells each of ours beside ffmpeg passthrough, frames
// missing on both sides; one of ours missing more in any round (not only in
// the medians) fails the bench with exit status 4, and a side that failed
// voids it with 3.

#include "bench_process.h"
#include "core/action_cli.h"
#include "core/defaults.h"
#include "core/thread_priority.h"
#include "features/capture/service/movie_writer.h"
#include "features/capture/service/track_recording_sink.h"
#include "frame_counter.h"
#include "platform/audio_capture.h"
#include "platform/screen_source.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <sched.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

namespace {

constexpr int fps = 30;
/// The levels the program's recording threads run at where the system grants them.
constexpr int ourGrabNice = ThreadPriority::grabNice;
constexpr int ourNice = ThreadPriority::encodeNice;

double cpuOf(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

/// The X server's CPU seconds per second while it only shows the picture.
double serverIdleRate = 0;

/// User and system seconds of a process, all its threads, from /proc.
double processCpu(qint64 pid)
{
    if (pid <= 0)
        return 0;
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

/// The X server of $DISPLAY, or 0: the process at the other end of the
/// display's socket (found however the server was started, also with
/// -displayfd, where no display number stands on its command line).
qint64 xServer()
{
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    if (colon < 0 || (colon > 0 && display.left(colon) != "unix"))
        return 0;
    QByteArray number = display.mid(colon + 1);
    if (const qsizetype dot = number.indexOf('.'); dot >= 0)
        number.truncate(dot);
    const QByteArray path = "/tmp/.X11-unix/X" + number;
    // The abstract name first (what the server listens on by default on
    // Linux), then the file.
    for (bool abstract : {true, false}) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return 0;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const size_t offset = abstract ? 1 : 0;
        std::memcpy(address.sun_path + offset, path.constData(), size_t(path.size()));
        const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + size_t(path.size()) + (abstract ? 0 : 1));
        ucred peer{};
        socklen_t size = sizeof peer;
        const bool found = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0
            && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.pid > 0;
        ::close(fd);
        if (found)
            return peer.pid;
    }
    return 0;
}

/// Lets the event loop run for `ms` without spinning: this process's CPU is
/// the writers' while they record.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Run {
    bool ok = false;
    double cpu = 0;
    double server = 0;
    CountedFrames counted;
    /// The writer's own count of skipped frames (ours only).
    quint64 skipped = 0;
    /// The share of the movie's slots in which the picture drew nothing new.
    double undrawn = 0;
    /// The movie file's size: the sides' output compared, not only their work.
    qint64 bytes = 0;
    double total() const { return cpu + qMax(0.0, server); }
    double perKept() const { return counted.distinct > 0 ? total() / counted.distinct : 0; }
    /// Counts the movie's frames and takes its size.
    void read(const QString& movie)
    {
        counted = countFrames(movie, fps);
        bytes = QFileInfo(movie).size();
    }
};

/// The grab and a writer in this process, as both recorders run them.
template <typename Open, typename Push, typename Finish>
Run inProcess(qint64 server, int seconds, Open open, Push push, Finish finish)
{
    Run r;
    const double before = cpuOf(RUSAGE_SELF);
    const double serverBefore = processCpu(server);
    QElapsedTimer serverWindow;
    serverWindow.start();
    if (!open())
        return r;
    std::unique_ptr<ScreenSource> source = ScreenSource::create();
    QString error;
    if (!source->start(QRect(0, 0, 1920, 1080), fps, push, {}, &error)) {
        std::fprintf(stderr, "source: %s\n", qPrintable(error));
        return r;
    }
    spin(seconds * 1000);
    source->stop();
    const std::optional<QString> movie = finish();
    MovieWriter::waitForAll(120000);
    r.cpu = cpuOf(RUSAGE_SELF) - before;
    r.server = processCpu(server) - serverBefore - serverIdleRate * double(serverWindow.elapsed()) / 1000;
    if (!movie)
        return r;
    r.read(*movie);
    r.ok = true;
    return r;
}

Run simple(const QString& folder, qint64 server, int seconds)
{
    std::mutex m;
    std::optional<MovieWriter::Outcome> outcome;
    std::unique_ptr<MovieWriter> writer;
    Run r = inProcess(
        server, seconds,
        [&] {
            QString error;
            writer = MovieWriter::open({folder + QStringLiteral("/simple.mov"), QSize(1920, 1080), fps},
                                       [&](const MovieWriter::Outcome& o) {
                                           std::lock_guard lock(m);
                                           outcome = o;
                                       },
                                       &error);
            if (!writer)
                std::fprintf(stderr, "writer: %s\n", qPrintable(error));
            return writer != nullptr;
        },
        [&](const ScreenSource::Frame& f) { writer->pushVideo(f.pixels, f.stride, f.size, f.monotonicNs); },
        [&]() -> std::optional<QString> {
            writer->finish();
            MovieWriter::waitForAll(120000);
            std::lock_guard lock(m);
            if (!outcome || !outcome->ok)
                return std::nullopt;
            return outcome->path;
        });
    std::lock_guard lock(m);
    if (outcome)
        r.skipped = outcome->skipped;
    return r;
}

Run tracks(const QString& folder, qint64 server, int seconds)
{
    std::mutex m;
    std::optional<TrackRecordingSink::Result> result;
    std::shared_ptr<TrackRecordingSink> sink;
    std::vector<std::unique_ptr<AudioCapture>> sound;
    Run r = inProcess(
        server, seconds,
        [&] {
            QString error;
            sink = TrackRecordingSink::open({folder + QStringLiteral("/tracks.mov"), QSize(1920, 1080), true, true, fps}, {}, &error);
            if (!sink) {
                std::fprintf(stderr, "sink: %s\n", qPrintable(error));
                return false;
            }
            for (auto [input, from, channels] :
                 {std::tuple{TrackRecordingSink::Input::systemAudio, AudioCapture::Source::systemAudio, 2},
                  std::tuple{TrackRecordingSink::Input::microphone, AudioCapture::Source::microphone, 1}}) {
                auto capture = AudioCapture::create(from);
                TrackRecordingSink* into = sink.get();
                capture->setStamped([into, input](const char* pcm, qsizetype bytes, qint64 ns) { into->appendAudio(input, pcm, bytes, ns); });
                capture->start({TrackRecordingSink::sampleRate, channels});
                sound.push_back(std::move(capture));
            }
            return true;
        },
        [&](const ScreenSource::Frame& f) { sink->appendVideo(f.pixels, f.stride, f.size, f.monotonicNs); },
        [&]() -> std::optional<QString> {
            for (auto& c : sound)
                c->stop();
            sink->finish([&](const TrackRecordingSink::Result& res) {
                std::lock_guard lock(m);
                result = res;
            });
            MovieWriter::waitForAll(120000);
            std::lock_guard lock(m);
            if (!result || !result->summary) {
                if (result)
                    std::fprintf(stderr, "tracks: %s\n", qPrintable(result->failure));
                return std::nullopt;
            }
            return result->summary->url;
        });
    std::lock_guard lock(m);
    if (result && result->summary)
        r.skipped = quint64(result->summary->skippedBuffers);
    return r;
}

/// The movies in a folder.
QStringList moviesIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("Bildschirmaufnahme *.mov")}, QDir::Files);
}

bool waitUntil(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        spin(20);
    }
    return true;
}

/// The real program, started afresh, recording through its action.
Run program(const QString& folder, qint64 server, int seconds, int round, QString* logged)
{
    Run r;
    const QString data = folder + QStringLiteral("/program-%1").arg(round);
    QDir(data).removeRecursively();
    const QString saved = data + QStringLiteral("/Ablage");
    QDir().mkpath(saved);
    {
        Defaults suite(QStringLiteral("ch.tarnwick.quellix.test.") + QFileInfo(data).fileName());
        suite.set(QStringLiteral("onboarded"), true);
        suite.set(QStringLiteral("island.mascot"), false);
        suite.set(QStringLiteral("modules"), QStringList{QStringLiteral("island"), QStringLiteral("screenshots")});
        suite.set(QStringLiteral("downloads.folder"), saved);
        suite.sync();
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("APP_DATA"), data);
    // Its own count of the frames it did not get, from its log.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("ch.tarnwick.quellix.capture.recorder.info=true"));
    QProcess app;
    app.setProcessChannelMode(QProcess::SeparateChannels);
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), QStringList());
    if (!app.waitForStarted())
        return r;
    // The program's own client of the activation socket, which finds the
    // running copy by the runtime folder this process shares with it.
    const auto toggle = [] { return ActionCLI::run(ActionCLI::toggleRecording) == 0; };
    // Ready once its island shows; then it rests a moment, as a program
    // does that has been running.
    const bool ready = waitUntil(
        [] {
            QProcess search;
            search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Quellix Insel$")});
            search.waitForFinished(5000);
            return !search.readAllStandardOutput().trimmed().isEmpty();
        },
        20000);
    spin(3000);
    const double before = processCpu(app.processId());
    const double serverBefore = processCpu(server);
    QElapsedTimer serverWindow;
    serverWindow.start();
    const auto growing = [&] { return !QDir(saved).entryList({QStringLiteral(".Bildschirmaufnahme*")}, QDir::Files | QDir::Hidden).isEmpty(); };
    if (!ready || !toggle() || !waitUntil(growing, 20000)) {
        std::fprintf(stderr, "the program did not start recording\n");
        app.kill();
        app.waitForFinished();
        return r;
    }
    spin(seconds * 1000);
    toggle();
    const bool done = waitUntil([&] { return moviesIn(saved).size() == 1 && !growing(); }, 120000);
    r.cpu = processCpu(app.processId()) - before;
    r.server = processCpu(server) - serverBefore - serverIdleRate * double(serverWindow.elapsed()) / 1000;
    app.terminate();
    if (!app.waitForFinished(10000)) {
        app.kill();
        app.waitForFinished();
    }
    for (const QByteArray& line : app.readAllStandardError().split('\n')) {
        if (const qsizetype at = line.indexOf("movie ended:"); at >= 0 && logged)
            *logged = QString::fromUtf8(line.mid(at));
    }
    if (!done)
        return r;
    r.read(QDir(saved).filePath(moviesIn(saved).constFirst()));
    r.ok = true;
    return r;
}

/// ffmpeg's grab, in its default frame-rate mode (a late grab is written
/// twice and the next one dropped, to keep the rate) or with
/// `-fps_mode passthrough` (each grab written once with its own time, as
/// our writers do).
Run ffmpeg(const QString& out, qint64 server, int seconds, bool passthrough, int nice = 0)
{
    Run r;
    const double serverBefore = processCpu(server);
    QElapsedTimer serverWindow;
    serverWindow.start();
    const double before = cpuOf(RUSAGE_CHILDREN);
    QProcess p;
    if (nice != 0)
        p.setChildProcessModifier([nice] { ::setpriority(PRIO_PROCESS, 0, nice); });
    p.start(QStringLiteral("ffmpeg"),
            QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("x11grab"),
             QStringLiteral("-framerate"), QString::number(fps), QStringLiteral("-video_size"), QStringLiteral("1920x1080"),
             QStringLiteral("-i"), qEnvironmentVariable("DISPLAY"), QStringLiteral("-t"), QString::number(seconds),
             QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
             QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")}
                + (passthrough ? QStringList{QStringLiteral("-fps_mode"), QStringLiteral("passthrough")} : QStringList())
                + QStringList{out});
    if (!p.waitForStarted())
        return r;
    while (p.state() != QProcess::NotRunning)
        p.waitForFinished(50);
    // ffmpeg is the one child that ended meanwhile.
    r.cpu = cpuOf(RUSAGE_CHILDREN) - before;
    r.server = processCpu(server) - serverBefore - serverIdleRate * double(serverWindow.elapsed()) / 1000;
    if (p.exitCode() != 0)
        return r;
    r.read(out);
    r.ok = true;
    return r;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void print(const char* name, int round, const Run& r, int seconds, const QString& logged = {})
{
    if (!r.ok) {
        Bench::sideFailed(std::string("round ") + std::to_string(round) + " " + name, "the recording failed");
    } else {
        std::printf("round %d  %-26s %4d of %4d frames kept (%5.2f %% missing), %6.2f CPU s (%5.2f of them the X server), "
                    "%.3f CPU s per recorded s, %.2f CPU ms per kept frame, movie %.1f MB",
                    round, name, r.counted.distinct, r.counted.expected, 100 * r.counted.missing(), r.total(), r.server,
                    r.total() / seconds, 1000 * r.perKept(), double(r.bytes) / 1e6);
        if (r.skipped)
            std::printf(", %llu skipped by the writer", static_cast<unsigned long long>(r.skipped));
        if (!r.counted.gaps.isEmpty())
            std::printf(" (missing: %s)", qPrintable(r.counted.gapsText()));
        std::printf("; the picture drew nothing new in %.2f %% of the slots\n", 100 * r.undrawn);
        if (!logged.isEmpty())
            std::printf("         its log: %s\n", qPrintable(logged));
    }
    std::fflush(stdout);
}

/// Says "shown" on its output the first time the window is exposed.
class ExposedOnce final : public QObject {
public:
    explicit ExposedOnce(QWindow* window) : m_window(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Expose && m_window->isExposed()) {
            m_window->removeEventFilter(this);
            std::printf("shown\n");
            std::fflush(stdout);
        }
        return false;
    }

private:
    QWindow* m_window;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--picture") == 0) {
        if (argc != 4 || (qstrcmp(argv[3], "window") != 0 && qstrcmp(argv[3], "screen") != 0)) {
            std::fprintf(stderr, "usage: recording_bench --picture <file for the drawn slots> screen|window\n");
            return 2;
        }
        QApplication app(argc, argv);
        FrameCounter picture;
        if (!picture.logDrawnTo(QString::fromLocal8Bit(argv[2])))
            return 1;
        if (qstrcmp(argv[3], "window") == 0)
            picture.setGeometry(FrameCounter::cornerWindow(QRect(0, 0, 1920, 1080)));
        else
            picture.setGeometry(0, 0, 1920, 1080);
        picture.show();
        // "shown" once the window manager has put the picture on the screen.
        ExposedOnce said(picture.windowHandle());
        return app.exec();
    }
    if (argc > 1 && qstrcmp(argv[1], "--burn") == 0) {
        // One CPU-bound job: counts until it is ended.
        volatile unsigned long long n = 0;
        for (;;)
            n = n + 1;
    }
    const char* usage = "recording_bench [seconds ≥ 5] [cores] [rounds] [busy jobs per core, e.g. 0,1,2] [screen|window]";
    const int seconds = Bench::numberArgument(argc, argv, 1, 20, 5, usage);
    const int cores = Bench::numberArgument(argc, argv, 2, 2, 1, usage);
    const int rounds = Bench::numberArgument(argc, argv, 3, 5, 1, usage);
    std::vector<int> loads;
    for (const QByteArray& n : QByteArray(argc > 4 ? argv[4] : "0,1,2").split(','))
        loads.push_back(qMax(0, n.toInt()));
    const QString kind = QString::fromLatin1(argc > 5 ? argv[5] : "screen");
    if (kind != QLatin1String("screen") && kind != QLatin1String("window")) {
        std::fprintf(stderr, "picture: screen or window\n");
        return 2;
    }
    // Every thread, and every process started from here, on the first cores
    // this process may use (a `taskset` around the bench keeps its say).
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ::sched_getaffinity(0, sizeof allowed, &allowed);
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c = 0, taken = 0; c < CPU_SETSIZE && taken < cores; ++c) {
        if (CPU_ISSET(c, &allowed)) {
            CPU_SET(c, &set);
            ++taken;
        }
    }
    ::sched_setaffinity(0, sizeof set, &set);
    // The program's settings and files go to a folder of their own.
    QTemporaryDir home;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, QFile::encodeName(home.filePath(QString::fromLatin1(name))));
    const Bench::SessionBus bus(home.path().toStdString());
    bus.share();
    QApplication app(argc, argv);
    std::printf("recording %d s of 1920 x 1080 at %d frames a second on %d cores, %d rounds; moving: %s\n", seconds, fps, cores,
                rounds, kind == QLatin1String("window") ? "one window of 800 x 450, the rest of the screen still" : "the whole screen");
    const qint64 server = xServer();
    if (!server)
        std::printf("the X server's process was not found: its share is counted for neither side\n");

    QTemporaryDir dir;
    // What the picture drew, reading by reading: a slot in which it drew
    // nothing new (its process held up by the crowd) is one no recorder can
    // keep, and is told beside each side's missing frames.
    const QString drawn = dir.filePath(QStringLiteral("drawn.txt"));
    QProcess picture;
    picture.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--picture"), drawn, kind});
    if (!picture.waitForReadyRead(20000)) {
        std::fprintf(stderr, "the picture did not show\n");
        return 1;
    }
    constexpr int sides = 6;
    enum Side { ffmpegDefault, ffmpegPassthrough, ffmpegRaised, writer, multiTrack, ours };
    const QByteArray raisedName = QByteArray("ffmpeg passthrough at ") + QByteArray::number(ourNice);
    const char* names[sides] = {"ffmpeg x11grab x264", "ffmpeg x264 passthrough", raisedName.constData(),
                                "Quellix writer", "Quellix multi-track", "Quellix program"};
    const bool raised = ThreadPriority::kernelGrants(ourGrabNice);
    std::printf("compared: each Quellix side against ffmpeg in both frame-rate modes, CPU per kept frame and frames missing;\n"
                "the order of the sides turns each round\n");
    if (raised)
        std::printf("Quellix's grab runs at nice %d and its writer and encoders at %d here (the kernel grants it to this\n"
                    "user); ffmpeg runs as a user starts it, and once more at %d, for the like-with-like view of the pipelines\n",
                    ourGrabNice, ourNice, ourNice);
    else
        std::printf("this user may not lower a nice level: Quellix's recording threads run at the ordinary level unless\n"
                    "RealtimeKit grants it (see its log), and ffmpeg at nice %d is left out\n", ourNice);
    int programRuns = 0;
    // With the whole screen moving, each of ours must miss no more frames
    // than ffmpeg passthrough in every round, not only in the medians: a
    // recorder that loses frames whenever the cores are taken from it for a
    // moment shows there, between rounds that were clean.
    const bool wholeScreen = kind == QLatin1String("screen");
    bool ruleBroken = false;
    std::vector<QString> summary;
    for (const int load : loads) {
        // The crowd: busy loops on the same cores, running through every
        // round of this case.
        std::vector<std::unique_ptr<QProcess>> crowd;
        for (int j = 0; j < load * cores; ++j) {
            auto job = std::make_unique<QProcess>();
            job->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--burn")});
            job->waitForStarted();
            crowd.push_back(std::move(job));
        }
        std::printf("\n== %d CPU-bound job(s) per core (%d busy loops) beside the recorders on the same %d cores\n", load,
                    load * cores, cores);
        if (server) {
            const double before = processCpu(server);
            spin(5000);
            serverIdleRate = (processCpu(server) - before) / 5;
            std::printf("the X server spends %.3f CPU s per s on the picture alone; that is taken off its share\n", serverIdleRate);
        }
        std::vector<double> missing[sides], perKept[sides], rate[sides], undrawn[sides], held[sides], megabytes[sides];
        for (int round = 1; round <= rounds; ++round) {
            Run runs[sides];
            for (int i = 0; i < sides; ++i) {
                // The order turns each round, so that none always records
                // first (on a cold cache) or right after the program's start.
                const int side = (i + round - 1) % sides;
                QString logged;
                switch (side) {
                case ffmpegDefault:
                    runs[side] = ffmpeg(dir.filePath(QStringLiteral("x264-%1-%2.mov").arg(load).arg(round)), server, seconds, false);
                    break;
                case ffmpegPassthrough:
                    runs[side] = ffmpeg(dir.filePath(QStringLiteral("x264-passthrough-%1-%2.mov").arg(load).arg(round)), server,
                                        seconds, true);
                    break;
                case ffmpegRaised:
                    if (!raised)
                        continue;
                    runs[side] = ffmpeg(dir.filePath(QStringLiteral("x264-raised-%1-%2.mov").arg(load).arg(round)), server,
                                        seconds, true, ourNice);
                    break;
                case writer:
                    runs[side] = simple(dir.path(), server, seconds);
                    break;
                case multiTrack:
                    runs[side] = tracks(dir.path(), server, seconds);
                    break;
                default:
                    runs[side] = program(dir.path(), server, seconds, ++programRuns, &logged);
                    break;
                }
                runs[side].undrawn = undrawnShare(drawn, runs[side].counted, fps);
                print(names[side], round, runs[side], seconds, logged);
            }
            if (wholeScreen && !runs[ffmpegPassthrough].ok)
                std::printf("round %d: no comparison, ffmpeg passthrough failed\n", round);
            if (wholeScreen && runs[ffmpegPassthrough].ok) {
                for (const int side : {writer, multiTrack, ours}) {
                    if (!runs[side].ok)
                        continue;
                    const int theirs =
                        qMax(0, runs[ffmpegPassthrough].counted.expected - runs[ffmpegPassthrough].counted.distinct);
                    const int mine = qMax(0, runs[side].counted.expected - runs[side].counted.distinct);
                    const bool holds = runs[side].counted.missing() <= runs[ffmpegPassthrough].counted.missing();
                    if (!holds)
                        ruleBroken = true;
                    std::printf("round %d: %s %d missing (%.2f %%), %s %d missing (%.2f %%): %s\n", round, names[side], mine,
                                100 * runs[side].counted.missing(), names[ffmpegPassthrough], theirs,
                                100 * runs[ffmpegPassthrough].counted.missing(), holds ? "no more" : "MORE (the goal is broken)");
                }
            }
            std::fflush(stdout);
            for (int i = 0; i < sides; ++i) {
                if (runs[i].ok) {
                    missing[i].push_back(runs[i].counted.missing());
                    held[i].push_back(runs[i].counted.held());
                    perKept[i].push_back(runs[i].perKept());
                    rate[i].push_back(runs[i].total() / seconds);
                    undrawn[i].push_back(runs[i].undrawn);
                    megabytes[i].push_back(double(runs[i].bytes) / 1e6);
                }
            }
            for (const char* movie : {"simple.mov", "tracks.mov"})
                QFile::remove(dir.filePath(QString::fromLatin1(movie)));
            for (const QString& movie : QDir(dir.path()).entryList({QStringLiteral("x264-*.mov")}, QDir::Files))
                QFile::remove(dir.filePath(movie));
        }
        for (auto& job : crowd) {
            job->kill();
            job->waitForFinished();
        }
        std::printf("medians over the rounds with %d job(s) per core:\n", load);
        for (int i = 0; i < sides; ++i) {
            if (missing[i].empty())
                continue;
            const QString line = QString::asprintf("  %-26s %5.2f %% missing (%5.2f %% never drawn, %5.2f %% held), %.3f CPU s per "
                                                   "recorded s, %.2f CPU ms per kept frame, movie %.1f MB",
                                                   names[i], 100 * median(missing[i]), 100 * median(undrawn[i]), 100 * median(held[i]),
                                                   median(rate[i]), 1000 * median(perKept[i]), median(megabytes[i]));
            std::printf("%s\n", qPrintable(line));
            summary.push_back(QStringLiteral("%1 job(s)/core ").arg(load) + line.trimmed());
        }
        // The goals hold against ffmpeg as a user starts it; the one at the
        // same nice level tells the pipelines apart from the scheduling.
        const bool valid = Bench::ratiosValid();
        for (const int mode : {ffmpegDefault, ffmpegPassthrough, ffmpegRaised}) {
            if (!valid)
                break;
            if (missing[mode].empty())
                continue;
            const char* goal = mode == ffmpegRaised ? "" : " (goal <= 1.0)";
            const double theirs = median(perKept[mode]);
            if (theirs > 0) {
                std::printf("ratio of CPU per kept frame, ours / %s%s: writer %.2f, multi-track %.2f, program %.2f\n", names[mode],
                            goal, median(perKept[writer]) / theirs, median(perKept[multiTrack]) / theirs,
                            median(perKept[ours]) / theirs);
            }
            std::printf("missing frames, ours less %s%s: writer %+.2f, multi-track %+.2f, program %+.2f\n", names[mode],
                        mode == ffmpegRaised ? "" : " (goal <= 0 points)", 100 * (median(missing[writer]) - median(missing[mode])),
                        100 * (median(missing[multiTrack]) - median(missing[mode])),
                        100 * (median(missing[ours]) - median(missing[mode])));
            std::printf("slots held, ours less %s: writer %+.2f, multi-track %+.2f, program %+.2f\n", names[mode],
                        100 * (median(held[writer]) - median(held[mode])), 100 * (median(held[multiTrack]) - median(held[mode])),
                        100 * (median(held[ours]) - median(held[mode])));
        }
        std::fflush(stdout);
    }
    std::printf("\nall cases:\n");
    for (const QString& line : summary)
        std::printf("  %s\n", qPrintable(line));
    picture.kill();
    picture.waitForFinished();
    if (ruleBroken)
        std::printf("FAILED: in a round one of ours missed more frames than ffmpeg passthrough (exit status 4)\n");
    return Bench::exitStatus(ruleBroken ? 4 : 0);
}
