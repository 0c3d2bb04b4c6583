// The system monitor's notifications and the lock control against mocked
// desktop services on the test's own session bus: a notification server,
// GNOME's screen saver and logind (standing in there for the system bus),
// each a python3-dbusmock template.

#include "core/defaults.h"
#include "features/systemtools/extended_system_monitor.h"
#include "features/systemtools/rules/monitor_alerts.h"
#include "features/systemtools/service/system_readers.h"
#include "features/systemtools/system_controls.h"
#include "features/systemtools/system_tool_preferences.h"
#include "platform/fake/fake_desktop_settings.h"
#include "platform/fake/idle_inhibitor_fake.h"
#include "platform/fake/power_supply_fake.h"
#include "platform/freedesktop/desktop_notifications_dbus.h"
#include "platform/freedesktop/system_switches_freedesktop.h"
#include "dbus_mock.h"
#include "features/systemtools/written_tree.h"
#include "support/patience.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using DBusMock::callsOf;
using DBusMock::registered;

namespace {

const QString logind = QStringLiteral("org.freedesktop.login1");
constexpr int startMs = patience;

} // namespace

class TstSystemtoolsDBus final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void repeatedAlertReplacesItsNotification();
    void noServerSetsNotificationError();
    void hiddenFilesThatDoNotStickStayOff();
    void lockGoesThroughTheLocker_data();
    void lockGoesThroughTheLocker();

private:
    /// A monitor over a written tree whose memory is 95 % in use, with the
    /// memory alert and desktop notifications switched on.
    struct Monitor;
    std::unique_ptr<Monitor> makeMonitor(DesktopNotifications& notifications, QDateTime* now);

    QString m_python;
};

struct TstSystemtoolsDBus::Monitor {
    QTemporaryDir root;
    std::unique_ptr<Defaults> store;
    std::unique_ptr<SystemToolPreferences> prefs;
    std::unique_ptr<SystemReaders> readers;
    FakePowerSupply power;
    std::unique_ptr<ExtendedSystemMonitor> monitor;
};

void TstSystemtoolsDBus::initTestCase()
{
    QString why;
    m_python = DBusMock::prepare(why);
    if (m_python.isEmpty())
        QSKIP(qPrintable(why));
}

std::unique_ptr<TstSystemtoolsDBus::Monitor> TstSystemtoolsDBus::makeMonitor(DesktopNotifications& notifications,
                                                                             QDateTime* now)
{
    auto m = std::make_unique<Monitor>();
    const QString r = m->root.path();
    writeFile(r, QStringLiteral("/proc/stat"), "cpu 100 0 50 800 50 0 0 0\n");
    writeFile(r, QStringLiteral("/proc/meminfo"), "MemTotal: 8388608 kB\nMemAvailable: 419430 kB\n");
    m->store = std::make_unique<Defaults>(QStringLiteral("systemtools-dbus-") + QString::fromLatin1(QTest::currentTestFunction()));
    m->prefs = std::make_unique<SystemToolPreferences>(*m->store);
    m->prefs->setAlertMemory(true);
    m->prefs->setNotify(true);
    m->readers = std::make_unique<SystemReaders>(r);
    m->monitor = std::make_unique<ExtendedSystemMonitor>(ExtendedSystemMonitor::Sources{
        *m->prefs, *m->readers, m->power, notifications, {}, [now] { return *now; }, QDir::tempPath(), 1});
    return m;
}

void TstSystemtoolsDBus::repeatedAlertReplacesItsNotification()
{
    DBusMock::Service mock;
    QVERIFY(mock.start(m_python, QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("notification_daemon"), false));
    DBusDesktopNotifications notifications;
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    auto m = makeMonitor(notifications, &now);
    m->monitor->start();
    const QString path = QStringLiteral("/org/freedesktop/Notifications");
    const auto notifies = [&] { return callsOf(mock.name(), path, QStringLiteral("Notify")); };
    QTRY_COMPARE_WITH_TIMEOUT(notifies().size(), 1, startMs);
    // Replies come in order: once a later call is answered, the id is kept.
    bool probed = false;
    notifications.probe([&probed](const QString&) { probed = true; });
    QTRY_VERIFY_WITH_TIMEOUT(probed, startMs);
    // The same text after its quiet time: the server is asked to replace it.
    now = now.addSecs(qint64(MonitorAlerts::repeatSeconds) + 1);
    m->monitor->sample();
    QTRY_COMPARE_WITH_TIMEOUT(notifies().size(), 2, startMs);
    const QList<QVariantList> calls = notifies();
    QCOMPARE(calls[0].value(1).toUInt(), 0u);
    QCOMPARE(calls[1].value(1).toUInt(), 1u); // the id the mock gave the first
    QCOMPARE(calls[1].value(4).toString(), MonitorAlerts::memoryText());

    // Another key is a notification of its own.
    bool answered = false;
    notifications.send(QStringLiteral("other"), QStringLiteral("Quellix"), QStringLiteral("Andere"),
                       [&answered](const QString& failure) { answered = failure.isEmpty(); });
    QTRY_VERIFY_WITH_TIMEOUT(answered, startMs);
    QCOMPARE(notifies().value(2).value(1).toUInt(), 0u);
    QVERIFY(!m->monitor->notificationError());
}

