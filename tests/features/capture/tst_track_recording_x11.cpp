// The multi-track recorder in the real program on its own X server and its
// own sound server: the screenshots page's buttons clicked from outside, a
// 440 Hz tone playing and a 1 kHz microphone, the movie read back with
// ffprobe and ffmpeg. Then without a sound server.

#include "app/set_up_user.h"
#include "colour_ticker.h"
#include "core/defaults.h"
#include "movie_probe.h"
#include "support/off_screen.h"
#include "tray_session.h"
#include "x11_tools.h"

#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

namespace {

using X11Tools::clickAt;
using X11Tools::screenRect;
using X11Tools::waitFor;
using X11Tools::windowsNamed;

double number(const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)).toString().toDouble(); }

/// Clicks there and returns once the window's picture has changed and come
/// to rest (a spinner stops only when the program is done); false when the
/// picture did not change.
bool clickAndSettle(const QRect& frame, const QPoint& at)
{
    const QImage before = X11Tools::grabScreen(frame);
    clickAt(at);
    if (!waitFor([&] { return X11Tools::grabScreen(frame) != before; }))
        return false;
    X11Tools::settled([&frame] { return X11Tools::grabScreen(frame); });
    return true;
}

} // namespace

class TstTrackRecordingX11 final : public QObject {
    Q_OBJECT
    QTemporaryDir m_data;
    TraySession m_session;
    QSize m_window;
    QPoint m_start;
    QPoint m_microphone;
    // Tones played into the outputs for the whole run: sox's sine, as it
    // comes, into a stream of pacat's (source first, player second).
    std::array<QProcess, 4> m_tones;

    bool playTone(QProcess& source, QProcess& player, const QString& sink, int hertz)
    {
        source.setStandardOutputProcess(&player);
        player.start(QStringLiteral("pacat"), {QStringLiteral("--raw"), QStringLiteral("--device=") + sink,
                                                QStringLiteral("--format=s16le"), QStringLiteral("--rate=48000"),
                                                QStringLiteral("--channels=1")});
        source.start(QStringLiteral("sox"), {QStringLiteral("-q"), QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("raw"),
                                              QStringLiteral("-r"), QStringLiteral("48000"), QStringLiteral("-e"), QStringLiteral("signed"),
                                              QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-c"), QStringLiteral("1"),
                                              QStringLiteral("-"), QStringLiteral("synth"), QStringLiteral("3600"), QStringLiteral("sine"),
                                              QString::number(hertz), QStringLiteral("vol"), QStringLiteral("0.5")});
        return player.waitForStarted() && source.waitForStarted();
    }

    QString saveFolder() const { return m_data.filePath(QStringLiteral("Ablage")); }
    QStringList movies() const { return QDir(saveFolder()).entryList({QStringLiteral("Mehrspur-*.mov")}, QDir::Files); }
    QStringList growing() const
    {
        return QDir(saveFolder()).entryList({QStringLiteral(".Mehrspur-*")}, QDir::Files | QDir::Hidden);
    }

    /// Where the block's start button and microphone switch lie in the
    /// settings window at the given size, from the window's own layout.
    void findControls(QSize size)
    {
        const OffScreen::SettingsWindow layout(SettingsPage::screenshots, {Module::screenshots}, size);
        m_start = layout.centreOf(layout.withText(QStringLiteral("Mehrspur-Aufnahme starten")));
        m_microphone = layout.nearLeft(layout.withText<QCheckBox>(QStringLiteral("Mikrofon als eigene Audiospur")), 10);
    }

