// The camera mirror's work next to GStreamer doing the same: a camera of
// 640 × 480 at 30 pictures a second brought to 320 × 240 at 15, mirrored
// and made ready for the screen. No camera is needed; two cases:
//
// - A YUYV camera (most are), read from the driver's buffers: both read the
//   same YUYV picture from a file 30 times a second (ours in place of the
//   driver handing over a buffer; GStreamer's multifilesrc) and take it from
//   there, ours through the source's own rate gate and conversion into the
//   preview.
// - Any other camera, read through ffmpeg: ffmpeg's smptebars through the
//   mirror's own tool arguments (only the input swapped) against
//   GStreamer's videotestsrc.
//
// Both show every picture: on an X server ours in the camera window's
// preview, GStreamer in its own window (ximagesink, what autovideosink
// picks there); without one ours draws off screen and GStreamer only
// converts to the screen's format (fakesink). CPU seconds of everything
// involved over the same wall time (the X server's own work counts for
// neither).
//
//     camera_bench [seconds]      (default 10; with DISPLAY set, or
//                                  QT_QPA_PLATFORM=offscreen)

#include "core/defaults.h"
#include "core/prefs.h"
#include "features/island/tiles/mirror_camera.h"
#include "features/island/tiles/mirror_tile.h"
#include "platform/fake/camera_source_fake.h"
#include "platform/v4l2/camera_source_v4l2.h"

#include "bench_process.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int cameraWidth = 640;
constexpr int cameraHeight = 480;
constexpr int cameraRate = 30;

double cpu(const rusage& u)
{
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double usage(int who)
{
    rusage u {};
    getrusage(who, &u);
    return cpu(u);
}

QByteArray quoted(const QString& s) { return "'" + s.toUtf8().replace("'", "'\\''") + "'"; }

/// The mirror's own ffmpeg arguments with the camera swapped for a generated
/// 640 × 480 picture at 30 a second, read at its own pace.
QString wrapper(const QString& folder, const QString& ffmpeg)
{
    QStringList args = V4l2CameraSource::arguments(QStringLiteral("DEVICE"));
    const qsizetype at = args.indexOf(QStringLiteral("v4l2")) - 1;
    args.replace(at + 1, QStringLiteral("lavfi"));
    args.replace(at + 3, QStringLiteral("smptebars=size=640x480:rate=30"));
    args.insert(at, QStringLiteral("-re"));
    QByteArray script = "#!/bin/sh\nexec " + quoted(ffmpeg);
    for (const QString& a : std::as_const(args))
        script += ' ' + quoted(a);
    script += '\n';
    const QString path = folder + QStringLiteral("/ffmpeg");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(script) != script.size())
        return {};
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

/// A YUYV picture of colour ramps, as a camera's driver hands it over.
QString yuyvPicture(const QString& folder)
{
    QByteArray data(cameraWidth * cameraHeight * 2, Qt::Uninitialized);
    for (int y = 0; y < cameraHeight; ++y)
        for (int x = 0; x < cameraWidth; x += 2) {
            char* at = data.data() + (y * cameraWidth + x) * 2;
            at[0] = char(16 + x * 219 / cameraWidth);
            at[1] = char(16 + y * 224 / cameraHeight);
            at[2] = char(16 + (x + 1) * 219 / cameraWidth);
            at[3] = char(240 - y * 224 / cameraHeight);
        }
    const QString path = folder + QStringLiteral("/frame.yuyv");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        return {};
    return path;
}

/// Runs the event loop for a while.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

/// Whether every child of this process has ended and been collected within
/// `ms` (a child not yet collected is still listed), the event loop running.
bool childrenCollected(int ms)
{
    QElapsedTimer clock;
    clock.start();
    const auto none = [] {
        for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile file(QStringLiteral("/proc/self/task/%1/children").arg(task));
            if (file.open(QIODevice::ReadOnly) && !file.readAll().trimmed().isEmpty())
                return false;
        }
        return true;
    };
    while (!none()) {
        if (clock.elapsed() > ms)
            return false;
        wait(20);
    }
    return true;
}

struct Measured {
    double cpu = 0;
    double wall = 0;
    int drawn = 0;
    double share() const { return cpu / wall; }
};

