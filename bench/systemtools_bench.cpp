// The system monitor against the tools a user would reach for:
//   build/bench/bin/systemtools_bench [seconds]      (default 600, ten minutes)
// 1. Sampling every 2 s with every measurement switched on, against
//    `top -b -d 2` over the same time, both running at once: the CPU time of
//    each (this process, all its threads, against top as a reaped child).
//    Both include their own start; ours the monitor's set-up, top its launch.
// 2. One process walk (name and resident memory of every process) against
//    `ps -eo rss,comm`; the launch of ps, measured as `ps --version`, is
//    subtracted. Prints ratios ours ÷ theirs; below 1 means faster.

#include "core/defaults.h"
#include "features/systemtools/extended_system_monitor.h"
#include "features/systemtools/service/process_snapshot.h"
#include "features/systemtools/service/system_readers.h"
#include "features/systemtools/system_tool_preferences.h"
#include "platform/desktop_notifications.h"
#include "platform/power_supply.h"

#include "bench_process.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QThreadPool>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>

namespace {

double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

/// CPU time of every child reaped so far.
double childrenCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

/// Runs a tool to its end, its output discarded; its wall time in ms, or a
/// negative value when it could not run.
double runTool(const QString& program, const QStringList& args, int timeoutMs = 10000)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return t.nsecsElapsed() / 1e6;
}

/// Runs the event loop, asleep between events, for so many milliseconds.
void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void sampling(int seconds)
{
    Defaults store(QStringLiteral("systemtools-bench"));
    const double ourStart = processCpuMs();
    SystemToolPreferences prefs(store);
    prefs.setMonitorCPU(true);
    prefs.setMonitorMemory(true);
    prefs.setMonitorDisk(true);
    prefs.setMonitorNetwork(true);
    prefs.setMonitorDevices(true);
    prefs.setMonitorPower(true);
    ExtendedSystemMonitor monitor(ExtendedSystemMonitor::Sources{
        prefs, SystemReaders::live(), PowerSupply::shared(), DesktopNotifications::shared(), {},
        [] { return QDateTime::currentDateTimeUtc(); }, QDir::homePath(),
        qint32(QCoreApplication::applicationPid())});

    // top samples at once and then every 2 s, as the monitor does.
    const int rounds = seconds / ExtendedSystemMonitor::sampleSeconds + 1;
    const double topBefore = childrenCpuMs();
    QProcess top;
    top.setStandardOutputFile(QProcess::nullDevice());
    top.start(QStringLiteral("top"), {QStringLiteral("-b"), QStringLiteral("-d"), QStringLiteral("2"), QStringLiteral("-n"),
                                      QString::number(rounds)});
    monitor.start();
    idle(seconds * 1000);
    monitor.stop();
    // A slow pass may still run on the pool's thread: its CPU counts once it has ended.
    if (!QThreadPool::globalInstance()->waitForDone(30'000))
        Bench::sideFailed("sampling monitor", "a slow pass still ran 30 s after the stop");
    const double ours = processCpuMs() - ourStart;
    if (!top.waitForFinished(30000) || top.exitCode() != 0) {
        Bench::sideFailed("sampling top", "did not finish (" + top.errorString().toStdString() + ")");
        return;
    }
    const double theirs = childrenCpuMs() - topBefore;
    if (monitor.history().isEmpty())
        Bench::sideFailed("sampling monitor", "no sample taken");
    std::printf("sampling %d s, every switch on: monitor %.1f ms CPU (%lld samples), top -b -d 2 %.1f ms CPU\n", seconds,
                ours, qlonglong(monitor.history().size()), theirs);
    if (Bench::ratiosValid())
        std::printf("  ratio %.2f\n", theirs > 0 ? ours / theirs : 0.0);
}

void processWalk()
{
    constexpr int repeats = 20;
    double launch = std::numeric_limits<double>::max();
    double ps = std::numeric_limits<double>::max();
    double ours = std::numeric_limits<double>::max();
    qsizetype found = 0;
    // The best of several runs each: the least disturbed by the machine.
    for (int i = 0; i < repeats; ++i) {
        const double version = runTool(QStringLiteral("ps"), {QStringLiteral("--version")});
        const double walk = runTool(QStringLiteral("ps"), {QStringLiteral("-eo"), QStringLiteral("rss,comm")});
        if (version < 0 || walk < 0) {
            Bench::sideFailed("process walk ps", "did not run");
            return;
        }
        launch = std::min(launch, version);
        ps = std::min(ps, walk);
        QElapsedTimer t;
        t.start();
        found = ProcessSnapshot::heaviest(std::numeric_limits<int>::max(), 0).size();
        ours = std::min(ours, t.nsecsElapsed() / 1e6);
    }
    const double psWalk = std::max(ps - launch, 0.001);
    if (found == 0)
        Bench::sideFailed("process walk ours", "found no process");
    std::printf("process walk (%lld processes): ours %.2f ms, ps -eo rss,comm %.2f ms (%.2f ms of it its launch)\n",
                qlonglong(found), ours, ps, launch);
    if (Bench::ratiosValid())
        std::printf("  ratio %.2f\n", ours / psWalk);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(4, QString::fromLocal8Bit(argv[1]).toInt()) : 600;
    processWalk();
    sampling(seconds);
    return Bench::exitStatus();
}
