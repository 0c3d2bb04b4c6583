// The shared sound-server connection while no server runs: it asks less and
// less often, and still connects at once when a server starts in the session.

#include "platform/pulse/pulse_connection.h"
#include "support/patience.h"

#include <QFile>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TstPulseConnection final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_daemon;

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
            QSKIP("needs pulseaudio (scripts/install-deps.sh)");
        QVERIFY(m_dir.isValid());
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The session's own place for the server, nothing pointing elsewhere.
        qunsetenv("PULSE_SERVER");
        qunsetenv("PULSE_RUNTIME_PATH");
        qputenv("XDG_RUNTIME_DIR", m_dir.path().toUtf8());
    }
    void cleanupTestCase()
    {
        m_daemon.kill();
        m_daemon.waitForFinished(3000);
    }

    void connectsWhenTheServerStartsLongBeforeTheNextTry()
    {
        PulseConnection& connection = PulseConnection::shared();
        // The first try fails; the next one would be a minute away.
        connection.setRetryInterval(60000);
        // It has failed once it watches the folder where a server would
        // appear (it does so only to wait for the next try).
        QTRY_VERIFY2_WITH_TIMEOUT(connection.findChild<QFileSystemWatcher*>(), "the first try never ended", patience);
        QVERIFY(!connection.ready());

        QFile script(m_dir.filePath(QStringLiteral("test.pa")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("load-module module-native-protocol-unix auth-anonymous=1\n"
                     "load-module module-null-sink sink_name=quellix_a\n");
        script.close();
        m_daemon.setProcessChannelMode(QProcess::ForwardedChannels);
        m_daemon.start(QStringLiteral("pulseaudio"),
                       {QStringLiteral("-n"), QStringLiteral("-F"), script.fileName(), QStringLiteral("--daemonize=no"),
                        QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no")});
        QVERIFY(m_daemon.waitForStarted(5000));
        // Well inside the minute until the next timed try.
        QTRY_VERIFY_WITH_TIMEOUT(connection.ready(), patience);
    }
};

QTEST_GUILESS_MAIN(TstPulseConnection)
#include "tst_pulse_connection.moc"
