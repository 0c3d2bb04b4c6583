// Screen recording in a real wlroots session: a headless sway with
// XWayland, PipeWire with its session manager, and the desktop portal with
// its wlroots backend told to share the one output without asking. The
// program is started as a Wayland login starts it and the recording from
// outside, as a desktop shortcut does.

#include "app/set_up_user.h"
#include "core/defaults.h"
#include "movie_probe.h"
#include "recording_drive.h"
#include "support/accessibility_bus.h"
#include "support/atspi_tree.h"
#include "x11_tools.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

namespace {

constexpr int outputWidth = 800;
constexpr int outputHeight = 600;
// sway refuses to run as root: the compositor runs as nobody then.
constexpr uid_t compositorUser = 65534;

QString tool(const QString& name)
{
    const QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty())
        return found;
    const QString libexec = QStringLiteral("/usr/libexec/") + name;
    return QFileInfo(libexec).isExecutable() ? libexec : QString();
}

} // namespace

class TstRecordingSway final : public QObject {
    Q_OBJECT

    QTemporaryDir m_data;
    QTemporaryDir m_compositorDir{QDir::tempPath() + QStringLiteral("/quellix-sway-XXXXXX")};
    QProcess m_pipewire;
    QProcess m_wireplumber;
    QProcess m_sway;
    QProcess m_backend;
    QProcess m_portal;
    QProcess m_app;
    QByteArray m_appLog;
    QByteArray m_backendLog;
    QProcessEnvironment m_session;

