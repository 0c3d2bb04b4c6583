#pragma once

#include "core/prefs_keys.h"
#include "kit/export.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

QUELLIX_EXPORT_BEGIN

class Defaults;

// X(name, Name, key, default)
#define QUELLIX_SYSTEM_TOOL_FLAGS(X) \
    X(monitorCPU, MonitorCPU, SettingsKey::systemtoolsCpu, true) \
    X(monitorMemory, MonitorMemory, SettingsKey::systemtoolsMemory, false) \
    X(monitorDisk, MonitorDisk, SettingsKey::systemtoolsDisk, false) \
    X(monitorNetwork, MonitorNetwork, SettingsKey::systemtoolsNetwork, false) \
    X(monitorDevices, MonitorDevices, SettingsKey::systemtoolsDevices, false) \
    X(monitorPower, MonitorPower, SettingsKey::systemtoolsPower, false) \
    X(notify, Notify, SettingsKey::systemtoolsNotify, false) \
    X(alertCPU, AlertCPU, SettingsKey::systemtoolsAlertCPU, false) \
    X(alertMemory, AlertMemory, SettingsKey::systemtoolsAlertMemory, false) \
    X(alertDisk, AlertDisk, SettingsKey::systemtoolsAlertDisk, false) \
    X(alertBattery, AlertBattery, SettingsKey::systemtoolsAlertBattery, false) \
    X(awakeOnPower, AwakeOnPower, SettingsKey::systemtoolsAwakePower, false) \
    X(awakeOnDisplay, AwakeOnDisplay, SettingsKey::systemtoolsAwakeDisplay, false) \
    X(preventDisplaySleep, PreventDisplaySleep, SettingsKey::systemtoolsAwakeDisplaySleep, false)

/// The switches of the system monitor, its alerts and the keep-awake rules,
/// each under "systemtools." and its suffix. Every assignment rewrites the
/// whole group and announces `saved` (also for an equal value, which
/// notifies no observer); loading writes nothing. While APP_DATA is set the
/// switches live in the suite "ch.tarnwick.quellix.systemtools.test." and
/// the data folder's last path component. Main thread only.
class SystemToolPreferences final : public QObject {
    Q_OBJECT
public:
    static SystemToolPreferences& shared();
    /// The suite for the current environment; empty for the standard store.
    static QString suiteName();

    /// Loads from `store`, which must outlive the object.
    explicit SystemToolPreferences(Defaults& store, QObject* parent = nullptr);

#define QUELLIX_STP_ACCESSORS(name, Name, suffix, fallback) \
    bool name() const { return m_##name; } \
    void set##Name(bool value);
    QUELLIX_SYSTEM_TOOL_FLAGS(QUELLIX_STP_ACCESSORS)
#undef QUELLIX_STP_ACCESSORS

    /// Desktop ids ("org.gnome.Terminal.desktop") whose running keeps the computer awake.
    QSet<QString> awakeApps() const { return m_awakeApps; }
    void setAwakeApps(const QSet<QString>& apps);

    /// Whether any measured value needs the 2 s sample.
    bool samplingNeeded() const;

Q_SIGNALS:
#define QUELLIX_STP_SIGNAL(name, Name, suffix, fallback) void name##Changed();
    QUELLIX_SYSTEM_TOOL_FLAGS(QUELLIX_STP_SIGNAL)
#undef QUELLIX_STP_SIGNAL
    void awakeAppsChanged();
    /// After every assignment, once the group is written.
    void saved();

private:
    void save();

    Defaults& m_store;
    bool m_ready = false;
#define QUELLIX_STP_MEMBER(name, Name, suffix, fallback) bool m_##name = fallback;
    QUELLIX_SYSTEM_TOOL_FLAGS(QUELLIX_STP_MEMBER)
#undef QUELLIX_STP_MEMBER
    QSet<QString> m_awakeApps;
};

QUELLIX_EXPORT_END
