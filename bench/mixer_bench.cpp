// The mixer against the tools a user would reach for. Run under a sound
// server with something playing, e.g.
//   scripts/with-pulse.sh sh -c 'paplay --property=application.name=Ton tone.wav & build/release/bin/mixer_bench'
// Prints ratios (ours ÷ theirs); process start of the tools is part of what
// a user waits for, so it is not subtracted.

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

#include <cstdio>
#include <functional>
#include <ctime>

namespace {

double runTool(const QStringList& args)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    p.waitForFinished(5000);
    return t.nsecsElapsed() / 1e6;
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

    // 1. Edge push to a panel with fresh lists.
    double ours = 0, theirs = 0;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        bool done = false;
        server.refresh([&](bool) { done = true; });
        (void)waitFor([&] { return done; }, 2000);
        mixer.refresh();
        AudioDevices::shared().refresh();
        ours += t.nsecsElapsed() / 1e6;
        theirs += runTool({QStringLiteral("list"), QStringLiteral("sink-inputs")}) + runTool({QStringLiteral("list"), QStringLiteral("sinks")});
    }
    std::printf("fresh lists: %.2f ms vs pactl list sink-inputs + sinks %.2f ms, ratio %.3f (goal <= 0.5)\n", ours / rounds,
                theirs / rounds, ours / theirs);

    // 2. A gain change seen by the server.
    (void)waitFor([&] { return !server.streams().isEmpty(); }, 2000);
    if (server.streams().isEmpty()) {
        std::puts("gain: nothing plays, skipped");
    } else {
        const quint32 stream = server.streams().first().index;
        ours = theirs = 0;
        for (int i = 0; i < rounds; ++i) {
            QElapsedTimer t;
            t.start();
            bool done = false;
            server.setStreamGain(stream, i % 2 ? 0.5f : 0.6f, [&](bool) { done = true; });
            (void)waitFor([&] { return done; }, 2000);
            ours += t.nsecsElapsed() / 1e6;
            theirs += runTool({QStringLiteral("set-sink-input-volume"), QString::number(stream), QStringLiteral("80%")});
        }
        std::printf("gain change: %.3f ms vs pactl set-sink-input-volume %.2f ms, ratio %.3f (goal <= 0.3)\n", ours / rounds,
                    theirs / rounds, ours / theirs);
        server.setStreamGain(stream, 1.0f, {});
    }

    // 3. The dial's rule at 1000 pointer events a second, as CPU per second.
    // The X11 watch folds bursts into one signal; this counts every event.
    const QRectF screen(0, 0, 1920, 1080);
    DialMachine::Hooks h;
    QPointF p(900, 500);
    h.pointer = [&] { return p; };
    h.screen = [&]() -> std::optional<QRectF> { return screen; };
    h.tabFrame = [&] { return DialGeometry::tab(screen, true); };
    h.panelFrame = [&] { return DialGeometry::panel(screen, true); };
    h.leftEdge = [] { return true; };
    h.open = [] {};
    h.hide = [] {};
    h.schedule = [](int) {};
    DialMachine machine(h);
    const double start = cpuMs();
    constexpr int events = 100000;
    for (int i = 0; i < events; ++i) {
        p = QPointF(200 + i % 1200, 100 + i % 800);
        machine.moved(i);
    }
    const double perEvent = (cpuMs() - start) / events;
    std::printf("pointer rule: %.5f ms CPU per event, %.4f %% of a core at 1000 Hz (goal < 0.2 %%)\n", perEvent,
                perEvent * 1000 / 10);
    return 0;
}
