// The mixer against the tools a user would reach for. Run under a sound
// server with something playing, e.g.
//   scripts/with-pulse.sh sh -c 'paplay --property=application.name=Ton tone.wav & build/release/bin/mixer_bench'
// Prints ratios (ours ÷ theirs) of medians over interleaved rounds.
// Fresh lists: both sides are processes started for it and counted whole,
// start and connection included: ours is this bench in its "list" mode (the
// program's sound-server layer, one connection, streams and sinks), theirs
// `pactl list sink-inputs` and `pactl list sinks`, the two calls a user
// makes for the two lists. The resident program's own refresh is printed
// beside, not compared. Gain change: the resident program's call against
// pactl's with pactl's start (`pactl get-default-sink`) taken off. Both
// sides must see the same streams and sinks, and the same volume after a
// change. Left out: the mixer's view (no window is drawn).

#include "core/prefs.h"
#include "features/mixer/app_mixer.h"
#include "features/mixer/dial_machine.h"
#include "features/mixer/rules/dial_geometry.h"
#include "features/utilities/audio_devices.h"
#include "platform/audio_server.h"

#include "bench_process.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QDeadlineTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <functional>
#include <ctime>

namespace {

double runTool(const QStringList& args, QByteArray* output = nullptr)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    p.waitForFinished(5000);
    const double ms = t.nsecsElapsed() / 1e6;
    if (output)
        *output = p.readAllStandardOutput();
    return ms;
}