/// The preview as the camera window shows it, drawn for every picture the
/// camera gives while `run` keeps it going.
Measured ours(CameraSource* source, const QString& device, const std::function<void()>& run)
{
    Defaults store(QStringLiteral("camera-bench"));
    store.removeAll();
    auto prefs = Prefs::makeForTesting(store);
    prefs->setCameraDevice(device);
    MirrorCamera camera(std::unique_ptr<CameraSource>(source), *prefs, [] { return true; });
    MirrorPreview preview(camera);
    preview.resize(360, 270);
    preview.show();
    Measured m;
    QObject::connect(&camera, &MirrorCamera::pictureChanged, &preview, [&] {
        preview.repaint();
        ++m.drawn;
    });
    const double selfBefore = usage(RUSAGE_SELF);
    const double childrenBefore = usage(RUSAGE_CHILDREN);
    QElapsedTimer wall;
    wall.start();
    camera.start();
    run();
    m.wall = wall.elapsed() / 1000.0;
    const double self = usage(RUSAGE_SELF) - selfBefore;
    camera.stop();
    // A tool's time counts once it has ended and been collected.
    if (!childrenCollected(10'000))
        std::printf("camera: the camera's tool had not ended 10 s after the stop; its time is left out\n");
    m.cpu = self + usage(RUSAGE_CHILDREN) - childrenBefore;
    return m;
}

/// gst-launch-1.0 running `pipeline` for `seconds`.
Measured gst(const QString& tool, const QByteArray& pipeline, int seconds)
{
    QElapsedTimer wall;
    wall.start();
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        [[maybe_unused]] FILE* quiet = std::freopen("/dev/null", "w", stdout);
        QList<QByteArray> words = pipeline.split(' ');
        std::vector<char*> args{const_cast<char*>("gst-launch-1.0"), const_cast<char*>("-q")};
        for (QByteArray& w : words)
            args.push_back(w.data());
        args.push_back(nullptr);
        execv(tool.toLocal8Bit().constData(), args.data());
        _exit(127);
    }
    wait(seconds * 1000);
    int status = 0;
    rusage u {};
    // A pipeline that could not run has ended by now: no measurement.
    if (wait4(pid, &status, WNOHANG, &u) == pid)
        return {};
    kill(pid, SIGINT);
    wait4(pid, &status, 0, &u);
    Measured m;
    m.wall = wall.elapsed() / 1000.0;
    m.cpu = cpu(u);
    return m;
}

/// Where GStreamer shows the pictures: a window when there is a screen.
QByteArray sink()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") ? QByteArrayLiteral("ximagesink sync=true")
                                                                     : QByteArrayLiteral("fakesink sync=true");
}

void report(const char* what, const Measured& mine, const QByteArray& pipeline, const Measured& theirs)
{
    if (theirs.wall <= 0)
        Bench::sideFailed(std::string("camera, ") + what + ", gst-launch-1.0",
                          "could not run " + pipeline.toStdString() + " (gstreamer1.0-x, gstreamer1.0-plugins-base?)");
    if (mine.drawn <= 0)
        Bench::sideFailed(std::string("camera, ") + what + ", ours", "drew no picture");
    std::printf("camera, %s, ours: %d pictures drawn in %.1f s, CPU %.2f s = %.1f%% of one core\n", what, mine.drawn,
                mine.wall, mine.cpu, 100 * mine.share());
    std::printf("camera, %s, gst-launch-1.0 (%s): CPU %.2f s in %.1f s = %.1f%% of one core\n", what,
                pipeline.constData(), theirs.cpu, theirs.wall, 100 * theirs.share());
    if (Bench::ratiosValid())
        std::printf("camera, %s: CPU ours / gst-launch = %.2f\n", what, mine.share() / theirs.share());
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 10;
    const QString gstTool = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
    if (gstTool.isEmpty())
        std::printf("camera: gst-launch-1.0 not installed (gstreamer1.0-tools), no comparison\n");
    QTemporaryDir dir;

    // A YUYV camera: a buffer arrives 30 times a second.
    const QString picture = yuyvPicture(dir.path());
    const int fd = ::open(QFile::encodeName(picture).constData(), O_RDONLY | O_CLOEXEC);
    QByteArray buffer(cameraWidth * cameraHeight * 2, Qt::Uninitialized);
    auto* driver = new FakeCameraSource;
    V4l2CameraSource::RateGate gate;
    const Measured direct = ours(driver, QString(), [&] {
        QTimer camera;
        camera.setTimerType(Qt::PreciseTimer);
        QElapsedTimer clock;
        clock.start();
        QObject::connect(&camera, &QTimer::timeout, [&] {
            if (::pread(fd, buffer.data(), buffer.size(), 0) != buffer.size() || !gate.due(clock.elapsed()))
                return;
            driver->send(V4l2CameraSource::fromYuyv(reinterpret_cast<const uchar*>(buffer.constData()), buffer.size(),
                                                    cameraWidth, cameraHeight, cameraWidth * 2));
        });
        camera.start(1000 / cameraRate);
        wait(seconds * 1000);
    });
    ::close(fd);
    if (!gstTool.isEmpty()) {
        const QByteArray pipeline =
            "multifilesrc location=" + QFile::encodeName(picture)
            + " loop=true ! rawvideoparse width=640 height=480 format=yuy2 framerate=30/1 ! videorate ! "
              "video/x-raw,framerate=15/1 ! videoscale ! video/x-raw,width=320,height=240 ! "
              "videoflip method=horizontal-flip ! videoconvert ! video/x-raw,format=BGRx ! " + sink();
        report("YUYV camera", direct, pipeline, gst(gstTool, pipeline, seconds));
    }

    // Any other camera: through ffmpeg.
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        std::printf("camera: ffmpeg not installed, no measurement of other cameras\n");
        return Bench::exitStatus();
    }
    const QString tool = wrapper(dir.path(), ffmpeg);
    const QString device = dir.filePath(QStringLiteral("video0"));
    QFile(device).open(QIODevice::WriteOnly);
    auto* source = new V4l2CameraSource(dir.path(), tool);
    const Measured throughTool = ours(source, device, [&] {
        wait(seconds * 1000);
    });
    if (!gstTool.isEmpty()) {
        const QByteArray pipeline =
            "videotestsrc is-live=true ! video/x-raw,width=640,height=480,framerate=30/1 ! videoscale ! "
            "video/x-raw,width=320,height=240 ! videorate ! video/x-raw,framerate=15/1 ! "
            "videoflip method=horizontal-flip ! videoconvert ! video/x-raw,format=BGRx ! " + sink();
        report("other camera through ffmpeg", throughTool, pipeline, gst(gstTool, pipeline, seconds));
    }
    return Bench::exitStatus();
}
