// The input tools' two speed goals, never part of the tests:
//
// 1. The dispatcher on 10^6 replayed device events (keys with modifiers,
//    high-resolution wheels, side buttons, every tweak on): the time of each
//    decision; goal p99 < 50 µs, since the tap holds the devices while it
//    decides.
// 2. Key-to-sound latency: an XTest key press until its typing sound reaches
//    a null sink, read by `parec` on the sink's monitor. Quellix (XInput 2 raw
//    events, one open libpulse stream) against what a user would put
//    together: `xinput test-xi2 --root` read by a shell loop that runs
//    `paplay` for every key press. Both listeners are started before timing,
//    and the same parec reads both. Goal: the user's tool 5× slower or more.
//
// Part 2 needs an X server, a sound server with the sink quellix_a
// (scripts/with-pulse.sh), xinput, paplay and parec; it is left out, naming
// what is missing, without them.

#include "core/defaults.h"
#include "core/prefs.h"
#include "features/input/key_monitor.h"
#include "features/input/key_sounds.h"
#include "features/input/rules/input_dispatcher.h"
#include "features/input/rules/key_click.h"
#include "features/input/rules/key_recording.h"
#include "platform/key_watch.h"
#include "platform/synthetic_keys.h"

#include "bench_process.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <unistd.h>

namespace {

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

void dispatcherBench()
{
    InputDispatcher::Context c;
    c.mouse = c.finder = c.quitProtection = true;
    c.app = QStringLiteral("org.example.Editor");
    c.rules.rightControlSuperKey = c.rules.debounceKeys = c.rules.debounceClicks = true;
    c.rules.protectQuit = c.rules.protectClose = c.rules.plainPaste = true;
    c.rules.sideButtonsNavigate = c.rules.invertVertical = c.rules.shiftScrollsSideways = true;
    c.rules.scrollMultiplier = 1.5;
    c.rules.tiltLeft = ExtraMouseAction::previousSpace;
    c.rules.excludedApps = {QStringLiteral("org.example.Game"), QStringLiteral("org.example.Terminal")};

    // A replayed session: typing with the odd shortcut, wheel turns and side
    // buttons, in the proportions of an afternoon at a desk.
    constexpr int count = 1'000'000;
    std::vector<TapEvent> events;
    events.reserve(count);
    quint32 seed = 12345;
    const auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    const int letters[] = {EvdevKey::q, EvdevKey::w, EvdevKey::a, EvdevKey::d, EvdevKey::v, 18, 19, 20, 21, 22, 23};
    double t = 0;
    while (int(events.size()) < count) {
        t += 0.004 + (next() % 100) / 1000.0;
        const quint32 r = next() % 100;
        TapEvent e;
        e.time = t;
        if (r < 60) {
            const bool ctrl = r < 6;
            const bool rightCtrl = r >= 6 && r < 8;
            const int mod = rightCtrl ? EvdevKey::rightCtrl : EvdevKey::leftCtrl;
            if (ctrl || rightCtrl) {
                e.code = mod;
                e.value = 1;
                events.push_back(e);
            }
            e.code = letters[next() % std::size(letters)];
            e.value = 1;
            events.push_back(e);
            e.value = 0;
            e.time += 0.05;
            events.push_back(e);
            if (ctrl || rightCtrl) {
                e.code = mod;
                events.push_back(e);
            }
        } else if (r < 95) {
            e.kind = TapEvent::Kind::wheel;
            e.verticalHiRes = (next() % 2 ? 120 : -120) / int(1 + next() % 4);
            events.push_back(e);
        } else {
            e.code = r < 98 ? EvdevKey::buttonLeft : EvdevKey::buttonSide;
            e.value = 1;
            events.push_back(e);
            e.value = 0;
            events.push_back(e);
        }
    }
    events.resize(count);

    InputDispatcher d;
    std::vector<double> us;
    us.reserve(count);
    size_t passed = 0;
    for (const TapEvent& e : events) {
        const auto start = std::chrono::steady_clock::now();
        const auto out = d.handle(e, c);
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        passed += out.pass;
    }
    std::printf("Verteiler, %d Ereignisse (%zu weitergegeben): p50 %.2f µs, p99 %.2f µs, max %.1f µs "
                "(Ziel p99 < 50 µs: %s)\n",
                count, passed, percentile(us, 0.5), percentile(us, 0.99), percentile(us, 1.0),
                percentile(us, 0.99) < 50 ? "erreicht" : "verfehlt");
}

/// The monitor of the null sink, read as 16-bit mono; `loudAt` is the moment
/// the first sample above the threshold arrived since the last arm().
class SinkListener {
public:
    SinkListener()
    {
        m_parec.setProgram(QStringLiteral("parec"));
        m_parec.setArguments({QStringLiteral("-d"), QStringLiteral("quellix_a.monitor"), QStringLiteral("--format=s16le"),
                              QStringLiteral("--channels=1"), QStringLiteral("--rate=48000"),
                              QStringLiteral("--latency-msec=2")});
        QObject::connect(&m_parec, &QProcess::readyReadStandardOutput, [this] {
            const QByteArray bytes = m_parec.readAllStandardOutput();
            m_silent = true;
            for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
                const int v = qint16(quint8(bytes[i]) | (quint8(bytes[i + 1]) << 8));
                if (std::abs(v) > 800) {
                    m_silent = false;
                    if (m_armed && m_loudAt < 0)
                        m_loudAt = m_clock.nsecsElapsed() / 1e6;
                }
            }
        });
        m_parec.start();
        m_clock.start();
    }
    ~SinkListener()
    {
        m_parec.kill();
        m_parec.waitForFinished();
    }
    bool started() { return m_parec.waitForStarted(); }
    /// Waits for 200 ms of silence, then starts timing.
    void arm()
    {
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < 200) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (!m_silent)
                quiet.restart();
        }
        m_armed = true;
        m_loudAt = -1;
        m_start = m_clock.nsecsElapsed() / 1e6;
    }
    /// Milliseconds from arm() to the sound; -1 after 3 s.
    double waitLoud()
    {
        QElapsedTimer limit;
        limit.start();
        while (m_loudAt < 0 && limit.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        m_armed = false;
        return m_loudAt < 0 ? -1 : m_loudAt - m_start;
    }

private:
    QProcess m_parec;
    QElapsedTimer m_clock;
    bool m_armed = false;
    bool m_silent = true;
    double m_loudAt = -1;
    double m_start = 0;
};