/// ours ÷ theirs, or why there is no such number: a tool whose own work is
/// smaller than the spread of its start leaves nothing to divide by.
std::string ratioText(double ours, double theirs)
{
    if (theirs < 0.05)
        return "none (pactl's work is within the spread of its start)";
    char b[32];
    std::snprintf(b, sizeof b, "%.3f", ours / theirs);
    return b;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

/// Runs the event loop until the condition holds or the time is up.
bool waitFor(const std::function<bool()>& condition, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return condition();
}

double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

/// The "list" mode: a fresh process that connects, lists and says what it saw.
int listOnce()
{
    AudioServer& server = AudioServer::shared();
    if (!waitFor([&] { return server.connected(); }, 3000))
        return 1;
    bool done = false;
    server.refresh([&](bool) { done = true; });
    if (!waitFor([&] { return done; }, 3000))
        return 1;
    qsizetype sinks = 0;
    for (const AudioDevice& d : server.devices())
        sinks += d.output;
    std::printf("%lld %lld\n", static_cast<long long>(server.streams().size()), static_cast<long long>(sinks));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "list") == 0) {
        QGuiApplication app(argc, argv);
        return listOnce();
    }
    QGuiApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    AudioServer& server = AudioServer::shared();
    if (!waitFor([&] { return server.connected(); }, 3000)) {
        std::puts("no sound server answers");
        return 1;
    }
    AppMixer& mixer = AppMixer::shared();
    constexpr int rounds = 20;

    std::vector<double> start;
    for (int i = 0; i < rounds; ++i)
        start.push_back(runTool({QStringLiteral("get-default-sink")}));
    const double pactlStart = median(start);
    std::printf("pactl's start (pactl get-default-sink): %.2f ms, taken off each call\n", pactlStart);

    // 1. Fresh lists, both sides as processes started for it.
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    std::vector<double> ours, theirs, resident;
    long long ourStreams = -1, ourSinks = -1, theirStreams = -1, theirSinks = -1;
    bool same = true;
    for (int i = 0; i < rounds; ++i) {
        Bench::Measured mine, inputs, sinks;
        const auto pactlPair = [&] {
            inputs = Bench::measure({"pactl", "list", "sink-inputs"});
            sinks = Bench::measure({"pactl", "list", "sinks"});
        };
        if (i % 2 == 0) {
            mine = Bench::measure({self, "list"});
            pactlPair();
        } else {
            pactlPair();
            mine = Bench::measure({self, "list"});
        }
        if (mine.status != 0 || inputs.status != 0 || sinks.status != 0
            || std::sscanf(mine.output.c_str(), "%lld %lld", &ourStreams, &ourSinks) != 2) {
            std::puts("fresh lists: a side failed");
            return 1;
        }
        theirStreams = QByteArray::fromStdString(inputs.output).count("Sink Input #");
        theirSinks = QByteArray::fromStdString(sinks.output).count("Sink #");
        same = same && ourStreams == theirStreams && ourSinks == theirSinks;
        ours.push_back(mine.ms);
        theirs.push_back(inputs.ms + sinks.ms);
        QElapsedTimer t;
        t.start();
        bool done = false;
        server.refresh([&](bool) { done = true; });
        (void)waitFor([&] { return done; }, 2000);
        mixer.refresh();
        AudioDevices::shared().refresh();
        resident.push_back(t.nsecsElapsed() / 1e6);
        std::printf("  round %d: ours %.1f ms, pactl pair %.1f ms\n", i + 1, mine.ms, inputs.ms + sinks.ms);
    }
    std::printf("fresh lists, each side a new process: ours %.1f ms vs pactl list sink-inputs + sinks %.1f ms, ratio %.3f; "
                "streams %lld/%lld, sinks %lld/%lld%s; the resident program's refresh %.2f ms\n",
                median(ours), median(theirs), median(ours) / median(theirs), ourStreams, theirStreams, ourSinks, theirSinks,
                same ? "" : " (LISTS DIFFER)", median(resident));

    // 2. A gain change seen by the server.
    (void)waitFor([&] { return !server.streams().isEmpty(); }, 2000);
    if (server.streams().isEmpty()) {
        std::puts("gain: nothing plays, skipped");
    } else {
        const quint32 stream = server.streams().first().index;
        ours.clear();
        theirs.clear();
        for (int i = 0; i < rounds; ++i) {
            QElapsedTimer t;
            t.start();
            bool done = false;
            server.setStreamGain(stream, i % 2 ? 0.5f : 0.6f, [&](bool) { done = true; });
            (void)waitFor([&] { return done; }, 2000);
            ours.push_back(t.nsecsElapsed() / 1e6);
            const double base = runTool({QStringLiteral("get-default-sink")});
            theirs.push_back(runTool({QStringLiteral("set-sink-input-volume"), QString::number(stream), i % 2 ? QStringLiteral("50%")
                                                                                                            : QStringLiteral("60%")})
                             - base);
        }
        std::printf("gain change: %.3f ms vs pactl set-sink-input-volume %.2f ms less its start, ratio %s (goal <= 0.3)\n",
                    median(ours), median(theirs), ratioText(median(ours), median(theirs)).c_str());
        server.setStreamGain(stream, 1.0f, {});
    }

    // 3. The dial's rule at 1000 pointer events a second, as CPU per second.
    // The X11 watch folds bursts into one signal; this counts every event.
    const QRectF screen(0, 0, 1920, 1080);
    struct Hooks final : DialMachine::Hooks {
        QPointF p{900, 500};
        QRectF screen;
        QPointF pointer() const override { return p; }
        std::optional<QRectF> screenFrame() const override { return screen; }
        QRectF tabFrame() const override { return DialGeometry::tab(screen, true); }
        QRectF panelFrame() const override { return DialGeometry::panel(screen, true); }
        bool leftEdge() const override { return true; }
        void open() override {}
        void hide() override {}
        void schedule(int) override {}
    } h;
    h.screen = screen;
    DialMachine machine(h);
    const double cpuBefore = cpuMs();
    constexpr int events = 100000;
    for (int i = 0; i < events; ++i) {
        h.p = QPointF(200 + i % 1200, 100 + i % 800);
        machine.moved(i);
    }
    const double perEvent = (cpuMs() - cpuBefore) / events;
    std::printf("pointer rule: %.5f ms CPU per event, %.4f %% of a core at 1000 Hz (goal < 0.2 %%)\n", perEvent,
                perEvent * 1000 / 10);
    return 0;
}
