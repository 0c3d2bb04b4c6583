// The mixer, volume, devices and the dial's rule over an in-memory sound
// server; the panel and panes as a user sees them (pictures written to
// QUELLIX_MIXER_SHOTS when set).

#include "app/quick_dial_timer.h"
#include "core/defaults.h"
#include "core/prefs.h"
#include "features/mixer/app_mixer.h"
#include "features/mixer/dial_machine.h"
#include "features/mixer/rules/dial_geometry.h"
#include "features/mixer/dial_settings.h"
#include "features/mixer/dial_state.h"
#include "features/mixer/system_volume.h"
#include "features/mixer/views/dial_knob.h"
#include "features/mixer/views/dial_panel.h"
#include "features/mixer/views/dial_tab.h"
#include "features/today/quick_timer.h"
#include "features/utilities/audio_device_settings.h"
#include "features/utilities/audio_devices.h"
#include "platform/fake/fake_audio_server.h"
#include "support/patience.h"
#include "ui/island_theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <limits>

namespace {

constexpr quint32 unity = AudioServer::norm;

AudioApp appOf(const AppMixer& mixer, const QString& name)
{
    for (const AudioApp& a : mixer.apps())
        if (a.name == name)
            return a;
    return {};
}

void keep(QWidget& w, const char* name)
{
    const QString dir = qEnvironmentVariable("QUELLIX_MIXER_SHOTS");
    if (!dir.isEmpty())
        w.grab().save(QDir(dir).filePath(QLatin1String(name)));
}

} // namespace

class TstAppMixer final : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir;
    std::unique_ptr<Defaults> store;
    std::unique_ptr<Prefs> prefs;
    std::unique_ptr<FakeAudioServer> server;
    std::unique_ptr<AppMixer> mixer;
    QString originals() const { return dir.filePath(QStringLiteral("originals.json")); }