std::vector<double> trials(SinkListener& sink, SyntheticKeys& keys, int runs)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        sink.arm();
        keys.post(Qt::Key_J, {});
        const double took = sink.waitLoud();
        if (took >= 0)
            ms.push_back(took);
    }
    return ms;
}

int soundBench(int runs)
{
    QStringList missing;
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        missing << QStringLiteral("ein X-Server");
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        missing << QStringLiteral("ein eigener Soundserver (scripts/with-pulse.sh)");
    for (const char* tool : {"parec", "paplay", "xinput", "stdbuf"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            missing << QLatin1String(tool);
    }
    if (!missing.isEmpty()) {
        std::printf("Taste bis Ton: übersprungen, es fehlt %s\n", qPrintable(missing.join(QStringLiteral(", "))));
        return 0;
    }
    auto keys = SyntheticKeys::create();
    if (!keys->available()) {
        std::printf("Taste bis Ton: übersprungen, XTest fehlt\n");
        return 0;
    }
    SinkListener sink;
    if (!sink.started()) {
        std::printf("Taste bis Ton: parec startet nicht\n");
        return 1;
    }

    // Quellix: the key monitor with sounds only.
    Defaults store(QStringLiteral("input-bench"));
    store.removeAll();
    auto prefs = Prefs::makeForTesting(store);
    prefs->set(Module::keys, true);
    prefs->setKeySounds(true);
    prefs->setKeySoundVolume(1.0);
    prefs->setKeySoundProfile(KeySoundProfile::click);
    std::vector<double> ours;
    {
        KeyMonitor monitor(*prefs, KeyWatch::create(), [] { return false; });
        monitor.update();
        QElapsedTimer ready;
        ready.start();
        while (!monitor.sounds().isPlaying() && ready.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ours = trials(sink, *keys, runs);
        monitor.stop();
    }

    // The user's tool: an XI2 listener that runs paplay with the same click.
    QTemporaryDir scratch;
    const QString click = scratch.filePath(QStringLiteral("click.wav"));
    {
        QFile f(click);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(KeyRecording::wav16(KeyClick::synthesize(KeySoundProfile::click, 48000, 1, false), 48000));
    }
    QProcess listener;
    // Its own process group, so that xinput and the loop end together.
    listener.setChildProcessModifier([] { ::setsid(); });
    listener.start(QStringLiteral("sh"),
                   {QStringLiteral("-c"),
                    QStringLiteral("stdbuf -oL xinput test-xi2 --root | while read -r line; do case \"$line\" in "
                                   "*'(RawKeyPress)'*) paplay \"$1\" & ;; esac; done"),
                    QStringLiteral("sh"), click});
    if (!listener.waitForStarted())
        return 1;
    QElapsedTimer warm;
    warm.start();
    while (warm.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const std::vector<double> theirs = trials(sink, *keys, runs);
    ::kill(-pid_t(listener.processId()), SIGTERM);
    listener.waitForFinished();

    const double a = percentile(ours, 0.5);
    const double b = percentile(theirs, 0.5);
    if (int(ours.size()) < runs)
        Bench::sideFailed("Quellix", std::to_string(runs - int(ours.size())) + " keys without a sound");
    if (int(theirs.size()) < runs)
        Bench::sideFailed("xinput + paplay", std::to_string(runs - int(theirs.size())) + " keys without a sound");
    std::printf("Taste bis Ton (Median aus %zu/%zu): Quellix %.1f ms, xinput + paplay %.1f ms\n", ours.size(),
                theirs.size(), a, b);
    if (Bench::ratiosValid())
        std::printf("  %.1f× (Ziel ≥ 5×: %s)\n", a > 0 ? b / a : 0.0, a > 0 && b / a >= 5 ? "erreicht" : "verfehlt");
    return Bench::exitStatus();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    dispatcherBench();
    return soundBench(runs);
}