void TstSystemtoolsDBus::noServerSetsNotificationError()
{
    QVERIFY(!registered(QStringLiteral("org.freedesktop.Notifications")));
    DBusDesktopNotifications notifications;
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    auto m = makeMonitor(notifications, &now);
    QSignalSpy changed(m->monitor.get(), &ExtendedSystemMonitor::notificationErrorChanged);
    m->monitor->start();
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, startMs);
    QCOMPARE(m->monitor->notificationError(),
             std::optional<QString>(QStringLiteral("Die Systemmitteilung konnte nicht zugestellt werden. Prüfe, ob ein "
                                                   "Mitteilungsdienst läuft.")));
    QCOMPARE(m->monitor->notices(), QStringList{MonitorAlerts::memoryText()});
}

void TstSystemtoolsDBus::lockGoesThroughTheLocker_data()
{
    QTest::addColumn<QString>("locker"); // the mock template, empty for none
    QTest::addColumn<bool>("locks");
    QTest::newRow("GNOME screen saver") << QStringLiteral("gnome_screensaver") << true;
    // logind asks, but no locker sets LockedHint: no lock, so no success.
    QTest::newRow("logind without locker") << QStringLiteral("logind") << false;
    QTest::newRow("nothing") << QString() << false;
}

void TstSystemtoolsDBus::lockGoesThroughTheLocker()
{
    QFETCH(QString, locker);
    QFETCH(bool, locks);
    DBusMock::Service mock;
    if (locker == u"gnome_screensaver")
        QVERIFY(mock.start(m_python, QStringLiteral("org.gnome.ScreenSaver"), locker, false));
    else if (locker == u"logind")
        QVERIFY(mock.start(m_python, logind, locker, true));

    if (locker == u"logind") {
        // The session "auto" stands for the caller's own.
        const QDBusMessage added = DBusMock::call(logind, QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.DBus.Mock"),
                                            QStringLiteral("AddSession"),
                                            {QStringLiteral("auto"), QStringLiteral("seat0"), 1000u, QStringLiteral("tester"), true});
        QCOMPARE(added.type(), QDBusMessage::ReplyMessage);
    }
    FakeDesktopSettings desktop;
    FakeIdleInhibitor inhibitor;
    FreedesktopSystemSwitches switches;
    SystemControls controls({desktop, switches, inhibitor, [] { return true; }});
    if (!locker.isEmpty())
        QTRY_VERIFY_WITH_TIMEOUT(controls.canLock(), startMs);
    QSignalSpy message(&controls, &SystemControls::messageChanged);
    controls.lockScreen();
    if (locks) {
        const QString path = QStringLiteral("/org/gnome/ScreenSaver");
        QTRY_COMPARE_WITH_TIMEOUT(callsOf(mock.name(), path, QStringLiteral("Lock")).size(), 1, startMs);
        // The mock locks after a second; the call returns once it has.
        QTRY_VERIFY_WITH_TIMEOUT(DBusMock::call(mock.name(), path, QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("GetActive"))
                                     .arguments()
                                     .value(0)
                                     .toBool(),
                                 startMs);
        QTest::qWait(0);
        QVERIFY(!controls.message());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(message.size(), 1, FreedesktopSystemSwitches::lockConfirmMs + startMs);
        QCOMPARE(controls.message(), std::optional<QString>(QStringLiteral("Bildschirm liess sich nicht sperren.")));
    }
}

void TstSystemtoolsDBus::hiddenFilesThatDoNotStickStayOff()
{
    // Where GLib keeps settings in memory only (no dconf), gsettings ends
    // well and forgets: "Versteckt" must not light up and go dark again on
    // the next opening, it says it failed.
    if (!QFileInfo::exists(QStringLiteral("/usr/share/glib-2.0/schemas/org.gtk.Settings.FileChooser.gschema.xml")))
        QSKIP("needs GTK's file chooser settings (libgtk-3-common)");
    for (const char* backend : {"memory", ""}) {
        if (qstrlen(backend) > 0)
            qputenv("GSETTINGS_BACKEND", backend);
        else
            qunsetenv("GSETTINGS_BACKEND");
        FakeDesktopSettings desktop;
        FakeIdleInhibitor inhibitor;
        FreedesktopSystemSwitches switches;
        SystemControls controls({desktop, switches, inhibitor, [] { return true; }});
        QVERIFY(controls.canShowHiddenFiles());
        QTRY_VERIFY_WITH_TIMEOUT(!controls.refreshing(), startMs);
        const bool wanted = !controls.hiddenFilesShown();
        QSignalSpy changed(&controls, &SystemControls::messageChanged);
        QSignalSpy flag(&controls, &SystemControls::hiddenFilesShownChanged);
        controls.setHiddenFilesShown(wanted);
        if (qstrlen(backend) > 0) {
            QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, startMs);
            QCOMPARE(controls.message(), std::optional<QString>(QStringLiteral("Die versteckten Dateien liessen sich nicht umschalten.")));
            QVERIFY(flag.isEmpty());
        } else {
            // Kept by dconf on the test's bus: the flag follows, a new reading agrees.
            QTRY_COMPARE_WITH_TIMEOUT(flag.size(), 1, startMs);
            QCOMPARE(controls.hiddenFilesShown(), wanted);
            bool read = false;
            controls.refresh([&read] { read = true; });
            QTRY_VERIFY_WITH_TIMEOUT(read, startMs);
            QCOMPARE(controls.hiddenFilesShown(), wanted);
            QVERIFY(!controls.message());
        }
    }
}

QTEST_MAIN(TstSystemtoolsDBus)
#include "tst_systemtools_dbus.moc"