private Q_SLOTS:
    void init()
    {
        store = std::make_unique<Defaults>(QStringLiteral("ch.tarnwick.quellix.test.mixer"));
        store->replaceAll({});
        prefs = Prefs::makeForTesting(*store);
        server = std::make_unique<FakeAudioServer>();
        server->setDevices({fakeDevice(0, QStringLiteral("quellix_a"), QStringLiteral("Lautsprecher A"), true),
                            fakeDevice(1, QStringLiteral("quellix_b"), QStringLiteral("Kopfhörer B"), true),
                            fakeDevice(0, QStringLiteral("quellix_mic"), QStringLiteral("Mikrofon"), false)});
        server->sink = QStringLiteral("quellix_a");
        server->source = QStringLiteral("quellix_mic");
        AudioStream own = fakeStream(9, 999, QStringLiteral("Quellix"), QStringLiteral("quellix"), 0);
        own.ours = true;
        AudioStream paused = fakeStream(8, 300, QStringLiteral("Pausiert"), QStringLiteral("paused"), 0);
        paused.corked = true;
        AudioStream anonymous = fakeStream(7, 0, QString(), QString(), 0);
        server->setStreams({fakeStream(1, 100, QStringLiteral("Musik"), QStringLiteral("music"), 0),
                            fakeStream(2, 100, QStringLiteral("Musik"), QStringLiteral("music"), 0),
                            fakeStream(3, 200, QStringLiteral("Radio"), QStringLiteral("radio"), 0), own, paused,
                            anonymous});
        QFile::remove(originals());
        mixer = std::make_unique<AppMixer>(*server, *prefs, originals());
    }
    void cleanup()
    {
        mixer.reset();
        prefs.reset();
        store.reset();
    }

    void listsPlayingProcessesOncePerProcess()
    {
        mixer->refresh();
        QStringList names;
        for (const AudioApp& a : mixer->apps())
            names << a.name;
        QCOMPARE(names, QStringList({QStringLiteral("Musik"), QStringLiteral("Radio"), QStringLiteral("Prozess 0")}));
        const AudioApp music = mixer->apps().first();
        QCOMPARE(music.streams, QList<quint32>({1, 2}));
        QCOMPARE(music.appId, std::optional<QString>(QStringLiteral("music")));
        QVERIFY(!mixer->apps().last().appId);
        // One without an identity gets a gain but no memory and no star.
        mixer->setLevel(0.5f, mixer->apps().last());
        mixer->toggleFavorite(mixer->apps().last());
        QCOMPARE(prefs->mixerMemory(), MixerMemory());
    }

    void gainKeepsItsControlAndOutputReplacesIt()
    {
        mixer->refresh();
        const AudioApp music = appOf(*mixer, QStringLiteral("Musik"));
        mixer->setLevel(0.5f, music);
        QTRY_VERIFY_WITH_TIMEOUT(mixer->hasControl(music.id), patience);
        const StreamControl* first = mixer->control(music.id);
        QTRY_COMPARE_WITH_TIMEOUT(server->stream(1)->volume.first(), quint32(std::lround(std::cbrt(0.5) * unity)), patience);
        QCOMPARE(server->stream(2)->volume.first(), server->stream(1)->volume.first());
        mixer->setLevel(0.5f, music);
        QCOMPARE(prefs->mixerMemory().gains.value(QStringLiteral("music")), 0.5f);
        // Another level, once the stream has it, comes after whatever the
        // repeated one set going: the control is still the first.
        mixer->setLevel(0.6f, music);
        QTRY_COMPARE_WITH_TIMEOUT(server->stream(1)->volume.first(), quint32(std::lround(std::cbrt(0.6) * unity)), patience);
        QCOMPARE(mixer->control(music.id), first);

        server->calls.clear();
        mixer->setOutput(QStringLiteral(" quellix_b "), music);
        QTRY_COMPARE_WITH_TIMEOUT(server->stream(1)->sink, 1u, patience);
        // The old control put the stream back before the new one moved it.
        QCOMPARE(server->calls.first(), QStringLiteral("volume 1 %1").arg(unity));
        QCOMPARE(prefs->mixerMemory().outputs.value(QStringLiteral("music")), QStringLiteral("quellix_b"));

        // Near 1 without output: no control; the stream is as it was.
        mixer->setOutput(std::nullopt, music);
        mixer->setLevel(1.01f, music);
        QTRY_VERIFY_WITH_TIMEOUT(!mixer->hasControl(music.id), patience);
        QTRY_COMPARE_WITH_TIMEOUT(server->stream(1)->volume.first(), unity, patience);
        QCOMPARE(server->stream(1)->sink, 0u);
        QCOMPARE(prefs->mixerMemory().gains.value(QStringLiteral("music")), 1.01f);
        // Forgotten once the server's lists show the stream back.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(originals()), patience);
    }

    void originalsOutliveTheServersLateLists()
    {
        // The real server's lists show a change only once they are read again.
        server->setLagging(true);
        mixer->refresh();
        const AudioApp music = appOf(*mixer, QStringLiteral("Musik"));
        auto shownVolume = [this] { return AudioServer::average(server->streams().first().volume); };
        mixer->setLevel(0.5f, music);
        QTRY_VERIFY_WITH_TIMEOUT(mixer->hasControl(music.id), patience);
        server->refresh({});
        QTRY_VERIFY_WITH_TIMEOUT(shownVolume() < unity, patience);

        // A new output replaces the control while the lists still show its gain.
        mixer->setOutput(QStringLiteral("quellix_b"), music);
        QTRY_COMPARE_WITH_TIMEOUT(server->stream(1)->sink, 1u, patience);
        mixer->resetAll();
        QTRY_COMPARE_WITH_TIMEOUT(server->stream(1)->volume.first(), unity, patience);
        QTRY_COMPARE_WITH_TIMEOUT(server->stream(1)->sink, 0u, patience);

        // A slider passing 100 %: the control ends and the next one begins
        // before the lists show the put-back.
        mixer->setLevel(0.5f, music);
        QTRY_VERIFY_WITH_TIMEOUT(mixer->hasControl(music.id), patience);
        server->refresh({});
        QTRY_VERIFY_WITH_TIMEOUT(shownVolume() < unity, patience);
        mixer->setLevel(1.0f, music);
        QTRY_VERIFY_WITH_TIMEOUT(!mixer->hasControl(music.id), patience);
        mixer->setLevel(0.7f, music);
        QTRY_VERIFY_WITH_TIMEOUT(mixer->hasControl(music.id), patience);
        mixer->resetAll();
        QTRY_COMPARE_WITH_TIMEOUT(server->stream(1)->volume.first(), unity, patience);
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(originals()), patience);
    }

    void goneAppDropsItsEntries()
    {
        mixer->refresh();
        const AudioApp music = appOf(*mixer, QStringLiteral("Musik"));
        const AudioApp radio = appOf(*mixer, QStringLiteral("Radio"));
        mixer->setLevel(0.5f, music);
        mixer->setLevel(1.0f, radio); // no control needed
        QTRY_VERIFY_WITH_TIMEOUT(mixer->hasControl(music.id), patience);
        server->setStreams({fakeStream(4, 400, QStringLiteral("Neu"), QStringLiteral("new"), 0)});
        mixer->refresh();
        QVERIFY(!mixer->hasControl(music.id));
        QVERIFY(!mixer->levels().contains(music.id));
        QVERIFY(mixer->levels().contains(radio.id));
        // Remembered settings come back the next time the app plays.
        server->setStreams({fakeStream(5, 500, QStringLiteral("Musik"), QStringLiteral("music"), 0)});
        mixer->refresh();
        QCOMPARE(mixer->levels().value(500), 0.5f);
        QTRY_VERIFY_WITH_TIMEOUT(mixer->hasControl(500), patience);
    }

    void sameAppsStoreWithoutNotifying()
    {
        mixer->refresh();
        QSignalSpy apps(mixer.get(), &AppMixer::appsChanged);
        mixer->refresh();
        QCOMPARE(apps.count(), 0);
    }

    void favouriteRemembersGainAndOutput()
    {
        mixer->refresh();
        const AudioApp radio = appOf(*mixer, QStringLiteral("Radio"));
        mixer->setLevel(0.5f, radio);
        mixer->setOutput(QStringLiteral("quellix_b"), radio);
        MixerMemory m = prefs->mixerMemory();
        m.gains.remove(QStringLiteral("radio"));
        m.outputs.remove(QStringLiteral("radio"));
        prefs->setMixerMemory(m);
        mixer->toggleFavorite(radio);
        QCOMPARE(prefs->mixerMemory().favorites, QStringList({QStringLiteral("radio")}));
        QCOMPARE(prefs->mixerMemory().gains.value(QStringLiteral("radio")), 0.5f);
        QCOMPARE(prefs->mixerMemory().outputs.value(QStringLiteral("radio")), QStringLiteral("quellix_b"));
        mixer->toggleFavorite(radio);
        QVERIFY(prefs->mixerMemory().favorites.isEmpty());
        QCOMPARE(prefs->mixerMemory().gains.value(QStringLiteral("radio")), 0.5f);
    }

    void refusedChangeShowsErrorAndKeepsMemory()
    {
        mixer->refresh();
        const AudioApp music = appOf(*mixer, QStringLiteral("Musik"));
        server->refuse = {QStringLiteral("gain")};
        mixer->setLevel(0.5f, music);
        QTRY_COMPARE_WITH_TIMEOUT(mixer->error(), std::optional<QString>(AppMixer::refusedText()), patience);
        QVERIFY(!mixer->hasControl(music.id));
        QCOMPARE(mixer->levels().value(music.id), 0.5f);
        QCOMPARE(prefs->mixerMemory().gains.value(QStringLiteral("music")), 0.5f);
        server->refuse.clear();
        mixer->setLevel(0.6f, music);
        QTRY_VERIFY_WITH_TIMEOUT(!mixer->error(), patience);

        server->setUp(false);
        mixer->setLevel(0.7f, music);
        QTRY_COMPARE_WITH_TIMEOUT(mixer->error(), std::optional<QString>(AppMixer::noServerText()), patience);
    }

    void resetAllAndNextStartPutBack()
    {
        mixer->refresh();
        const AudioApp music = appOf(*mixer, QStringLiteral("Musik"));
        mixer->setOutput(QStringLiteral("quellix_b"), music);
        QTRY_COMPARE_WITH_TIMEOUT(server->stream(1)->sink, 1u, patience);
        QVERIFY(QFile::exists(originals()));
        // A crash: the mixer is gone without putting anything back.
        mixer.release()->deleteLater(); // leaks its controls on purpose
        AppMixer next(*server, *prefs, originals());
        next.start();
        QTRY_COMPARE_WITH_TIMEOUT(server->stream(1)->sink, 0u, patience);
        QCOMPARE(server->stream(1)->volume.first(), unity);
        QVERIFY(!QFile::exists(originals()));
        mixer = std::make_unique<AppMixer>(*server, *prefs, originals());
        mixer->refresh();
        mixer->setLevel(0.2f, appOf(*mixer, QStringLiteral("Radio")));
        QTRY_VERIFY_WITH_TIMEOUT(server->stream(3)->volume.first() < unity, patience);
        mixer->resetAll();
        QTRY_COMPARE_WITH_TIMEOUT(server->stream(3)->volume.first(), unity, patience);
        QVERIFY(mixer->levels().isEmpty());
    }

    void systemVolume()
    {
        QCOMPARE(SystemVolume::volume(*server), std::optional<float>(0.5f));
        QVERIFY(SystemVolume::setVolume(1.5f, *server));
        QTRY_COMPARE_WITH_TIMEOUT(server->device(true, QStringLiteral("quellix_a"))->volume.first(), unity, patience);
        QVERIFY(SystemVolume::setVolume(-0.2f, *server));
        QTRY_COMPARE_WITH_TIMEOUT(server->device(true, QStringLiteral("quellix_a"))->volume.first(), 0u, patience);
        // Not a number: refused, the volume stays.
        server->calls.clear();
        QVERIFY(!SystemVolume::setVolume(std::numeric_limits<float>::quiet_NaN(), *server));
        QVERIFY(server->calls.isEmpty());
        QCOMPARE(SystemVolume::deviceID(QStringLiteral(" quellix_b "), *server), std::optional<quint32>(1));
        QCOMPARE(SystemVolume::deviceID(QStringLiteral("Quellix_B"), *server), std::nullopt);
        QCOMPARE(SystemVolume::deviceUID(1, *server), std::optional<QString>(QStringLiteral("quellix_b")));
        server->sink.clear();
        QCOMPARE(SystemVolume::volume(*server), std::nullopt);
        QVERIFY(!SystemVolume::setVolume(0.5f, *server));
        QVERIFY(!SystemVolume::isMuted(*server));
        QVERIFY(!SystemVolume::setMuted(true, *server));
    }

    void dialStateVolumeAndMute_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("mutedBefore");
        QTest::addColumn<double>("volume");
        QTest::addColumn<bool>("mutedAfter");
        QTest::newRow("1.7") << 1.7 << false << 1.0 << false;
        QTest::newRow("-0.2") << -0.2 << false << 0.0 << false;
        QTest::newRow("0 while muted") << 0.0 << true << 0.0 << true;
        QTest::newRow("0.3 while muted") << 0.3 << true << 0.3 << false;
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << false << 0.5 << false;
    }
    void dialStateVolumeAndMute()
    {
        QFETCH(double, value);
        QFETCH(bool, mutedBefore);
        QFETCH(double, volume);
        QFETCH(bool, mutedAfter);
        server->device(true, QStringLiteral("quellix_a"))->muted = mutedBefore;
        DialState state(*server);
        QCOMPARE(state.volume(), 0.5);
        state.setVolume(value);
        QCOMPARE(state.volume(), volume);
        QCOMPARE(state.muted(), mutedAfter);
        QTRY_COMPARE_WITH_TIMEOUT(server->device(true, QStringLiteral("quellix_a"))->muted, mutedAfter, patience);
        QTRY_COMPARE_WITH_TIMEOUT(server->device(true, QStringLiteral("quellix_a"))->volume.first(),
                     quint32(std::lround(volume * unity)), patience);
    }

    void devices()
    {
        AudioDevices devices(*server);
        AudioDevice monitor = fakeDevice(5, QStringLiteral("quellix_a.monitor"), QStringLiteral("Monitor"), false);
        monitor.monitor = true;
        server->deviceList << monitor;
        devices.refresh();
        QCOMPARE(devices.devices().size(), 3);
        QCOMPARE(devices.selectedOutput(), 1u); // index 0 + 1: 0 means "Kein Gerät"
        QCOMPARE(devices.inputLevel(), 0.5f);
        devices.select(2, AudioDevices::Selector::output);
        QTRY_COMPARE_WITH_TIMEOUT(devices.selectedOutput(), 2u, patience);
        QCOMPARE(server->sink, QStringLiteral("quellix_b"));
        devices.writeInput(AudioDevices::InputProperty::mute, 1);
        QTRY_VERIFY_WITH_TIMEOUT(devices.inputMuted(), patience);
        devices.writeInput(AudioDevices::InputProperty::volume, 0.8f);
        // The level comes back through the server's float: compared as QCOMPARE
        // compares floats, not bit for bit (which would never agree and only
        // end with the ceiling).
        QTRY_VERIFY_WITH_TIMEOUT(qFuzzyCompare(devices.inputLevel(), 0.8f), patience);
        server->refuse = {QStringLiteral("default")};
        devices.select(0, AudioDevices::Selector::output);
        QTRY_COMPARE_WITH_TIMEOUT(devices.message(),
                     std::optional<QString>(QStringLiteral("Das Audiogerät konnte nicht umgeschaltet werden (-1).")), patience);
        QCOMPARE(devices.selectedOutput(), 2u);
        server->source.clear();
        devices.refresh();
        QCOMPARE(devices.inputLevel(), 0.0f);
        QVERIFY(!devices.canSetInput(AudioDevices::InputProperty::volume));
        devices.writeInput(AudioDevices::InputProperty::volume, 0.3f);
        QCOMPARE(devices.message(), std::optional<QString>(AudioDevices::noControlText()));
    }

    void dialMachine()
    {
        struct World final : DialMachine::Hooks {
            QPointF at{500, 500};
            QRectF screen{0, 0, 1920, 1080};
            int opened = 0, hidden = 0;
            std::optional<int> scheduled;
            QPointF pointer() const override { return at; }
            std::optional<QRectF> screenFrame() const override { return screen; }
            QRectF tabFrame() const override { return DialGeometry::tab(screen, true); }
            QRectF panelFrame() const override { return DialGeometry::panel(screen, true); }
            bool leftEdge() const override { return true; }
            void open() override { ++opened; }
            void hide() override { ++hidden; }
            void schedule(int ms) override { scheduled = ms; }
        } world;
        qint64 now = 0;
        const int& opened = world.opened;
        const int& hidden = world.hidden;
        const std::optional<int>& scheduled = world.scheduled;
        DialMachine m(world);
        auto move = [&](QPointF p, qint64 t) {
            world.at = p;
            now = t;
            m.moved(now);
        };
        move({3, 540}, 0);
        QCOMPARE(opened, 0);
        move({2, 540}, 10);
        QCOMPARE(opened, 1);
        QVERIFY(m.shown());
        move({100, 500}, 20); // inside the panel: nothing
        QVERIFY(!m.closeAt());
        move({900, 500}, 100);
        QCOMPARE(scheduled, std::optional<int>(400));
        move({200, 500}, 300); // back within 0.4 s
        m.wake(500);
        QCOMPARE(hidden, 0);
        move({900, 500}, 600);
        move({950, 500}, 900); // keeps moving outside
        m.wake(1000);          // the earlier wake-up counts for nothing
        QCOMPARE(hidden, 0);
        m.wake(1300);
        QCOMPARE(hidden, 1);
        QVERIFY(!m.shown());
        // Sliding back, the pointer hits the edge again: open at once.
        move({0, 600}, 1350);
        QCOMPARE(opened, 2);
        m.reset();
        QVERIFY(!m.shown());
    }

    void knobDragScrollAndAction()
    {
        double value = 0.2;
        int actions = 0;
        DialKnob knob([&] { return value; }, [&](double v) { value = v; }, [&] { ++actions; });
        knob.show();
        QVERIFY(QTest::qWaitForWindowExposed(&knob));
        const QPoint ring = knob.face().center() + QPoint(0, 36);
        QTest::mousePress(&knob, Qt::LeftButton, {}, ring);
        for (int dy = 10; dy <= 80; dy += 10)
            QTest::mouseMove(&knob, ring - QPoint(0, dy));
        QTest::mouseRelease(&knob, Qt::LeftButton, {}, ring - QPoint(0, 80));
        QVERIFY(std::fabs(value - 0.7) < 1e-9);
        QCOMPARE(actions, 0);
        QTest::mouseClick(&knob, Qt::LeftButton, {}, knob.face().center());
        QCOMPARE(actions, 1);
        QVERIFY(std::fabs(value - 0.7) < 1e-9);
        QWheelEvent notch(QPointF(knob.face().center()), QPointF(knob.mapToGlobal(knob.face().center())), {}, QPoint(0, 120),
                          Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&knob, &notch);
        QVERIFY(std::fabs(value - 0.8) < 1e-9);
    }

    void timerKnobSetsStartsAndCancelsTheQuickTimer()
    {
        DialState state(*server);
        AudioDevices devices(*server);
        const auto timer = QuickTimer::makeForTesting();
        QuickDialTimer source(*timer);
        DialPanel panel(state, *mixer, devices, *prefs, &source, {});
        panel.resize(300, 420);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        DialKnob* knob = panel.timerKnob();
        QVERIFY(knob && knob->isVisible());
        QCOMPARE(knob->text(), QStringLiteral("10 Min."));
        QCOMPARE(knob->symbol(), QStringLiteral("play.fill"));

        // 40 points up is a quarter of the range: 10 minutes become 25.
        const QPoint ring = knob->face().center() + QPoint(0, 36);
        QTest::mousePress(knob, Qt::LeftButton, {}, ring);
        for (int dy = 10; dy <= 40; dy += 10)
            QTest::mouseMove(knob, ring - QPoint(0, dy));
        QTest::mouseRelease(knob, Qt::LeftButton, {}, ring - QPoint(0, 40));
        QCOMPARE(state.timerMinutes(), 25.0);
        QCOMPARE(knob->text(), QStringLiteral("25 Min."));
        QVERIFY(!timer->running());

        QTest::mouseClick(knob, Qt::LeftButton, {}, knob->face().center());
        QVERIFY(timer->running());
        QCOMPARE(timer->length(), 25 * 60.0);
        QCOMPARE(knob->symbol(), QStringLiteral("stop.fill"));
        QVERIFY2(knob->text().startsWith(QStringLiteral("2")) && knob->text().contains(u':'), qPrintable(knob->text()));

        // A running countdown is not reset by turning the knob.
        QTest::mousePress(knob, Qt::LeftButton, {}, ring);
        QTest::mouseMove(knob, ring - QPoint(0, 40));
        QTest::mouseRelease(knob, Qt::LeftButton, {}, ring - QPoint(0, 40));
        QCOMPARE(state.timerMinutes(), 25.0);
        QCOMPARE(timer->length(), 25 * 60.0);

        QTest::mouseClick(knob, Qt::LeftButton, {}, knob->face().center());
        QVERIFY(!timer->running());
        QCOMPARE(knob->symbol(), QStringLiteral("play.fill"));
        QCOMPARE(knob->text(), QStringLiteral("25 Min."));
        keep(panel, "panel-timer.png");
    }

    // Switched to "Glas" while the panel exists, its texts take the new
    // style's colours (near-white on the black island, dark on glass).
    void panelTextsFollowAStyleChange()
    {
        DialState state(*server);
        AudioDevices devices(*server);
        mixer->refresh();
        DialPanel panel(state, *mixer, devices, *prefs, nullptr, {});
        const auto colours = [&panel] {
            QStringList out;
            for (QLabel* label : panel.findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    out << label->text() + u'=' + label->palette().color(QPalette::WindowText).name();
            out.sort();
            return out;
        };
        const QStringList black = colours();
        QVERIFY(black.size() >= 3);
        IslandTheme::shared().setStyle(IslandStyle::glass);
        const QStringList glass = colours();
        IslandTheme::shared().setStyle(IslandStyle::notch);
        QCOMPARE(glass.size(), black.size());
        for (qsizetype i = 0; i < black.size(); ++i)
            QVERIFY2(glass.at(i) != black.at(i), qPrintable(black.at(i) + QStringLiteral(" kept its colour in glass")));
        QCOMPARE(colours(), black);
    }

    void panelShowsRowsStarRouteAndError()
    {
        DialState state(*server);
        AudioDevices devices(*server);
        devices.refresh();
        mixer->refresh();
        int opened = 0;
        DialPanel panel(state, *mixer, devices, *prefs, nullptr, [&] { ++opened; });
        panel.resize(300, 420);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(!panel.timerKnob()); // no quick timer: no timer knob
        QCOMPARE(panel.volumeKnob()->text(), QStringLiteral("50 %"));
        QCOMPARE(panel.rows()->findChildren<QSlider*>().size(), 3);
        QVERIFY(!panel.errorLabel()->isVisible());
        keep(panel, "panel.png");

        const AudioApp music = appOf(*mixer, QStringLiteral("Musik"));
        mixer->toggleFavorite(music);
        mixer->setOutput(QStringLiteral("quellix_b"), music);
        auto* star = panel.rows()->findChildren<QToolButton*>().first();
        QCOMPARE(star->accessibleName(), QStringLiteral("Favorit entfernen"));
        QTRY_COMPARE_WITH_TIMEOUT(server->stream(1)->sink, 1u, patience);
        keep(panel, "panel-starred-routed.png");

        server->refuse = {QStringLiteral("gain")};
        mixer->setLevel(1.5f, music);
        QTRY_VERIFY_WITH_TIMEOUT(panel.errorLabel()->isVisible(), patience);
        QCOMPARE(panel.errorLabel()->text(), AppMixer::refusedText());
        auto* settings = panel.findChild<QPushButton*>();
        QVERIFY(settings && settings->isVisible());
        settings->click();
        QCOMPARE(opened, 1);
        keep(panel, "panel-error.png");

        // While the panel shows, an app that starts or stops playing comes
        // and goes in its list without a new opening.
        QList<AudioStream> more = server->streamList;
        more << fakeStream(11, 400, QStringLiteral("Podcast"), QStringLiteral("podcast"), 0);
        server->setStreams(more);
        QTRY_COMPARE_WITH_TIMEOUT(panel.rows()->findChildren<QSlider*>().size(), 4, patience);
        // Its slider and figure speak the desktop mixer's percentages.
        mixer->setLevel(0.3f, appOf(*mixer, QStringLiteral("Podcast")));
        QTRY_COMPARE_WITH_TIMEOUT(panel.rows()->findChildren<QSlider*>().last()->value(), 67, patience);

        // An empty list says so, also without a refresh of the opening.
        server->setStreams({});
        QTRY_COMPARE_WITH_TIMEOUT(panel.rows()->findChildren<QSlider*>().size(), 0, patience);
        const auto labels = panel.findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel* l) {
            return l->isVisible() && l->text() == QStringLiteral("Gerade spielt keine App Ton.");
        }));

        DialTab tab;
        tab.resize(6, 132);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        keep(tab, "tab.png");
    }

    void dialPaneReroutesAndRemoves()
    {
        AudioDevices devices(*server);
        AudioDevice inputOnly = fakeDevice(4, QStringLiteral("usb_mic"), QStringLiteral("USB-Mikrofon"), false);
        server->deviceList << inputOnly;
        MixerMemory m;
        m.favorites = {QStringLiteral("music"), QStringLiteral("org.example.Gone")};
        m.gains.insert(QStringLiteral("music"), 0.5f);
        m.outputs.insert(QStringLiteral("music"), QStringLiteral("quellix_b"));
        prefs->setMixerMemory(m);
        DialSettings pane(*prefs, devices);
        pane.resize(520, 420);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QList<QComboBox*> pickers = pane.findChildren<QComboBox*>();
        QCOMPARE(pickers.size(), 2);
        QStringList options;
        for (int i = 0; i < pickers.first()->count(); ++i)
            options << pickers.first()->itemText(i);
        QCOMPARE(options, QStringList({QStringLiteral("Systemstandard"), QStringLiteral("Lautsprecher A"),
                                       QStringLiteral("Kopfhörer B")}));
        QCOMPARE(pickers.first()->currentText(), QStringLiteral("Kopfhörer B"));
        keep(pane, "edge-dial-pane.png");

        pane.chooseOutput(QStringLiteral("music"), QString());
        QVERIFY(!prefs->mixerMemory().outputs.contains(QStringLiteral("music")));
        pane.remove(QStringLiteral("music"));
        QCOMPARE(prefs->mixerMemory().favorites, QStringList({QStringLiteral("org.example.Gone")}));
        QCOMPARE(prefs->mixerMemory().gains.value(QStringLiteral("music")), 0.5f);
        pane.remove(QStringLiteral("org.example.Gone"));
        QTRY_VERIFY_WITH_TIMEOUT(pane.findChildren<QComboBox*>().isEmpty(), patience);

        auto* right = pane.findChildren<QPushButton*>().at(1);
        QCOMPARE(right->text(), QStringLiteral("Rechts"));
        right->click();
        QVERIFY(!prefs->dialLeftEdge());
    }

    void devicePaneFollowsModule()
    {
        AudioDevices devices(*server);
        prefs->set(Module::audioDevices, true);
        AudioDeviceSettings pane(*prefs, devices);
        pane.resize(520, 420);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QCOMPARE(pane.outputPicker()->count(), 3); // "Kein Gerät" and two outputs
        QCOMPARE(pane.inputPicker()->count(), 2);
        QCOMPARE(pane.outputPicker()->currentText(), QStringLiteral("Lautsprecher A"));
        QVERIFY(pane.levelSlider()->isEnabled());
        keep(pane, "audio-devices-pane.png");
        pane.outputPicker()->setCurrentIndex(2);
        Q_EMIT pane.outputPicker()->activated(2);
        QTRY_COMPARE_WITH_TIMEOUT(server->sink, QStringLiteral("quellix_b"), patience);
        QTRY_COMPARE_WITH_TIMEOUT(pane.outputPicker()->currentText(), QStringLiteral("Kopfhörer B"), patience);
        pane.muteToggle()->click();
        QTRY_VERIFY_WITH_TIMEOUT(server->device(false, QStringLiteral("quellix_mic"))->muted, patience);
        prefs->set(Module::audioDevices, false);
        QVERIFY(!pane.refreshButton()->isEnabled());
    }
};

QTEST_MAIN(TstAppMixer)
#include "tst_app_mixer.moc"
