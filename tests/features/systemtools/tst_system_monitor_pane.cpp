#include "core/defaults.h"
#include "core/prefs.h"
#include "features/systemtools/extended_system_monitor.h"
#include "features/systemtools/service/system_readers.h"
#include "features/systemtools/system_monitor_settings.h"
#include "features/systemtools/system_stats.h"
#include "features/systemtools/system_tool_preferences.h"
#include "features/systemtools/views/system_tile.h"
#include "platform/fake/desktop_notifications_fake.h"
#include "platform/fake/power_supply_fake.h"
#include "platform/memory_monitor.h"
#include "features/systemtools/written_tree.h"
#include "support/patience.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

QCheckBox* box(QWidget& pane, const QString& text)
{
    for (QCheckBox* b : pane.findChildren<QCheckBox*>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

QStringList processRows(QWidget& pane)
{
    QStringList names;
    for (QLabel* label : pane.findChildren<QLabel*>()) {
        if (label->objectName().startsWith(QStringLiteral("process:")) && !label->isHidden())
            names << label->text();
    }
    names.sort();
    return names;
}

} // namespace

/// The system monitor pane over a written process tree, and the system tile.
class TstSystemMonitorPane final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void memorySwitchAddsProcessRows();
    void refusedNotificationsSwitchBackOff();
    void tileShowsNoDiskBeforeAReading();
    void closedIslandHasNoTimerAndHeatIsStillNoticed();

private:
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<Defaults> m_store;
    std::unique_ptr<SystemToolPreferences> m_prefs;
    std::unique_ptr<SystemReaders> m_readers;
    FakePowerSupply m_power;
    FakeDesktopNotifications m_notifications;
    std::unique_ptr<ExtendedSystemMonitor> m_monitor;
};

void TstSystemMonitorPane::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    const QString r = m_root->path();
    writeFile(r, QStringLiteral("/proc/stat"), "cpu 100 0 50 800 50 0 0 0\n");
    writeFile(r, QStringLiteral("/proc/meminfo"), "MemTotal: 8388608 kB\nMemAvailable: 4194304 kB\n");
    writeFile(r, QStringLiteral("/proc/101/statm"), "5000 3000 10 1 0 100 0\n");
    writeFile(r, QStringLiteral("/proc/101/comm"), "editor\n");
    writeFile(r, QStringLiteral("/proc/202/statm"), "100 20 1 1 0 10 0\n");
    writeFile(r, QStringLiteral("/proc/202/comm"), "shell\n");
    m_store = std::make_unique<Defaults>(QStringLiteral("systemtools-pane-") + QString::fromLatin1(QTest::currentTestFunction()));
    m_prefs = std::make_unique<SystemToolPreferences>(*m_store);
    m_readers = std::make_unique<SystemReaders>(r);
    m_notifications.sent.clear();
    m_notifications.failure.clear();
    m_monitor = std::make_unique<ExtendedSystemMonitor>(ExtendedSystemMonitor::Sources{
        *m_prefs, *m_readers, m_power, m_notifications, {}, [] { return QDateTime::currentDateTimeUtc(); },
        QDir::tempPath(), 1});
}

void TstSystemMonitorPane::cleanup()
{
    m_monitor.reset();
    m_prefs.reset();
    m_store.reset();
}

void TstSystemMonitorPane::memorySwitchAddsProcessRows()
{
    m_monitor->start();
    SystemMonitorSettings pane(*m_monitor, *m_prefs, m_notifications);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QVERIFY(processRows(pane).isEmpty());
    QCheckBox* memory = box(pane, QStringLiteral("Arbeitsspeicher"));
    QVERIFY(memory);
    QVERIFY(!memory->isChecked());
    QTest::mouseClick(memory, Qt::LeftButton, {}, QPoint(8, memory->height() / 2));
    QVERIFY(m_prefs->monitorMemory());
    // The walk runs off the main thread; its rows appear with a later sample.
    QTRY_COMPARE_WITH_TIMEOUT(processRows(pane), (QStringList{QStringLiteral("editor"), QStringLiteral("shell")}), 10000);

    // Switched off, the rows go; the monitor stopped, the sample box goes.
    QTest::mouseClick(memory, Qt::LeftButton, {}, QPoint(8, memory->height() / 2));
    QTRY_VERIFY_WITH_TIMEOUT(processRows(pane).isEmpty(), patience);
    m_monitor->stop();
    QVERIFY(pane.currentBox()->isHidden());
}

