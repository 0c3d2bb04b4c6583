// The mixer against a real sound server: a private PulseAudio with two null
// sinks, a paplay tone as the application, pactl's JSON as the judge.

#include "../../support/private_pulse.h"

#include "core/prefs.h"
#include "features/mixer/app_mixer.h"
#include "features/mixer/stream_originals.h"
#include "features/mixer/system_volume.h"
#include "features/utilities/audio_devices.h"
#include "platform/audio_server.h"
#include "platform/pulse/pulse_connection.h"
#include "support/patience.h"

#include <QGuiApplication>
#include <QThread>

#include <pulse/stream.h>

#include <cmath>
#include <csignal>
#include <cstdio>

namespace {

const QString tone = QStringLiteral("Tonprobe");

int expectedValue(double gain)
{
    return static_cast<int>(std::lround(std::cbrt(gain) * AudioServer::norm));
}

std::optional<AudioApp> find(const QString& name)
{
    for (const AudioApp& a : AppMixer::playingProcesses(AudioServer::shared()))
        if (a.name == name)
            return a;
    return std::nullopt;
}

int sinkIndex(const QString& name)
{
    return PrivatePulse::device(QStringLiteral("sinks"), name)[QStringLiteral("index")].toInt(-1);
}

/// The child of the crash test: routes and lowers the tone, says so, and
/// waits to be killed.
int child()
{
    AudioServer& server = AudioServer::shared();
    AppMixer mixer(server, Prefs::shared(), StreamOriginals::defaultPath());
    if (!QTest::qWaitFor([&server] { return server.connected() && find(tone); }, patience)) {
        std::fprintf(stderr, "child: no tone among %d streams\n", int(server.streams().size()));
        return 1;
    }
    mixer.refresh();
    const AudioApp app = *find(tone);
    mixer.setOutput(QStringLiteral("quellix_b"), app);
    mixer.setLevel(0.5f, app);
    if (!QTest::qWaitFor([&] { return mixer.hasControl(app.id); }, patience)) {
        std::fprintf(stderr, "child: no control\n");
        return 1;
    }
    std::puts("applied");
    std::fflush(stdout);
    QTest::qWait(60000);
    return 0;
}

} // namespace

class TstMixerPulse final : public QObject {
    Q_OBJECT
public:
    PrivatePulse pulse;

private:
    QProcess* player = nullptr;
    std::unique_ptr<AppMixer> mixer;