    QString saveFolder() const { return m_data.filePath(QStringLiteral("Ablage")); }
    void toggle() { QVERIFY(toggleRecording(m_app.processEnvironment())); }

private Q_SLOTS:
    void initTestCase()
    {
        for (const char* name : {"sway", "xdg-desktop-portal", "xdg-desktop-portal-wlr", "pipewire", "wireplumber", "Xwayland",
                                 "xhost", "xdotool", "ffprobe", "ffmpeg"}) {
            if (tool(QLatin1String(name)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("needs %1 (scripts/install-deps.sh)").arg(QLatin1String(name))));
        }
        const bool root = ::getuid() == 0;
        if (root && tool(QStringLiteral("setpriv")).isEmpty())
            QSKIP("needs setpriv to run the compositor as another user than root");
        QVERIFY(m_data.isValid() && m_compositorDir.isValid());
        QVERIFY(QDir().mkpath(saveFolder()));
        const QString dir = m_compositorDir.path();
        QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix"))) {
            QVERIFY(QDir().mkpath(QStringLiteral("/tmp/.X11-unix")));
            QFile::setPermissions(QStringLiteral("/tmp/.X11-unix"), QFileDevice::Permissions(0x7777));
        }

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));

        m_pipewire.setProcessEnvironment(env);
        m_pipewire.start(tool(QStringLiteral("pipewire")), QStringList());
        QVERIFY(m_pipewire.waitForStarted());
        QVERIFY(X11Tools::waitFor([] { return QFile::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + u"/pipewire-0"); }, patience));
        m_wireplumber.setProcessEnvironment(env);
        m_wireplumber.start(tool(QStringLiteral("wireplumber")), QStringList());
        QVERIFY(m_wireplumber.waitForStarted());

        // The first X client starts XWayland; it lets this test's user in
        // and then names the display.
        const QString displayFile = dir + QStringLiteral("/display");
        QFile config(dir + QStringLiteral("/sway.conf"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral("output HEADLESS-1 resolution %1x%2\noutput * bg #ff0000 solid_color\nxwayland enable\n"
                                    "exec sh -c 'xhost +si:localuser:%3 >/dev/null; echo $DISPLAY > %4'\n")
                         .arg(outputWidth)
                         .arg(outputHeight)
                         .arg(QString::fromLocal8Bit(getpwuid(::getuid())->pw_name), displayFile)
                         .toUtf8());
        config.close();
        if (root) {
            QVERIFY(::chown(qPrintable(dir), compositorUser, compositorUser) == 0);
            QVERIFY(::chown(qPrintable(config.fileName()), compositorUser, compositorUser) == 0);
        }
        QProcessEnvironment compositor = env;
        compositor.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir);
        compositor.insert(QStringLiteral("HOME"), dir);
        compositor.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
        compositor.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
        compositor.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
        m_sway.setProcessEnvironment(compositor);
        m_sway.setProcessChannelMode(QProcess::MergedChannels);
        QStringList swayArgs{QStringLiteral("-c"), config.fileName()};
        if (root) {
            m_sway.start(tool(QStringLiteral("setpriv")),
                         QStringList{QStringLiteral("--reuid=%1").arg(compositorUser), QStringLiteral("--regid=%1").arg(compositorUser),
                                     QStringLiteral("--clear-groups"), tool(QStringLiteral("sway"))}
                             + swayArgs);
        } else {
            m_sway.start(tool(QStringLiteral("sway")), swayArgs);
        }
        QVERIFY(m_sway.waitForStarted());
        QVERIFY2(X11Tools::waitFor([&] { return QFileInfo(displayFile).size() > 1; }, patience), m_sway.readAll().constData());
        QFile named(displayFile);
        QVERIFY(named.open(QIODevice::ReadOnly));
        const QString display = QString::fromUtf8(named.readAll()).trimmed();
        const QStringList sockets = QDir(dir).entryList({QStringLiteral("wayland-*")}, QDir::System).filter(QRegularExpression(QStringLiteral("^wayland-\\d+$")));
        QVERIFY(!sockets.isEmpty());
        const QString wayland = dir + u'/' + sockets.first();

        env.insert(QStringLiteral("WAYLAND_DISPLAY"), wayland);
        env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("sway"));
        QFile backendConfig(m_data.filePath(QStringLiteral("xdpw.conf")));
        QVERIFY(backendConfig.open(QIODevice::WriteOnly));
        backendConfig.write("[screencast]\nchooser_type=none\noutput_name=HEADLESS-1\n");
        backendConfig.close();
        m_backend.setProcessEnvironment(env);
        m_backend.setProcessChannelMode(QProcess::MergedChannels);
        connect(&m_backend, &QProcess::readyRead, this, [this] { m_backendLog += m_backend.readAll(); });
        m_backend.start(tool(QStringLiteral("xdg-desktop-portal-wlr")),
                        {QStringLiteral("-r"), QStringLiteral("-l"), QStringLiteral("INFO"), QStringLiteral("-c"), backendConfig.fileName()});
        QVERIFY(m_backend.waitForStarted());
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        QVERIFY(X11Tools::waitFor([bus] { return bus->isServiceRegistered(QStringLiteral("org.freedesktop.impl.portal.desktop.wlr")); }, patience));
        m_portal.setProcessEnvironment(env);
        m_portal.start(tool(QStringLiteral("xdg-desktop-portal")), {QStringLiteral("-r")});
        QVERIFY(m_portal.waitForStarted());
        QVERIFY(X11Tools::waitFor([bus] { return bus->isServiceRegistered(QStringLiteral("org.freedesktop.portal.Desktop")); }, patience));

        {
            Defaults suite(programSuite());
            setUpUser(suite, QStringList{QStringLiteral("island"), QStringLiteral("screenshots")});
            suite.set(QStringLiteral("downloads.folder"), saveFolder());
            suite.set(QStringLiteral("capture.zoomCursor"), false);
            suite.sync();
        }
        m_session = env;
        m_session.insert(QStringLiteral("DISPLAY"), display);
        m_session.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        m_session.insert(QStringLiteral("APP_DATA"), m_data.filePath(QStringLiteral("appdata")));
        m_session.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("ch.tarnwick.quellix.recording.source=true"));
        // What the island says is read as a screen reader reads it.
        QVERIFY2(AccessibilityBus::switchOn(), "needs at-spi2-core (scripts/install-deps.sh)");
        m_app.setProcessEnvironment(m_session);
        m_app.setProcessChannelMode(QProcess::MergedChannels);
        connect(&m_app, &QProcess::readyRead, this, [this] { m_appLog += m_app.readAll(); });
        m_app.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), QStringList());
        QVERIFY(m_app.waitForStarted());
        qputenv("DISPLAY", display.toLocal8Bit());
        QVERIFY2(X11Tools::waitFor([] { return !X11Tools::windowsNamed(QStringLiteral("Quellix Insel")).isEmpty(); }, patience),
                 m_appLog.constData());
    }

    void cleanupTestCase() { X11Tools::endAll({&m_app, &m_portal, &m_backend, &m_sway, &m_wireplumber, &m_pipewire}); }

    void recordsTheOutputThroughThePortal()
    {
        toggle();
        const QByteArray noStream = "unable to receive a valid format from wlr_screencopy";
        // Either the stream runs, or the backend cannot offer one here.
        QVERIFY2(X11Tools::waitFor([&] { return m_appLog.contains("screen cast of node") || m_backendLog.contains(noStream); }, patience),
                 QByteArray(m_appLog + m_backendLog).constData());
        if (!m_appLog.contains("screen cast of node")) {
            // The portal answered the request, so the recording goes idle
            // with the desktop's answer and leaves no file behind.
            QVERIFY2(X11Tools::waitFor([this] { return m_appLog.contains("Die Bildschirmfreigabe ist nicht verfügbar"); }, patience),
                     m_appLog.constData());
            // The user reads it in the island, in words: the portal found
            // nothing it could hand out.
            const QString told = QStringLiteral("Die Bildschirmfreigabe ist nicht verfügbar: Das Desktop-Portal fand keinen "
                                                "Bildschirm oder kein Bildformat, das es liefern kann.");
            QVERIFY2(X11Tools::waitFor([&] {
                return !AtSpi::findIn(QStringLiteral("Quellix"), QStringLiteral("Quellix Insel"), told).extents.isEmpty();
            }, patience), m_appLog.constData());
            QVERIFY(X11Tools::waitFor([this] { return recordingTemporaries(saveFolder()).isEmpty(); }, patience));
            QCOMPARE(recordedMovies(saveFolder()), QStringList());
            QSKIP("xdg-desktop-portal-wlr 0.7 offers no stream on a compositor without a GPU (pixman renderer: no DMA-BUF "
                  "format); the portal session up to Start ran and the recording went idle with its notice");
        }
        QTest::qWait(2000);
        toggle();
        QVERIFY(X11Tools::waitFor([this] { return recordedMovies(saveFolder()).size() == 1; }, patience));
        const QString movie = QDir(saveFolder()).filePath(recordedMovies(saveFolder()).first());
        const QJsonObject info = probe(movie);
        const QJsonObject video = info.value(QStringLiteral("streams")).toArray().first().toObject();
        QCOMPARE(video.value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
        QCOMPARE(video.value(QStringLiteral("width")).toInt(), outputWidth);
        QCOMPARE(video.value(QStringLiteral("height")).toInt(), outputHeight);
        const double seconds = info.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
        const int frames = video.value(QStringLiteral("nb_frames")).toString().toInt();
        QVERIFY2(frames > seconds * 15 && frames <= seconds * 30 + 2, qPrintable(QStringLiteral("%1 in %2 s").arg(frames).arg(seconds)));
    }
};

QTEST_GUILESS_MAIN(TstRecordingSway)
#include "tst_recording_sway.moc"
