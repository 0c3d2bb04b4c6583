// The shared sound-server connection while no server runs: it asks less and
// less often, and still connects at once when a server starts in the session.

#include "platform/pulse/pulse_connection.h"
#include "support/patience.h"
#include "support/private_pulse.h"

#include <QDir>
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
        for (const char* tool : {"pipewire", "wireplumber"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP("needs pipewire and wireplumber (scripts/install-deps.sh)");
        QVERIFY(m_dir.isValid());
        // The session's own place for the server, nothing pointing elsewhere
        // (the server makes its runtime folder "run" in its folder).
        const QString runtime = m_dir.filePath(QStringLiteral("run"));
        QVERIFY(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qunsetenv("PULSE_SERVER");
        qunsetenv("PULSE_RUNTIME_PATH");
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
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

        m_daemon.setProcessChannelMode(QProcess::ForwardedChannels);
        m_daemon.start(QStringLiteral("bash"), {PrivatePulse::serverScript(), m_dir.path()});
        QVERIFY(m_daemon.waitForStarted(5000));
        // Well inside the minute until the next timed try.
        QTRY_VERIFY_WITH_TIMEOUT(connection.ready(), patience);
    }
};

QTEST_GUILESS_MAIN(TstPulseConnection)
#include "tst_pulse_connection.moc"
