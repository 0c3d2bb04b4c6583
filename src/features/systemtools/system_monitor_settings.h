#pragma once

#include "kit/export.h"

#include <QWidget>

#include <optional>

QUELLIX_EXPORT_BEGIN

class CpuChart;
class DesktopNotifications;
class ExtendedSystemMonitor;
class Prefs;
class QCheckBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SystemToolPreferences;
struct MonitorSample;

/// The system-monitor page: the measurements and alerts to switch, the
/// newest sample with the CPU chart over the kept history, the heaviest
/// processes, network, power, devices and the current alert notices.
/// Switching desktop notifications on asks whether a notification server
/// answers. Main thread only.
class SystemMonitorSettings final : public QWidget {
    Q_OBJECT
public:
    explicit SystemMonitorSettings(Prefs& prefs, QWidget* parent = nullptr);
    SystemMonitorSettings(ExtendedSystemMonitor& monitor, SystemToolPreferences& prefs,
                          DesktopNotifications& notifications, QWidget* parent = nullptr);

    /// The text of a rate in bytes per second; "Erste Messung…" for none.
    static QString rate(std::optional<double> bytesPerSecond);
    /// A byte count in decimal units, as files are counted.
    static QString fileBytes(quint64 bytes);
    /// A byte count in units of 1024, as memory is counted.
    static QString memoryBytes(quint64 bytes);

    QGroupBox* currentBox() const { return m_current; }
    QGroupBox* devicesBox() const { return m_devices; }
    std::optional<QString> notificationMessage() const { return m_notificationMessage; }

private:
    void refreshSwitches();
    /// The newest sample's rows for each measurement switched on.
    void rebuildCurrent();
    /// A new form at the end of the current box.
    QFormLayout* addCurrentForm();
    /// The CPU's share and thermal state with the chart over the history.
    void showCPU(const MonitorSample& s);
    /// Memory in use and the heaviest processes.
    void showMemory(const MonitorSample& s);
    void showDisk(const MonitorSample& s);
    /// Rates, the counts since switching on and the local addresses.
    void showNetwork(const MonitorSample& s);
    void showPower(const MonitorSample& s);
    void rebuildDevices();
    void rebuildNotices();
    void notifyToggled(bool on);

    ExtendedSystemMonitor& m_monitor;
    SystemToolPreferences& m_prefs;
    DesktopNotifications& m_notifications;
    std::optional<QString> m_notificationMessage;

    QList<QCheckBox*> m_switches;
    QLabel* m_offHint;
    QGroupBox* m_current;
    QVBoxLayout* m_currentLayout;
    CpuChart* m_chart = nullptr;
    QGroupBox* m_devices;
    QVBoxLayout* m_devicesList;
    QCheckBox* m_notify;
    QLabel* m_notificationLabel;
    QLabel* m_errorLabel;
    QVBoxLayout* m_noticesList;
};

QUELLIX_EXPORT_END