    /// The program with the settings window open on the screenshots page,
    /// tall enough to show the recorder's block; false when it does not come up.
    bool launch(const QProcessEnvironment& env, QRect* frame)
    {
        if (!m_session.start(env) || !m_session.pick(2))
            return false;
        QString settings;
        if (!waitFor([&] { return !(settings = windowsNamed(X11Tools::settingsTitle(QStringLiteral("Bildschirmfotos"))).value(0)).isEmpty(); }))
            return false;
        X11Tools::xdotool({QStringLiteral("windowsize"), QStringLiteral("--sync"), settings, QString::number(m_window.width()),
                           QString::number(m_window.height())});
        X11Tools::xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), settings, QStringLiteral("0"), QStringLiteral("0")});
        // Clicks land where the layout at that size puts the controls once
        // the window has the size and its picture is at rest.
        const bool sized = waitFor([&] { return screenRect(settings).size() == m_window; });
        *frame = screenRect(settings);
        X11Tools::settled([frame] { return X11Tools::grabScreen(*frame); });
        return sized;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X11 server");
        for (const char* tool : {"xdotool", "xwininfo", "trayer", "ffprobe", "ffmpeg", "pactl", "pacat", "sox"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("needs %1 (scripts/install-deps.sh)").arg(QLatin1String(tool))));
        }
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("needs the test runner's private sound server (label pulse)");
        // What the computer plays: 440 Hz into the default output. The
        // microphone: 1 kHz played into the other output, whose sound a
        // source of its own makes the default input, as a real microphone
        // delivers it.
        const auto load = [](const QStringList& args) {
            return X11Tools::run(QStringLiteral("pactl"), QStringList{QStringLiteral("load-module")} + args).trimmed().toInt() > 0;
        };
        QVERIFY(playTone(m_tones[0], m_tones[1], QStringLiteral("quellix_a"), 440));
        QVERIFY(playTone(m_tones[2], m_tones[3], QStringLiteral("quellix_b"), 1000));
        QTRY_COMPARE_WITH_TIMEOUT(X11Tools::run(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"),
                                                                          QStringLiteral("sink-inputs")})
                                      .split(u'\n', Qt::SkipEmptyParts)
                                      .size(),
                                  2, patience);
        QVERIFY(load({QStringLiteral("module-remap-source"), QStringLiteral("master=quellix_b.monitor"),
                      QStringLiteral("source_name=quellix_voice"), QStringLiteral("channels=1")}));
        // Refused until the new source has reached the server's lists.
        QTRY_COMPARE_WITH_TIMEOUT(
            QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), QStringLiteral("quellix_voice")}), 0,
            patience);
        QVERIFY(QDir().mkpath(saveFolder()));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        m_window = QSize(760, screen.height() - 60);
        findControls(m_window);
        QVERIFY(!m_start.isNull() && !m_microphone.isNull());
        QVERIFY2(m_start.y() < m_window.height() - 20, "the block lies below the settings window");
        {
            Defaults suite(programSuite());
            setUpUser(suite, QStringList{QStringLiteral("screenshots")});
            suite.set(QStringLiteral("downloads.folder"), saveFolder());
            suite.sync();
            Defaults tracks(QStringLiteral("ch.tarnwick.quellix.capture-test.appdata"));
            tracks.set(QStringLiteral("capture.tracks.microphone"), true);
            tracks.sync();
        }
    }

    void cleanup() { m_session.end(); }

    void threeTracksFromOutside()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APP_DATA"), m_data.filePath(QStringLiteral("appdata")));
        env.insert(QStringLiteral("APP_SETTINGS_PAGE"), QStringLiteral("screenshots"));
        QRect frame;
        QVERIFY(launch(env, &frame));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        ColourTicker counter(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        counter.setGeometry(screen.right() - 320, 200, 300, 200);
        counter.show();
        QVERIFY(QTest::qWaitForWindowExposed(&counter, patience));

        clickAt(frame.topLeft() + m_start);
        // The movie's file is made first; the grab follows once the sound
        // flows (at most two seconds).
        QTRY_VERIFY_WITH_TIMEOUT(!growing().isEmpty(), patience);
        QTest::qWait(5000);
        // The stop button takes the start button's place.
        clickAt(frame.topLeft() + m_start);
        QTRY_COMPARE_WITH_TIMEOUT(movies().size(), 1, patience);
        QCOMPARE(growing(), QStringList());
        const QString movie = QDir(saveFolder()).filePath(movies().constFirst());

        const QJsonArray streams = probe(movie).value(QStringLiteral("streams")).toArray();
        QCOMPARE(streams.size(), 3);
        QStringList kinds;
        QList<double> starts;
        QList<double> lengths;
        for (const QJsonValue& v : streams) {
            const QJsonObject o = v.toObject();
            kinds << o.value(QStringLiteral("codec_name")).toString() + QString::number(o.value(QStringLiteral("channels")).toInt());
            starts << number(o, "start_time");
            lengths << number(o, "duration");
        }
        QCOMPARE(kinds, (QStringList{QStringLiteral("h2640"), QStringLiteral("aac2"), QStringLiteral("aac1")}));
        QCOMPARE(streams.at(0).toObject().value(QStringLiteral("width")).toInt(), screen.width() & ~1);
        // The tracks start within one frame and last about as long as the recording.
        for (qsizetype i = 1; i < 3; ++i) {
            QVERIFY2(std::abs(starts.at(i) - starts.at(0)) <= 1.0 / 30, qPrintable(QString::number(starts.at(i))));
            QVERIFY2(std::abs(lengths.at(i) - lengths.at(0)) < 0.2, qPrintable(QString::number(lengths.at(i))));
        }
        // About the 5 s between the clicks; a loaded machine may take seconds
        // to answer a click.
        QVERIFY2(lengths.at(0) > 2.5 && lengths.at(0) < 20.0, qPrintable(QString::number(lengths.at(0))));

        // 440 Hz only in the computer's track, 1 kHz only in the microphone's.
        // Most of each track sounds: the test's own players may stall now and
        // then on a loaded machine, so the bar is well below the whole
        // track (a track that lost its sound sounds not at all).
        const QVector<float> system = audioSamples(movie, 0);
        const QVector<float> mic = audioSamples(movie, 1);
        for (const auto& [x, mine, other] : {std::tuple{&system, 440.0, 1000.0}, std::tuple{&mic, 1000.0, 440.0}}) {
            const QString seen = QStringLiteral("%1 Hz %2, %3 Hz %4, sounding %5")
                                     .arg(mine)
                                     .arg(toneShare(*x, mine))
                                     .arg(other)
                                     .arg(toneShare(*x, other))
                                     .arg(sounding(*x));
            QVERIFY2(toneShare(*x, mine) > 0.8 && toneShare(*x, other) < 0.05 && sounding(*x) > 0.5, qPrintable(seen));
        }

        // The counter advanced while it was recorded.
        const QPoint at = counter.geometry().center();
        const QColor early = frameAt(movie, 0.3, m_data.filePath(QStringLiteral("early.png"))).pixelColor(at);
        const QColor late = frameAt(movie, lengths.at(0) - 0.4, m_data.filePath(QStringLiteral("late.png"))).pixelColor(at);
        QVERIFY2(early.saturation() > 150 && late.saturation() > 150 && early.hue() != late.hue(),
                 qPrintable(early.name() + u' ' + late.name()));
    }

    void withoutASoundServer()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APP_DATA"), m_data.filePath(QStringLiteral("appdata")));
        env.insert(QStringLiteral("APP_SETTINGS_PAGE"), QStringLiteral("screenshots"));
        env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + m_data.filePath(QStringLiteral("kein-server")));
        QRect frame;
        QVERIFY(launch(env, &frame));
        const QStringList earlier = movies();
        const qsizetype before = earlier.size();

        // With the microphone on, the start is refused: nothing is made. The
        // refusal is over once the block shows why and has come to rest.
        QVERIFY2(clickAndSettle(frame, frame.topLeft() + m_start), "the start button showed no answer");
        QCOMPARE(growing(), QStringList());
        QCOMPARE(movies().size(), before);

        // With it off, the computer's track is still there, silent.
        QVERIFY2(clickAndSettle(frame, frame.topLeft() + m_microphone), "the microphone switch did not turn off");
        clickAt(frame.topLeft() + m_start);
        // The movie's file is made first; the grab follows once the sound
        // flows (at most two seconds).
        QTRY_VERIFY_WITH_TIMEOUT(!growing().isEmpty(), patience);
        QTest::qWait(5000);
        clickAt(frame.topLeft() + m_start);
        QTRY_COMPARE_WITH_TIMEOUT(movies().size(), before + 1, patience);
        QString movie;
        for (const QString& m : movies())
            if (!earlier.contains(m))
                movie = QDir(saveFolder()).filePath(m);
        QVERIFY2(!movie.isEmpty(), qPrintable(movies().join(u',')));
        const QJsonArray streams = probe(movie).value(QStringLiteral("streams")).toArray();
        QCOMPARE(streams.size(), 2);
        QCOMPARE(streams.at(1).toObject().value(QStringLiteral("channels")).toInt(), 2);
        const QVector<float> system = audioSamples(movie, 0);
        QVERIFY(system.size() > 48000);
        QVERIFY(std::all_of(system.cbegin(), system.cend(), [](float v) { return v == 0.0f; }));
    }
};

QTEST_MAIN(TstTrackRecordingX11)
#include "tst_track_recording_x11.moc"
