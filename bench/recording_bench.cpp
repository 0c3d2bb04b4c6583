// Screen recording against ffmpeg's own X11 grab with libx264 "veryfast"
// (and libx265 "ultrafast"), the tool a user would reach for: the same
// region of a moving 1920 × 1080 pattern for the same time. Prints the CPU
// seconds per recorded second of each, the dropped frames, and the ratio
// (ours ÷ ffmpeg); the goal is below 1.0 with under 1 % dropped frames.
// The pattern is drawn by this process, so its cost alone is measured first
// and subtracted from ours. Needs an X server of at least 1920 × 1080:
// The multi-track recorder runs the same with both sound tracks from the
// sound server (run it under scripts/with-pulse.sh for a private one) and
// prints the sound pieces delivered against those written.
//
// A dropped frame is one that did not make it into the movie while the
// recording ran: the writer's skipped frames, and the frame times the
// screen source left out (gaps between delivered frames); the moments
// before the first and after the last frame are no frames of the movie, as
// ffmpeg's -t does not count them either. Everything runs on the first
// `cores` cores it may use (ffmpeg too), the machine the goal is set for.
//   Xvfb :7 -screen 0 1920x1080x24 & DISPLAY=:7 scripts/with-pulse.sh build/bench/bin/recording_bench [seconds] [cores]

#include "features/capture/service/movie_writer.h"
#include "features/capture/service/track_recording_sink.h"
#include "platform/audio_capture.h"
#include "platform/screen_source.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <sched.h>
#include <sys/resource.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <tuple>
#include <vector>
#include <optional>