void TstSystemMonitorPane::refusedNotificationsSwitchBackOff()
{
    m_monitor->start();
    SystemMonitorSettings pane(*m_monitor, *m_prefs, m_notifications);
    pane.show();
    m_notifications.failure = QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown");
    QCheckBox* notify = box(pane, QStringLiteral("Zusätzlich als Desktop-Mitteilung"));
    QVERIFY(notify && notify->isEnabled());
    notify->click();
    QCOMPARE(pane.notificationMessage(), std::optional<QString>(QStringLiteral("Mitteilungen konnten nicht aktiviert werden.")));
    QVERIFY(!m_prefs->notify());
    QVERIFY(!notify->isChecked());

    m_notifications.failure.clear();
    notify->click();
    QVERIFY(m_prefs->notify());
    QVERIFY(notify->isChecked());
}

void TstSystemMonitorPane::tileShowsNoDiskBeforeAReading()
{
    Prefs& prefs = Prefs::shared();
    MemoryMonitor memory;
    m_power.value = PowerReading{};
    // A disk path that cannot be read: no reading, so "–" and no disk warning.
    struct Quiet final : SystemStats::Alerts {
        void began(HealthAlerts::Alert) override {}
    } quiet;
    SystemStats stats(prefs, *m_readers, m_power, memory, QStringLiteral("/nonexistent-volume"), quiet);
    SystemTile tile(stats);
    stats.sample();
    stats.checkAlerts();
    QCOMPARE(tile.findChild<QLabel*>(QStringLiteral("disk"))->text(), QStringLiteral("– GB frei"));
    QVERIFY(tile.findChild<QLabel*>(QStringLiteral("battery"))->isHidden());
    QVERIFY(!stats.alerts().contains(HealthAlerts::Alert::diskAlmostFull));
    QCOMPARE(stats.memoryUsed(), 4.0);

    PowerReading low;
    low.battery = 8;
    m_power.set(low);
    stats.sample();
    stats.checkAlerts();
    QCOMPARE(tile.findChild<QLabel*>(QStringLiteral("battery"))->text(), QStringLiteral("8 %"));
    QVERIFY(stats.alerts().contains(HealthAlerts::Alert::batteryLow));
}

void TstSystemMonitorPane::closedIslandHasNoTimerAndHeatIsStillNoticed()
{
    const QString r = m_root->path();
    const QString zone = QStringLiteral("/sys/class/thermal/thermal_zone0/");
    writeFile(r, zone + QStringLiteral("temp"), "45000\n");
    writeFile(r, zone + QStringLiteral("trip_point_0_type"), "passive\n");
    writeFile(r, zone + QStringLiteral("trip_point_0_temp"), "80000\n");
    Prefs& prefs = Prefs::shared();
    prefs.setHealthNotes(true);
    MemoryMonitor memory;
    m_power.value = PowerReading{};
    struct Heard final : SystemStats::Alerts {
        QList<HealthAlerts::Alert> began_;
        void began(HealthAlerts::Alert alert) override { began_ << alert; }
    } heard;
    SystemStats stats(prefs, *m_readers, m_power, memory, QStringLiteral("/nonexistent-volume"), heard);
    auto activeTimers = [&stats] {
        QList<int> intervals;
        for (const QTimer* timer : stats.findChildren<QTimer*>())
            if (timer->isActive())
                intervals << timer->interval();
        return intervals;
    };
    stats.setSlowPeriodMs(20);
    stats.startSlow();
    // The island closed: no timer on the main thread, the look on its own.
    QVERIFY(stats.healthWatched());
    QCOMPARE(activeTimers(), QList<int>());
    QVERIFY(stats.alerts().isEmpty());
    writeFile(r, zone + QStringLiteral("temp"), "85000\n");
    QTRY_COMPARE_WITH_TIMEOUT(stats.alerts(), QList<HealthAlerts::Alert>{HealthAlerts::Alert::hot}, patience);
    QCOMPARE(heard.began_, QList<HealthAlerts::Alert>{HealthAlerts::Alert::hot});

    // Open, the values are sampled every 2 s; closed again, nothing runs.
    stats.setLive(true);
    QCOMPARE(activeTimers(), QList<int>{SystemStats::liveSeconds * 1000});
    stats.setLive(false);
    QCOMPARE(activeTimers(), QList<int>());
    // Without the warnings there is nothing to look for.
    prefs.setHealthNotes(false);
    QVERIFY(!stats.healthWatched());
    QVERIFY(stats.alerts().isEmpty());
    prefs.setHealthNotes(true);
    QVERIFY(stats.healthWatched());
    stats.stopSlow();
    QVERIFY(!stats.healthWatched());
}

QTEST_MAIN(TstSystemMonitorPane)
#include "tst_system_monitor_pane.moc"
