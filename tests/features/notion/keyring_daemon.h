#pragma once

// A real gnome-keyring on the test's own session bus, its login keyring
// created and unlocked with a throw-away password.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace KeyringDaemon {

/// Empty when the keyring answers on the session bus, else why not.
inline QString start()
{
    if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty())
        return QStringLiteral("gnome-keyring-daemon is not installed");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return QStringLiteral("no session bus");
    QProcess daemon;
    daemon.start(QStringLiteral("gnome-keyring-daemon"),
                 {QStringLiteral("--unlock"), QStringLiteral("--components=secrets"), QStringLiteral("--daemonize")});
    if (!daemon.waitForStarted(5000))
        return QStringLiteral("gnome-keyring-daemon did not start");
    daemon.write("quellix-test");
    daemon.closeWriteChannel();
    daemon.waitForFinished(10000);
    for (int i = 0; i < 100; ++i) {
        if (bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value())
            return {};
        QTest::qWait(50);
    }
    return QStringLiteral("the keyring did not appear on the bus");
}

} // namespace KeyringDaemon