namespace {

double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

/// Bars that move every frame of the screen.
class Pattern final : public QWidget {
public:
    Pattern() : QWidget(nullptr, Qt::FramelessWindowHint)
    {
        auto* t = new QTimer(this);
        connect(t, &QTimer::timeout, this, [this] {
            ++m_step;
            update();
        });
        t->start(16);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        for (int x = 0; x < width(); x += 40)
            p.fillRect(QRect(x, 0, 40, height()), QColor::fromHsv((x / 40 * 23 + m_step * 5) % 360, 200, 220));
        p.fillRect(QRect((m_step * 13) % width(), (m_step * 7) % height(), 200, 120), Qt::white);
    }

private:
    int m_step = 0;
};

void spin(int seconds)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

struct Run {
    double cpu = 0;
    quint64 frames = 0;
    quint64 dropped = 0;
    /// Of those, the frame times the source left out.
    quint64 notGrabbed = 0;
    /// Sound pieces the server delivered, and those in the movie.
    quint64 heard = 0;
    quint64 written = 0;
    quint64 skipped = 0;
};

/// Frame times a source left out: each gap between two delivered frames of
/// more than one and a half frame intervals misses that many frames.
quint64 missing(const std::vector<qint64>& stamps, int fps)
{
    const double interval = 1e9 / fps;
    quint64 out = 0;
    for (size_t i = 1; i < stamps.size(); ++i) {
        const double gap = double(stamps[i] - stamps[i - 1]);
        if (gap > 1.5 * interval)
            out += quint64(std::llround(gap / interval)) - 1;
    }
    return out;
}

Run ours(const QString& folder, int seconds)
{
    std::mutex m;
    std::optional<MovieWriter::Outcome> outcome;
    QString error;
    const QRect region(0, 0, 1920, 1080);
    const double before = cpuSeconds(RUSAGE_SELF);
    std::unique_ptr<MovieWriter> writer = MovieWriter::open(
        {folder + QStringLiteral("/ours.mov"), region.size(), 30},
        [&](const MovieWriter::Outcome& o) {
            std::lock_guard lock(m);
            outcome = o;
        },
        &error);
    if (!writer) {
        std::fprintf(stderr, "writer: %s\n", qPrintable(error));
        return {};
    }
    std::unique_ptr<ScreenSource> source = ScreenSource::create();
    MovieWriter* sink = writer.get();
    std::vector<qint64> stamps;
    stamps.reserve(size_t(seconds) * 40);
    if (!source->start(region, 30,
                       [sink, &stamps, &m](const ScreenSource::Frame& f) {
                           {
                               std::lock_guard lock(m);
                               stamps.push_back(f.monotonicNs);
                           }
                           sink->pushVideo(f.pixels, f.stride, f.size, f.monotonicNs);
                       },
                       {}, &error)) {
        std::fprintf(stderr, "source: %s\n", qPrintable(error));
        return {};
    }
    spin(seconds);
    source->stop();
    writer->finish();
    MovieWriter::waitForAll(60000);
    Run r;
    r.cpu = cpuSeconds(RUSAGE_SELF) - before;
    std::lock_guard lock(m);
    if (outcome) {
        r.frames = outcome->frames;
        r.notGrabbed = missing(stamps, 30);
        r.dropped = outcome->skipped + r.notGrabbed;
    }
    return r;
}

Run tracks(const QString& folder, int seconds)
{
    std::mutex m;
    std::optional<TrackRecordingSink::Result> result;
    QString error;
    const QRect region(0, 0, 1920, 1080);
    const double before = cpuSeconds(RUSAGE_SELF);
    std::shared_ptr<TrackRecordingSink> sink = TrackRecordingSink::open(
        {folder + QStringLiteral("/tracks.mov"), region.size(), true, true, 30}, {}, &error);
    if (!sink) {
        std::fprintf(stderr, "sink: %s\n", qPrintable(error));
        return {};
    }
    std::unique_ptr<ScreenSource> source = ScreenSource::create();
    std::atomic<quint64> heard{0};
    std::vector<std::unique_ptr<AudioCapture>> sound;
    for (auto [input, from, channels] : {std::tuple{TrackRecordingSink::Input::systemAudio, AudioCapture::Source::systemAudio, 2},
                                         std::tuple{TrackRecordingSink::Input::microphone, AudioCapture::Source::microphone, 1}}) {
        auto capture = AudioCapture::create(from);
        capture->setStamped([sink, input, &heard](const char* pcm, qsizetype bytes, qint64 ns) {
            ++heard;
            sink->appendAudio(input, pcm, bytes, ns);
        });
        capture->start({TrackRecordingSink::sampleRate, channels});
        sound.push_back(std::move(capture));
    }
    TrackRecordingSink* into = sink.get();
    std::vector<qint64> stamps;
    stamps.reserve(size_t(seconds) * 40);
    if (!source->start(region, 30,
                       [into, &stamps, &m](const ScreenSource::Frame& f) {
                           {
                               std::lock_guard lock(m);
                               stamps.push_back(f.monotonicNs);
                           }
                           into->appendVideo(f.pixels, f.stride, f.size, f.monotonicNs);
                       },
                       {}, &error)) {
        std::fprintf(stderr, "source: %s\n", qPrintable(error));
        return {};
    }
    spin(seconds);
    for (auto& c : sound)
        c->stop();
    source->stop();
    sink->finish([&](const TrackRecordingSink::Result& r) {
        std::lock_guard lock(m);
        result = r;
    });
    MovieWriter::waitForAll(60000);
    Run r;
    r.cpu = cpuSeconds(RUSAGE_SELF) - before;
    r.heard = heard;
    std::lock_guard lock(m);
    if (result && result->summary) {
        const TrackRecordingSummary& s = *result->summary;
        r.frames = quint64(s.videoFrames);
        r.notGrabbed = missing(stamps, 30);
        r.dropped = quint64(qMax<qint64>(0, qint64(stamps.size()) - s.videoFrames)) + r.notGrabbed;
        r.written = quint64(s.systemAudioBuffers + s.microphoneBuffers);
        r.skipped = quint64(s.skippedBuffers);
    } else if (result) {
        std::fprintf(stderr, "tracks: %s\n", qPrintable(result->failure));
    }
    return r;
}

Run ffmpeg(const QString& out, const QStringList& codec, int seconds)
{
    const double before = cpuSeconds(RUSAGE_CHILDREN);
    QProcess p;
    QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-stats"), QStringLiteral("-y"),
                     QStringLiteral("-f"), QStringLiteral("x11grab"), QStringLiteral("-framerate"), QStringLiteral("30"),
                     QStringLiteral("-video_size"), QStringLiteral("1920x1080"), QStringLiteral("-i"),
                     qEnvironmentVariable("DISPLAY"), QStringLiteral("-t"), QString::number(seconds)};
    args << codec << out;
    p.start(QStringLiteral("ffmpeg"), args);
    p.waitForStarted();
    QElapsedTimer t;
    t.start();
    // The pattern keeps moving while ffmpeg records it.
    while (p.state() != QProcess::NotRunning && t.elapsed() < (seconds + 120) * 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        p.waitForFinished(10);
    }
    Run r;
    r.cpu = cpuSeconds(RUSAGE_CHILDREN) - before;
    const QString stats = QString::fromUtf8(p.readAllStandardError());
    const auto last = [&](const char* key) {
        quint64 value = 0;
        auto it = QRegularExpression(QLatin1String(key) + QStringLiteral("=\\s*(\\d+)")).globalMatch(stats);
        while (it.hasNext())
            value = it.next().captured(1).toULongLong();
        return value;
    };
    r.frames = last("frame");
    r.dropped = last("drop");
    return r;
}

