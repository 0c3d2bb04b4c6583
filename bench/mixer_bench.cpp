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
// the call pactl makes for `pactl set-sink-input-volume` (libpulse's
// pa_context_set_sink_input_volume on a connection of its own), both timed
// in this one process from the call to the server's answer, in alternating
// order; the volume the server then reports must be the one asked for.
// Left out: the mixer's view (no window is drawn).

#include "core/prefs.h"
#include "features/mixer/app_mixer.h"
#include "features/mixer/dial_machine.h"
#include "features/mixer/rules/dial_geometry.h"
#include "features/utilities/audio_devices.h"
#include "platform/audio_server.h"

#include "bench_process.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QDeadlineTimer>

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <functional>
#include <ctime>

namespace {

/// ours ÷ theirs; none without a measured time of theirs.
std::string ratioText(double ours, double theirs)
{
    if (theirs <= 0)
        return "none";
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

/// "50%" as pactl reads it.
pa_volume_t percentVolume(int percent)
{
    return pa_volume_t(std::uint64_t(PA_VOLUME_NORM) * unsigned(percent) / 100);
}

/// pactl's side of a gain change: a plain libpulse client with its own
/// connection, as pactl opens one, driven by a mainloop of its own here.
class PulseClient {
public:
    PulseClient()
    {
        m_loop = pa_mainloop_new();
        m_context = pa_context_new(pa_mainloop_get_api(m_loop), "mixer_bench");
        if (!m_context || pa_context_connect(m_context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0)
            return;
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(m_context);
            if (state == PA_CONTEXT_READY) {
                m_ready = true;
                return;
            }
            if (!PA_CONTEXT_IS_GOOD(state) || pa_mainloop_iterate(m_loop, 1, nullptr) < 0)
                return;
        }
    }
    ~PulseClient()
    {
        if (m_context) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        pa_mainloop_free(m_loop);
    }
    bool ready() const { return m_ready; }

    /// Sets every channel of the stream to `percent` and waits for the
    /// server's answer, as pactl does; false when it refused.
    bool setStreamVolume(quint32 stream, int percent, int channels)
    {
        pa_cvolume volume;
        pa_cvolume_set(&volume, unsigned(channels), percentVolume(percent));
        Answer answer;
        pa_operation* op = pa_context_set_sink_input_volume(
            m_context, stream, &volume,
            [](pa_context*, int success, void* data) {
                auto* a = static_cast<Answer*>(data);
                a->done = true;
                a->ok = success != 0;
            },
            &answer);
        if (!op)
            return false;
        while (!answer.done && pa_mainloop_iterate(m_loop, 1, nullptr) >= 0) {
        }
        pa_operation_unref(op);
        return answer.ok;
    }

    /// The stream's volume as the server reports it (the first channel)
    /// and its channel count; no channels when unknown.
    std::pair<pa_volume_t, int> streamVolume(quint32 stream)
    {
        std::pair<pa_volume_t, int> out{PA_VOLUME_INVALID, 0};
        pa_operation* op = pa_context_get_sink_input_info(
            m_context, stream,
            [](pa_context*, const pa_sink_input_info* info, int eol, void* data) {
                auto* o = static_cast<std::pair<pa_volume_t, int>*>(data);
                if (eol == 0 && info) {
                    o->first = info->volume.values[0];
                    o->second = info->volume.channels;
                }
            },
            &out);
        if (!op)
            return out;
        while (pa_operation_get_state(op) == PA_OPERATION_RUNNING && pa_mainloop_iterate(m_loop, 1, nullptr) >= 0) {
        }
        pa_operation_unref(op);
        return out;
    }

private:
    struct Answer {
        bool done = false;
        bool ok = false;
    };
    pa_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    bool m_ready = false;
};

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
            Bench::sideFailed("fresh lists round " + std::to_string(i + 1),
                              "status ours " + std::to_string(mine.status) + ", pactl " + std::to_string(inputs.status)
                                  + " " + std::to_string(sinks.status));
            return Bench::exitStatus();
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
    if (!same)
        Bench::sideFailed("fresh lists", "the lists differ");
    std::printf("fresh lists, each side a new process: ours %.1f ms vs pactl list sink-inputs + sinks %.1f ms; "
                "streams %lld/%lld, sinks %lld/%lld%s; the resident program's refresh %.2f ms\n",
                median(ours), median(theirs), ourStreams, theirStreams, ourSinks, theirSinks,
                same ? "" : " (LISTS DIFFER)", median(resident));
    if (Bench::ratiosValid())
        std::printf("  ratio %.3f\n", median(ours) / median(theirs));

    // 2. A gain change seen by the server.
    (void)waitFor([&] { return !server.streams().isEmpty(); }, 2000);
    if (server.streams().isEmpty()) {
        std::puts("gain: nothing plays, skipped");
    } else {
        const quint32 stream = server.streams().first().index;
        PulseClient pactl;
        const int channels = pactl.ready() ? pactl.streamVolume(stream).second : 0;
        if (!pactl.ready() || channels <= 0) {
            std::puts("gain: libpulse's own client did not connect, skipped");
        } else {
            ours.clear();
            theirs.clear();
            bool agree = true;
            for (int i = 0; i < rounds; ++i) {
                const int percent = i % 2 ? 50 : 60;
                const auto mine = [&] {
                    QElapsedTimer t;
                    t.start();
                    bool done = false;
                    server.setStreamGain(stream, float(percent) / 100, [&](bool) { done = true; });
                    if (!waitFor([&] { return done; }, 2000))
                        Bench::sideFailed("gain change ours", "no answer within 2 s");
                    ours.push_back(t.nsecsElapsed() / 1e6);
                    agree = agree && pactl.streamVolume(stream).first == pa_sw_volume_from_linear(double(float(percent) / 100));
                };
                const auto pulse = [&] {
                    QElapsedTimer t;
                    t.start();
                    const bool ok = pactl.setStreamVolume(stream, percent + 5, channels);
                    theirs.push_back(t.nsecsElapsed() / 1e6);
                    agree = agree && ok && pactl.streamVolume(stream).first == percentVolume(percent + 5);
                };
                // Alternating order, so that neither always meets a server
                // still busy with the other's change.
                if (i % 2) {
                    mine();
                    pulse();
                } else {
                    pulse();
                    mine();
                }
            }
            if (!agree)
                Bench::sideFailed("gain change", "the volumes differ from those set");
            std::printf("gain change, call to the server's answer, both in this process: ours %.3f ms vs "
                        "pa_context_set_sink_input_volume (pactl's call) %.3f ms%s\n",
                        median(ours), median(theirs), agree ? "" : " (VOLUMES DIFFER)");
            if (Bench::ratiosValid())
                std::printf("  ratio %s (goal <= 0.3)\n", ratioText(median(ours), median(theirs)).c_str());
        }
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
    return Bench::exitStatus();
}