    AudioApp playing()
    {
        [&] { QTRY_VERIFY_WITH_TIMEOUT(find(tone).has_value(), patience); }();
        return find(tone).value_or(AudioApp());
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (const QString reason = pulse.start(); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        PulseConnection::shared().setRetryInterval(100);
        QTRY_VERIFY_WITH_TIMEOUT(AudioServer::shared().connected(), patience);
        player = pulse.play(tone);
        QTRY_VERIFY_WITH_TIMEOUT(!PrivatePulse::sinkInput(tone).isEmpty(), patience);
    }
    void init()
    {
        QFile::remove(StreamOriginals::defaultPath());
        Prefs::shared().setMixerMemory({});
        mixer = std::make_unique<AppMixer>(AudioServer::shared(), Prefs::shared(), StreamOriginals::defaultPath());
    }
    void cleanup() { mixer.reset(); }

    void listsThePlayerNotUs()
    {
        // A playback stream of our own, made the way every feature adds one
        // to the shared connection.
        pa_stream* own = nullptr;
        PulseConnection::shared().withContext([&own](pa_context* c) {
            const pa_sample_spec spec{PA_SAMPLE_S16LE, 8000, 1};
            own = pa_stream_new(c, "Eigener Ton", &spec, nullptr);
            pa_stream_set_write_callback(own, [](pa_stream* s, size_t bytes, void*) {
                QByteArray silence(static_cast<int>(bytes), '\0');
                pa_stream_write(s, silence.constData(), bytes, nullptr, 0, PA_SEEK_RELATIVE);
            }, nullptr);
            pa_stream_connect_playback(own, nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr);
        });
        QVERIFY(own);
        auto ours = [] {
            const QList<AudioStream> streams = AudioServer::shared().streams();
            return std::any_of(streams.begin(), streams.end(), [](const AudioStream& s) { return s.ours; });
        };
        QTRY_VERIFY_WITH_TIMEOUT(ours(), patience);
        const AudioApp app = playing();
        QCOMPARE(app.name, tone);
        QCOMPARE(app.appId, std::optional<QString>(QStringLiteral("pacat")));
        QCOMPARE(qint64(app.pid), PrivatePulse::sinkInput(tone)[QStringLiteral("properties")]
                                      [QStringLiteral("application.process.id")].toString().toLongLong());
        const QList<AudioApp> apps = AppMixer::playingProcesses(AudioServer::shared());
        QCOMPARE(apps.size(), 1);
        PulseConnection::shared().withContext([own](pa_context*) {
            pa_stream_disconnect(own);
            pa_stream_unref(own);
        });
    }

    void gainRoutingAndReset()
    {
        mixer->refresh();
        const AudioApp app = playing();
        mixer->setLevel(0.5f, app);
        QTRY_COMPARE_WITH_TIMEOUT(PrivatePulse::volumeValue(PrivatePulse::sinkInput(tone)), expectedValue(0.5), patience);
        mixer->setOutput(QStringLiteral("quellix_b"), app);
        QTRY_COMPARE_WITH_TIMEOUT(PrivatePulse::sinkInput(tone)[QStringLiteral("sink")].toInt(),
                                  sinkIndex(QStringLiteral("quellix_b")), 3000);
        QCOMPARE(PrivatePulse::volumeValue(PrivatePulse::sinkInput(tone)), expectedValue(0.5));
        mixer->resetAll();
        // The sound server answers late on a loaded machine: wait on the value, not a fixed time.
        QTRY_COMPARE_WITH_TIMEOUT(PrivatePulse::volumeValue(PrivatePulse::sinkInput(tone)), int(AudioServer::norm), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(PrivatePulse::sinkInput(tone)[QStringLiteral("sink")].toInt(),
                                  sinkIndex(QStringLiteral("quellix_a")), 10000);
    }

    void startAfterKillPutsBack()
    {
        QProcess crashing;
        crashing.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        crashing.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        QVERIFY(crashing.waitForStarted());
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += crashing.readAllStandardOutput()).contains("applied"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(PrivatePulse::sinkInput(tone)[QStringLiteral("sink")].toInt(),
                                  sinkIndex(QStringLiteral("quellix_b")), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(PrivatePulse::volumeValue(PrivatePulse::sinkInput(tone)), expectedValue(0.5), patience);
        ::kill(static_cast<pid_t>(crashing.processId()), SIGKILL);
        crashing.waitForFinished(3000);
        // Stream restore keeps what the dead process set; the next start puts
        // it back.
        QCOMPARE(PrivatePulse::volumeValue(PrivatePulse::sinkInput(tone)), expectedValue(0.5));
        AppMixer next(AudioServer::shared(), Prefs::shared(), StreamOriginals::defaultPath());
        next.start();
        QTRY_COMPARE_WITH_TIMEOUT(PrivatePulse::volumeValue(PrivatePulse::sinkInput(tone)), int(AudioServer::norm), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(PrivatePulse::sinkInput(tone)[QStringLiteral("sink")].toInt(),
                                  sinkIndex(QStringLiteral("quellix_a")), 10000);
        QVERIFY(!QFile::exists(StreamOriginals::defaultPath()));
    }

    void systemVolumeAndDevices()
    {
        AudioServer& server = AudioServer::shared();
        QVERIFY(SystemVolume::setVolume(0.3f, server));
        QTRY_COMPARE_WITH_TIMEOUT(PrivatePulse::volumeValue(PrivatePulse::device(QStringLiteral("sinks"),
                                                                                 QStringLiteral("quellix_a"))),
                                  int(std::lround(0.3 * AudioServer::norm)), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(SystemVolume::volume(server) && std::fabs(*SystemVolume::volume(server) - 0.3f) < 0.001f, patience);
        AudioDevices devices(server);
        devices.refresh();
        QCOMPARE(devices.devices().size(), 3); // two outputs, the microphone; no monitors
        const auto b = SystemVolume::deviceID(QStringLiteral("quellix_b"), server);
        QVERIFY(b);
        devices.select(*b + 1, AudioDevices::Selector::output);
        QTRY_COMPARE_WITH_TIMEOUT(PrivatePulse::json({QStringLiteral("info")})[QStringLiteral("default_sink_name")].toString(),
                                  QStringLiteral("quellix_b"), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(devices.selectedOutput(), *b + 1, patience);
        devices.writeInput(AudioDevices::InputProperty::mute, 1);
        QTRY_VERIFY_WITH_TIMEOUT(PrivatePulse::device(QStringLiteral("sources"), QStringLiteral("quellix_mic"))
                                     [QStringLiteral("mute")].toBool(), 3000);
        QVERIFY(PrivatePulse::pactl({QStringLiteral("set-default-sink"), QStringLiteral("quellix_a")}));
    }

    void streamGoneBeforeItsGainLands()
    {
        QProcess* doomed = pulse.play(QStringLiteral("Kurzton"));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("Kurzton")).has_value(), patience);
        mixer->refresh();
        const AudioApp app = *find(QStringLiteral("Kurzton"));
        doomed->kill();
        doomed->waitForFinished(3000);
        // The server has dropped the stream; our list has not heard yet.
        while (!PrivatePulse::sinkInput(QStringLiteral("Kurzton")).isEmpty())
            QThread::msleep(10);
        mixer->setLevel(0.5f, app);
        QTRY_COMPARE_WITH_TIMEOUT(mixer->error(), std::optional<QString>(AppMixer::refusedText()), patience);
        QCOMPARE(Prefs::shared().mixerMemory().gains.value(QStringLiteral("pacat")), 0.5f);
        QVERIFY(!mixer->hasControl(app.id));
    }

    void reconnectsAfterServerRestart()
    {
        pulse.kill();
        QTRY_VERIFY_WITH_TIMEOUT(!AudioServer::shared().connected(), patience);
        QVERIFY(AudioServer::shared().streams().isEmpty());
        mixer->refresh();
        const QString reason = pulse.launch();
        QVERIFY2(reason.isEmpty(), qPrintable(reason));
        QTRY_VERIFY_WITH_TIMEOUT(AudioServer::shared().connected(), patience);
        QTRY_VERIFY_WITH_TIMEOUT(!AudioServer::shared().defaultSink().isEmpty(), patience);
    }

    // Last, on purpose: the server's answers to a read are still queued for
    // the main thread when the program ends. What they carry must go with
    // them (a leak checker at the end of this process tells).
    void answersStillQueuedAtTheEndAreFreed()
    {
        bool answered = false;
        AudioServer::shared().refresh([&answered](bool) { answered = true; });
        QThread::msleep(500);
        QVERIFY(!answered);
    }
};

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return child();
    TstMixerPulse test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mixer_pulse.moc"