void print(const char* name, const Run& r, int seconds)
{
    std::printf("%-28s %6.3f CPU s per recorded s, %llu frames, %llu dropped (%.2f %%; %llu never grabbed)\n", name,
                r.cpu / seconds, static_cast<unsigned long long>(r.frames), static_cast<unsigned long long>(r.dropped),
                r.frames + r.dropped ? 100.0 * double(r.dropped) / double(r.frames + r.dropped) : 0.0,
                static_cast<unsigned long long>(r.notGrabbed));
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? qMax(5, atoi(argv[1])) : 60;
    const int cores = argc > 2 ? qMax(1, atoi(argv[2])) : 2;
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
    QApplication app(argc, argv);
    std::printf("recording %d s of 1920 x 1080 at 30 frames a second on %d cores\n", seconds, cores);
    QTemporaryDir dir;
    Pattern pattern;
    pattern.setGeometry(0, 0, 1920, 1080);
    pattern.show();
    spin(1);

    const double idleBefore = cpuSeconds(RUSAGE_SELF);
    spin(seconds);
    const double patternCpu = cpuSeconds(RUSAGE_SELF) - idleBefore;

    Run q = ours(dir.path(), seconds);
    q.cpu = qMax(0.0, q.cpu - patternCpu);
    const Run x264 = ffmpeg(dir.filePath(QStringLiteral("x264.mov")),
                            {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
                             QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")},
                            seconds);
    const Run x265 = ffmpeg(dir.filePath(QStringLiteral("x265.mov")),
                            {QStringLiteral("-c:v"), QStringLiteral("libx265"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                             QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")},
                            seconds);
    Run t = tracks(dir.path(), seconds);
    t.cpu = qMax(0.0, t.cpu - patternCpu);
    print("Quellix (x264 veryfast)", q, seconds);
    print("Quellix multi-track", t, seconds);
    std::printf("%-28s %llu sound pieces delivered, %llu written, %llu frames and pieces skipped (pieces before the first "
                "frame count nowhere)\n",
                "", static_cast<unsigned long long>(t.heard), static_cast<unsigned long long>(t.written),
                static_cast<unsigned long long>(t.skipped));
    print("ffmpeg x11grab x264", x264, seconds);
    print("ffmpeg x11grab x265", x265, seconds);
    if (x264.cpu > 0)
        std::printf("ratio ours / ffmpeg x264: %.2f, multi-track %.2f (goal < 1.0)\n", q.cpu / x264.cpu, t.cpu / x264.cpu);
    if (x265.cpu > 0)
        std::printf("ratio ours / ffmpeg x265: %.2f\n", q.cpu / x265.cpu);
    return 0;
}
