// Starts the real program with auto-quit on for two listed applications
// (small test programs with the org.freedesktop.Application interface on a
// session bus of their own): the one whose last window closes is asked to
// quit; the one never seen with a window keeps running.

#include "app/set_up_user.h"
#include "core/defaults.h"
#include "x11_tools.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

using X11Tools::run;
using X11Tools::waitFor;

const QString shownId = QStringLiteral("ch.tarnwick.QuitProbe");
const QString hiddenId = QStringLiteral("ch.tarnwick.QuitProbeHidden");

bool hasWindow(const QString& title)
{
    return run(QStringLiteral("wmctrl"), {QStringLiteral("-l")}).contains(title);
}

} // namespace

class TstAutoQuitX11 final : public QObject {
    Q_OBJECT
    QTemporaryDir m_data;
    QProcess m_app;
    QProcess m_shown;
    QProcess m_hidden;
    QByteArray m_log;

    void writeEntry(const QString& id, const QString& name, const QString& windowClass)
    {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/applications");
        QDir().mkpath(folder);
        QFile f(folder + QLatin1Char('/') + id + QStringLiteral(".desktop"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2 %3\nStartupWMClass=%4\n")
                    .arg(name, QStringLiteral(QUELLIX_BIN_DIR "/quit_probe"), id, windowClass)
                    .toUtf8());
    }

    static void startProbe(QProcess& p, const QStringList& args)
    {
        p.start(QStringLiteral(QUELLIX_BIN_DIR "/quit_probe"), args);
        QVERIFY(p.waitForStarted());
        QVERIFY(waitFor([&p] { return p.canReadLine() || p.state() == QProcess::NotRunning; }, patience));
        QCOMPARE(p.readLine().trimmed(), QByteArray("ready"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        X11_TOOLS_REQUIRE("xdotool", "wmctrl");
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs a session bus (dbus-run-session)");
        // Qt names the windows' WM_CLASS instance after the executable.
        writeEntry(shownId, QStringLiteral("Probe"), QStringLiteral("quit_probe"));
        writeEntry(hiddenId, QStringLiteral("Probe ohne Fenster"), QStringLiteral("quit_probe_hidden"));
        startProbe(m_shown, {shownId});
        startProbe(m_hidden, {hiddenId, QStringLiteral("--no-window")});
        QVERIFY(waitFor([] { return hasWindow(shownId); }, patience));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APP_DATA"), m_data.filePath(QStringLiteral("appdata")));
        {
            Defaults suite(programSuite());
            setUpUser(suite, QStringList{QStringLiteral("autoQuit"), QStringLiteral("keys")});
            suite.set(QStringLiteral("keys.show"), true);
            suite.set(QStringLiteral("apps.autoQuit"),
                      QStringList{shownId + QStringLiteral(".desktop"), hiddenId + QStringLiteral(".desktop")});
            suite.sync();
        }
        // The program says when it first sees a watched application's window.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("ch.tarnwick.quellix.autoquit.debug=true"));
        m_app.setProcessEnvironment(env);
        m_app.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        connect(&m_app, &QProcess::readyReadStandardError, this, [this] {
            const QByteArray more = m_app.readAllStandardError();
            m_log += more;
            std::fwrite(more.constData(), 1, size_t(more.size()), stderr);
        });
        m_app.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), QStringList());
        QVERIFY(m_app.waitForStarted());
        // The key label shows once the program runs its modules.
        QVERIFY(X11Tools::repeatUntil([] { X11Tools::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+c")}); },
                                      [] { return !X11Tools::windowsNamed(QStringLiteral("Tastenanzeige")).isEmpty(); }));
    }

    void cleanupTestCase()
    {
        X11Tools::endAll({&m_app, &m_shown, &m_hidden});
    }

    void lastWindowClosedAsksTheAppToQuitAndTheOtherStays()
    {
        // A pass of the program's (every 2 s) sees the window first.
        QVERIFY(waitFor([this] { return m_log.contains(QByteArray(QByteArray("seen with a window: \"") + shownId.toUtf8())); }, patience));
        run(QStringLiteral("wmctrl"), {QStringLiteral("-c"), shownId});
        QVERIFY(waitFor([] { return !hasWindow(shownId); }, patience));
        QVERIFY2(m_shown.waitForFinished(10'000), "the application was not asked to quit");
        QCOMPARE(m_shown.readAll().trimmed(), QByteArray("quit"));
        QCOMPARE(m_shown.exitCode(), 0);
        QCOMPARE(m_hidden.state(), QProcess::Running);
    }
};

QTEST_MAIN(TstAutoQuitX11)
#include "tst_auto_quit_x11.moc"
