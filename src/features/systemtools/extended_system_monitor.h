#pragma once

#include "kit/export.h"

#include "features/systemtools/rules/monitor_alerts.h"
#include "features/systemtools/rules/proc_parsers.h"
#include "features/systemtools/rules/system_tool_rules.h"
#include "kit/toast.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class DesktopNotifications;
class PowerSupply;
struct PowerReading;
class QTimer;
class SystemReaders;
class SystemToolPreferences;

/// The system monitor of the systemMonitor module: every 2 s a sample of
/// processor, memory, free space, battery, power source, network rates and
/// thermal state (the newest 180 kept, six minutes), the values that belong
/// in no sample (byte counts since start, addresses, devices, the heaviest
/// processes, compressor share, disk rates, battery health, time left), and
/// after each sample the health alerts. Which values are measured follows
/// SystemToolPreferences. The process walk and the free-space read run off
/// the main thread, one at a time; a result that arrives after stop() is
/// dropped. Main thread only; the program uses shared().
class ExtendedSystemMonitor final : public QObject {
    Q_OBJECT
public:
    using Sample = MonitorSample;
    using Clock = std::function<QDateTime()>;
    using ShowToast = std::function<void(const Toast&, double seconds)>;

    static constexpr int historyLimit = 180;
    static constexpr int sampleSeconds = 2;
    static constexpr int processLimit = 8;

    static ExtendedSystemMonitor& shared();

    struct Sources {
        SystemToolPreferences& prefs;
        const SystemReaders& readers;
        PowerSupply& power;
        DesktopNotifications& notifications;
        ShowToast showToast;
        Clock now;
        QString diskPath;
        qint32 ownPid = 0;
    };
    explicit ExtendedSystemMonitor(Sources sources, QObject* parent = nullptr);
    ~ExtendedSystemMonitor() override;

    void start();
    void stop();
    bool running() const { return m_running; }
    /// The switches changed: the timer follows them, devices are read again
    /// and a sample is taken at once.
    void preferencesChanged();
    /// Rebuilds the device list (while running with devices switched on).
    void refreshDevices();
    /// One sample now.
    void sample();

    const QList<Sample>& history() const { return m_history; }
    const QStringList& notices() const { return m_notices; }
    std::optional<QString> notificationError() const { return m_notificationError; }
    quint64 sessionReceived() const { return m_sessionReceived; }
    quint64 sessionSent() const { return m_sessionSent; }
    const QStringList& localAddresses() const { return m_localAddresses; }
    const QStringList& connectedDevices() const { return m_connectedDevices; }
    std::optional<int> remainingMinutes() const { return m_remainingMinutes; }
    const QList<ProcessUsage>& processes() const { return m_processes; }
    std::optional<double> compressorShare() const { return m_compressorShare; }
    std::optional<double> diskReadPerSecond() const { return m_diskRead; }
    std::optional<double> diskWritePerSecond() const { return m_diskWrite; }
    std::optional<int> batteryHealth() const { return m_batteryHealth; }
    std::optional<int> batteryCycles() const { return m_batteryCycles; }
    /// Installed memory in units of 2^30 bytes.
    double memoryTotalGB() const { return m_memoryTotal; }

    /// Mains power supplies the computer.
    static bool onExternalPower();

    /// The text that a refused notification leaves.
    static QString notificationErrorText();

Q_SIGNALS:
    void runningChanged();
    void historyChanged();
    void noticesChanged();
    void notificationErrorChanged();
    /// The values outside the samples: session counts, addresses, processes,
    /// compressor share, disk rates, battery values, time left.
    void valuesChanged();
    void connectedDevicesChanged();
    /// A slow pass has handed its result back (tests wait for it).
    void slowPassFinished();

private:
    struct SlowResult {
        std::optional<QList<ProcessUsage>> processes;
        std::optional<double> compressorShare;
        std::optional<double> diskFreeGB;
    };
    /// Processor, memory and free space as far as they are switched on.
    Sample gaugeSample(const QDateTime& now);
    /// The addresses, the rates into the sample and the session's counts.
    void readNetwork(Sample& s, const QDateTime& now);
    /// The heaviest processes and the compressor share the last slow pass read.
    void publishSlowValues();
    void readDiskRates(const QDateTime& now);
    void publishBatteryValues(const PowerReading& power);
    /// Keeps the newest historyLimit samples.
    void appendToHistory(const Sample& s);
    void startSlowPass();
    void slowPassDone(quint64 generation, const SlowResult& result);
    void checkAlerts(const Sample& sample);
    template <class T>
    void setValue(T& field, const T& value);

    Sources m_sources;
    double m_memoryTotal = 0;
    bool m_running = false;
    quint64 m_generation = 0;
    QPointer<QTimer> m_timer;

    QList<Sample> m_history;
    QStringList m_notices;
    std::optional<QString> m_notificationError;
    quint64 m_sessionReceived = 0;
    quint64 m_sessionSent = 0;
    QStringList m_localAddresses;
    QStringList m_connectedDevices;
    std::optional<int> m_remainingMinutes;
    QList<ProcessUsage> m_processes;
    std::optional<double> m_compressorShare;
    std::optional<double> m_diskRead;
    std::optional<double> m_diskWrite;
    std::optional<int> m_batteryHealth;
    std::optional<int> m_batteryCycles;

    std::optional<CpuTicks> m_cpuTicks;
    std::optional<std::pair<NetworkTotals, QDateTime>> m_previousNetwork;
    std::optional<std::pair<NetworkTotals, QDateTime>> m_previousDisk;
    MonitorAlerts m_alerts;
    bool m_slowRunning = false;
    int m_slowTick = 0;
    std::optional<std::pair<QList<ProcessUsage>, std::optional<double>>> m_slow;
    std::optional<double> m_diskFreeGB;
};

QUELLIX_EXPORT_END
