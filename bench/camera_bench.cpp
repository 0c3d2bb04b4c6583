// The camera mirror's work next to GStreamer doing the same: a camera of
// 640 × 480 at 30 pictures a second brought to 320 × 240 at 15, mirrored
// and made ready for the screen. No camera is needed: both read generated
// colour bars (ffmpeg's smptebars through the mirror's own tool arguments,
// only the input swapped; GStreamer's videotestsrc, whose default they are).
// Ours draws every picture into the preview; GStreamer converts to the
// screen's format (fakesink, so it draws nothing). Both start one process; CPU seconds of everything involved
// over the same wall time.
//
//     QT_QPA_PLATFORM=offscreen camera_bench [seconds]      (default 10)

#include "core/defaults.h"
#include "core/prefs.h"
#include "features/island/tiles/mirror_camera.h"
#include "features/island/tiles/mirror_tile.h"
#include "platform/v4l2/camera_source_v4l2.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QEventLoop>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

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

/// Runs the event loop for a while.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 10;
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        std::printf("camera: ffmpeg not installed, no measurement\n");
        return 0;
    }
    QTemporaryDir dir;
    const QString tool = wrapper(dir.path(), ffmpeg);
    const QString device = dir.filePath(QStringLiteral("video0"));
    QFile(device).open(QIODevice::WriteOnly);

    // Ours: the mirror's source, camera and preview as the window shows them.
    Defaults store(QStringLiteral("camera-bench"));
    store.removePersistentDomain();
    auto prefs = Prefs::makeForTesting(store);
    prefs->setCameraDevice(device);
    auto* source = new V4l2CameraSource(dir.path(), tool);
    MirrorCamera camera(std::unique_ptr<CameraSource>(source), *prefs, [] { return true; });
    MirrorPreview preview(camera);
    preview.resize(360, 270);
    preview.show();
    int drawn = 0;
    QObject::connect(&camera, &MirrorCamera::pictureChanged, &preview, [&] {
        preview.repaint();
        ++drawn;
    });
    const double selfBefore = usage(RUSAGE_SELF);
    const double childrenBefore = usage(RUSAGE_CHILDREN);
    QElapsedTimer wall;
    wall.start();
    camera.start();
    wait(seconds * 1000);
    const double oursWall = wall.elapsed() / 1000.0;
    const double selfCpu = usage(RUSAGE_SELF) - selfBefore;
    camera.stop();
    // The tool's time counts once it has ended and been collected.
    wait(1500);
    const double toolCpu = usage(RUSAGE_CHILDREN) - childrenBefore;
    const double ours = selfCpu + toolCpu;
    std::printf("camera, ours: %d pictures drawn in %.1f s, CPU %.2f s (preview %.2f s, ffmpeg %.2f s) = %.1f%% of one core\n",
                drawn, oursWall, ours, selfCpu, toolCpu, 100 * ours / oursWall);

    const QString gst = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
    if (gst.isEmpty()) {
        std::printf("camera: gst-launch-1.0 not installed (gstreamer1.0-tools), no comparison\n");
        return 0;
    }
    const QByteArray pipeline =
        "videotestsrc is-live=true ! video/x-raw,width=640,height=480,framerate=30/1 ! videoscale ! "
        "video/x-raw,width=320,height=240 ! videorate ! video/x-raw,framerate=15/1 ! videoflip method=horizontal-flip ! "
        "videoconvert ! video/x-raw,format=BGRx ! fakesink sync=true";
    QElapsedTimer gstWall;
    gstWall.start();
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        QList<QByteArray> words = pipeline.split(' ');
        std::vector<char*> args{const_cast<char*>("gst-launch-1.0"), const_cast<char*>("-q")};
        for (QByteArray& w : words)
            args.push_back(w.data());
        args.push_back(nullptr);
        execv(gst.toLocal8Bit().constData(), args.data());
        _exit(127);
    }
    wait(seconds * 1000);
    kill(pid, SIGINT);
    int status = 0;
    rusage u {};
    wait4(pid, &status, 0, &u);
    const double theirsWall = gstWall.elapsed() / 1000.0;
    const double theirs = cpu(u);
    std::printf("camera, gst-launch-1.0 (%s): CPU %.2f s in %.1f s = %.1f%% of one core\n", pipeline.constData(), theirs,
                theirsWall, 100 * theirs / theirsWall);
    std::printf("camera: CPU ours / gst-launch = %.2f (ours also draws every picture)\n",
                (ours / oursWall) / (theirs / theirsWall));
    return 0;
}
