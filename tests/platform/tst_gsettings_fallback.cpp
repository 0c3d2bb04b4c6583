#include "platform/freedesktop/portal_desktop_settings.h"
#include "support/patience.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

/// Without a session bus (and so without a portal) GNOME's own settings
/// still give dark mode and reduced motion.
class TstGsettingsFallback final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsGnomeSettingsWithoutAPortal();
};

void TstGsettingsFallback::readsGnomeSettingsWithoutAPortal()
{
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    QFile script(bin.filePath(QStringLiteral("gsettings")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n"
                 "case \"$3\" in\n"
                 "  color-scheme) echo \"'prefer-dark'\" ;;\n"
                 "  enable-animations) echo false ;;\n"
                 "  *) exit 1 ;;\n"
                 "esac\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", bin.path().toUtf8() + ":/usr/bin:/bin");
    PortalDesktopSettings settings;
    QTRY_VERIFY_WITH_TIMEOUT(settings.darkMode(), patience);
    QTRY_VERIFY_WITH_TIMEOUT(settings.reduceMotion(), patience);
}

int main(int argc, char** argv)
{
    // No bus at all: the fallback is what is under test.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quellix-test-bus");
    QCoreApplication app(argc, argv);
    TstGsettingsFallback test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_gsettings_fallback.moc"
