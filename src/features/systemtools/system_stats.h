#pragma once

#include "kit/export.h"

#include "features/systemtools/rules/health_alerts.h"
#include "kit/power_supply_rules.h"
#include "features/systemtools/rules/proc_parsers.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

QUELLIX_EXPORT_BEGIN

class MemoryMonitor;
class PowerSupply;
class Prefs;

class SystemReaders;

/// The island's glance at the computer: processor, memory, free space in the
/// home volume and battery, with the four health warnings. Two rhythms: the
/// slow one (while the island module runs: the health check at the start,
/// every 120 s, on every memory warning and on every report of the power
/// supply) and the live one (while the island is open: every 2 s, values
/// only). The 120 s look runs on a thread of its own and reads only what the
/// warnings depend on; the main thread hears of it only when one of those
/// changed, so a closed island wakes nothing there. Without the warnings
/// (the setting off) there is no such look at all. Main thread only; the
/// program uses shared(), tests build one over their own sources.
class SystemStats final : public QObject {
    Q_OBJECT
    Q_PROPERTY(double cpu READ cpu NOTIFY cpuChanged)
    Q_PROPERTY(double memoryUsed READ memoryUsed NOTIFY memoryUsedChanged)
    Q_PROPERTY(double memoryTotal READ memoryTotal CONSTANT)
public:
    static constexpr int slowSeconds = 120;
    static constexpr int liveSeconds = 2;

    /// Hears each warning as it begins; the program shows a toast.
    class Alerts {
    public:
        virtual ~Alerts() = default;
        virtual void began(HealthAlerts::Alert alert) = 0;
    };

    /// The program's values, on the program's alerts (made by the
    /// composition root, src/app/).
    static SystemStats& shared();
    /// `diskPath`: the folder whose volume counts (the home folder). The
    /// alerts outlive the object.
    SystemStats(Prefs& prefs, const SystemReaders& readers, PowerSupply& power, MemoryMonitor& memory, QString diskPath,
                Alerts& alerts, QObject* parent = nullptr);
    ~SystemStats() override;

    /// Busy share of the processor since the previous sample, 0…1.
    double cpu() const { return m_cpu; }
    /// In use and installed, in units of 2^30 bytes.
    double memoryUsed() const { return m_memoryUsed; }
    double memoryTotal() const { return m_memoryTotal; }
    /// Free space in units of 10^9 bytes; nothing until a read succeeded.
    std::optional<double> diskFree() const { return m_diskFree; }
    std::optional<int> battery() const { return m_battery; }
    /// Mains power supplies the computer (also with a full battery).
    bool charging() const { return m_charging; }
    bool memoryCritical() const { return m_memoryCritical; }
    QList<HealthAlerts::Alert> alerts() const { return m_alerts; }

    void startSlow();
    void stopSlow();
    bool slowRunning() const { return m_slowRunning; }
    /// The 120 s look is running (slow rhythm with the warnings on).
    bool healthWatched() const { return m_look != nullptr; }
    /// Another period for the look (tests).
    void setSlowPeriodMs(int ms) { m_slowMs = ms; }
    /// True while the island is open.
    void setLive(bool live);
    bool live() const { return m_liveTimer != nullptr; }

    /// Reads every value now.
    void sample();
    /// Computes the warnings and reports each one that was not there before.
    void checkAlerts();

    /// The busy share since `last`, which it replaces; 0 for the first
    /// reading, a reading without progress and a counter that went back.
    /// Unreadable ticks give 0 and leave `last` alone.
    static double cpuUsage(std::optional<CpuTicks>& last, const SystemReaders& readers);

Q_SIGNALS:
    void cpuChanged();
    void memoryUsedChanged();
    void diskFreeChanged();
    void batteryChanged();
    void chargingChanged();
    void memoryCriticalChanged();
    void alertsChanged();

private:
    class Look;
    void pressureEvent(ProcParse::MemoryLevel level);
    /// Starts or ends the 120 s look as the warnings setting says.
    void followHealthNotes();
    void readPressure();

    Prefs& m_prefs;
    const SystemReaders& m_readers;
    PowerSupply& m_power;
    Alerts& m_listener;
    QString m_diskPath;

    double m_cpu = 0;
    double m_memoryUsed = 0;
    double m_memoryTotal = 0;
    std::optional<double> m_diskFree;
    std::optional<int> m_battery;
    bool m_charging = false;
    bool m_memoryCritical = false;
    QList<HealthAlerts::Alert> m_alerts;

    std::optional<CpuTicks> m_lastTicks;
    std::optional<ProcParse::MemoryLevel> m_pressureLevel;
    QPointer<QTimer> m_liveTimer;
    bool m_slowRunning = false;
    int m_slowMs = slowSeconds * 1000;
    std::unique_ptr<Look> m_look;
    QList<QMetaObject::Connection> m_slowConnections;
    MemoryMonitor& m_memory;
};

QUELLIX_EXPORT_END
