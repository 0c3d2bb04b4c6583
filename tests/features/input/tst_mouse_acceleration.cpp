#include "core/defaults.h"
#include "core/prefs.h"
#include "features/input/input_tools_settings.h"
#include "features/input/mouse_acceleration.h"
#include "pane_picture.h"
#include "platform/fake/pointer_acceleration_fake.h"
#include "platform/pointer_acceleration.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {
const QByteArray adaptive("\x01\x00", 2);
const QByteArray flat2("\x00\x01", 2);
const QByteArray adaptive3("\x01\x00\x00", 3);
const QByteArray flat3("\x00\x01\x00", 3);
} // namespace

class TstMouseAcceleration final : public QObject {
    Q_OBJECT
    std::unique_ptr<Defaults> m_store;
    FakePointerAcceleration m_devices;

    /// The program killed and started again: the store read afresh.
    void reopen()
    {
        m_store->sync();
        m_store = std::make_unique<Defaults>(QStringLiteral("tst-acceleration"));
    }

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<Defaults>(QStringLiteral("tst-acceleration"));
        m_store->removeAll();
        m_devices.profiles = {{QStringLiteral("Maus"), adaptive}, {QStringLiteral("Touchpad"), adaptive3}};
        m_devices.unreadable.clear();
    }

    void offIsFlatAndTheFormerProfileComesBackAfterARestart()
    {
        MouseAcceleration::setDisabled(true, *m_store, m_devices);
        QCOMPARE(m_devices.profiles.value(QStringLiteral("Maus")), flat2);
        QCOMPARE(m_devices.profiles.value(QStringLiteral("Touchpad")), flat3);
        // A second switch-off keeps the value from before the first.
        MouseAcceleration::setDisabled(true, *m_store, m_devices);
        reopen();
        MouseAcceleration::setDisabled(false, *m_store, m_devices);
        QCOMPARE(m_devices.profiles.value(QStringLiteral("Maus")), adaptive);
        QCOMPARE(m_devices.profiles.value(QStringLiteral("Touchpad")), adaptive3);
        QVERIFY(!m_store->contains(QStringLiteral("mouse.accelerationBackup")));
        QVERIFY(!m_store->contains(QStringLiteral("mouse.accelerationHadValue")));
        // Restoring again touches nothing.
        m_devices.profiles[QStringLiteral("Maus")] = flat2;
        MouseAcceleration::restore(*m_store, m_devices);
        QCOMPARE(m_devices.profiles.value(QStringLiteral("Maus")), flat2);
    }

    void anUnreadableDeviceIsNeverSwitchedOff()
    {
        m_devices.unreadable = {QStringLiteral("Touchpad")};
        MouseAcceleration::setDisabled(true, *m_store, m_devices);
        QCOMPARE(m_devices.profiles.value(QStringLiteral("Maus")), flat2);
        QCOMPARE(m_devices.profiles.value(QStringLiteral("Touchpad")), adaptive3);

        init();
        m_devices.unreadable = {QStringLiteral("Maus"), QStringLiteral("Touchpad")};
        MouseAcceleration::setDisabled(true, *m_store, m_devices);
        QCOMPARE(m_devices.profiles.value(QStringLiteral("Maus")), adaptive);
        QCOMPARE(m_store->object(QStringLiteral("mouse.accelerationHadValue")), QVariant(false));
        MouseAcceleration::restore(*m_store, m_devices);
        QVERIFY(!m_store->contains(QStringLiteral("mouse.accelerationHadValue")));
    }

    void aDevicePluggedInLaterJoinsTheBackup()
    {
        m_devices.profiles.remove(QStringLiteral("Touchpad"));
        MouseAcceleration::setDisabled(true, *m_store, m_devices);
        m_devices.profiles.insert(QStringLiteral("Touchpad"), adaptive3);
        MouseAcceleration::setDisabled(true, *m_store, m_devices);
        QCOMPARE(m_devices.profiles.value(QStringLiteral("Touchpad")), flat3);
        MouseAcceleration::restore(*m_store, m_devices);
        QCOMPARE(m_devices.profiles.value(QStringLiteral("Touchpad")), adaptive3);
        QCOMPARE(m_devices.profiles.value(QStringLiteral("Maus")), adaptive);
    }

    void gnomeKeepsItsOwnSettingAndGetsItBackAfterAKill()
    {
        // GNOME's real schema on the keyfile backend of this test's own
        // settings folder, read back with the gsettings tool.
        if (qEnvironmentVariable("GSETTINGS_BACKEND") != QLatin1String("keyfile"))
            QSKIP("needs GSETTINGS_BACKEND=keyfile");
        auto gnome = PointerAcceleration::gnome();
        if (!gnome)
            QSKIP("needs the schema org.gnome.desktop.peripherals (gsettings-desktop-schemas)");
        if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty())
            QSKIP("needs gsettings (libglib2.0-bin)");
        const auto stored = [] {
            QProcess p;
            p.start(QStringLiteral("gsettings"), {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.peripherals.mouse"),
                                                  QStringLiteral("accel-profile")});
            p.waitForFinished(5000);
            return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        };
        QVERIFY(gnome->setProfile(QStringLiteral("GNOME"), adaptive));
        QCOMPARE(stored(), QStringLiteral("'adaptive'"));
        MouseAcceleration::setDisabled(true, *m_store, *gnome);
        QCOMPARE(stored(), QStringLiteral("'flat'"));
        reopen();
        gnome = PointerAcceleration::gnome();
        MouseAcceleration::setDisabled(false, *m_store, *gnome);
        QCOMPARE(stored(), QStringLiteral("'adaptive'"));
        // "default" (nothing chosen) comes back as itself.
        QVERIFY(gnome->setProfile(QStringLiteral("GNOME"), QByteArray(2, '\0')));
        MouseAcceleration::setDisabled(true, *m_store, *gnome);
        QCOMPARE(stored(), QStringLiteral("'flat'"));
        MouseAcceleration::restore(*m_store, *gnome);
        QCOMPARE(stored(), QStringLiteral("'default'"));
    }

    void mousePaneWritesTheRuleAndIsOffWithTheModule()
    {
        Defaults store(QStringLiteral("tst-acceleration-pane"));
        store.removeAll();
        const auto prefs = Prefs::makeForTesting(store);
        InputToolsSettings pane(*prefs);
        QVERIFY(!pane.behaviour()->isEnabled());
        prefs->set(Module::mouse, true);
        QVERIFY(pane.behaviour()->isEnabled());
        pane.accelerationBox()->click();
        QVERIFY(prefs->inputRules().disableMouseAcceleration);
        keepPanePicture(pane, "mouse-pane.png");
    }
};

QTEST_MAIN(TstMouseAcceleration)
#include "tst_mouse_acceleration.moc"
