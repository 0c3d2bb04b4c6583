// The mixer against the tools a user would reach for. Run under a sound
// server with something playing, e.g.
//   scripts/with-pulse.sh sh -c 'paplay --property=application.name=Ton tone.wav & build/release/bin/mixer_bench'
// Prints ratios (ours ÷ theirs) of medians over interleaved rounds. pactl's
// own start (its process and its connection to the server) is measured by
// `pactl get-default-sink`, one small question, and taken off each call:
// what is compared is the work. Both sides must see the same streams and
// sinks, and the same volume after a change.

#include "core/prefs.h"
#include "features/mixer/app_mixer.h"
#include "features/mixer/dial_machine.h"
#include "features/mixer/rules/dial_geometry.h"
#include "features/utilities/audio_devices.h"
#include "platform/audio_server.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QDeadlineTimer>

#include <algorithm>
#include <cstdio>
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

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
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

    // 1. Edge push to a panel with fresh lists.
    std::vector<double> ours, theirs;
    qsizetype ourStreams = 0, ourSinks = 0, theirStreams = 0, theirSinks = 0;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        bool done = false;
        server.refresh([&](bool) { done = true; });
        (void)waitFor([&] { return done; }, 2000);
        mixer.refresh();
        AudioDevices::shared().refresh();
        ours.push_back(t.nsecsElapsed() / 1e6);
        ourStreams = server.streams().size();
        ourSinks = 0;
        for (const AudioDevice& d : server.devices())
            ourSinks += d.output;
        QByteArray inputs, sinks;
        const double base = runTool({QStringLiteral("get-default-sink")}) + runTool({QStringLiteral("get-default-sink")});
        theirs.push_back(runTool({QStringLiteral("list"), QStringLiteral("sink-inputs")}, &inputs)
                         + runTool({QStringLiteral("list"), QStringLiteral("sinks")}, &sinks) - base);
        theirStreams = inputs.count("Sink Input #");
        theirSinks = sinks.count("Sink #");
    }
    std::printf("fresh lists: %.2f ms vs pactl list sink-inputs + sinks %.2f ms less their start, ratio %s (goal <= 0.5); "
                "streams %lld/%lld, sinks %lld/%lld\n",
                median(ours), median(theirs), ratioText(median(ours), median(theirs)).c_str(),
                static_cast<long long>(ourStreams), static_cast<long long>(theirStreams), static_cast<long long>(ourSinks),
                static_cast<long long>(theirSinks));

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
