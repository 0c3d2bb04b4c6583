#include "features/systemtools/extended_system_monitor.h"

#include "core/repeating_timer.h"
#include "core/toasts.h"
#include "features/systemtools/service/process_snapshot.h"
#include "features/systemtools/service/system_readers.h"
#include "features/systemtools/system_stats.h"
#include "features/systemtools/system_tool_preferences.h"
#include "platform/desktop_notifications.h"
#include "platform/power_supply.h"
#include "platform/removable_volumes.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <QScreen>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>

namespace {

/// The addresses of the interfaces that are up, loopback left out; sorted,
/// each once. Read through the C library: the network module stays unloaded.
QStringList interfaceAddresses()
{
    QStringList addresses;
    if (ifaddrs* list = nullptr; ::getifaddrs(&list) == 0) {
        for (const ifaddrs* a = list; a; a = a->ifa_next) {
            if (!a->ifa_addr || !(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK))
                continue;
            const int family = a->ifa_addr->sa_family;
            char text[INET6_ADDRSTRLEN] = {};
            const void* raw = family == AF_INET
                ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr)
                : family == AF_INET6
                ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(a->ifa_addr)->sin6_addr)
                : nullptr;
            if (raw && ::inet_ntop(family, raw, text, sizeof text))
                addresses << QString::fromLatin1(text);
        }
        ::freeifaddrs(list);
    }
    addresses.removeDuplicates();
    std::sort(addresses.begin(), addresses.end());
    return addresses;
}

} // namespace

ExtendedSystemMonitor& ExtendedSystemMonitor::shared()
{
    static auto* monitor = new ExtendedSystemMonitor(Sources{
        SystemToolPreferences::shared(),
        SystemReaders::live(),
        PowerSupply::shared(),
        DesktopNotifications::shared(),
        [](const Toast& toast, double seconds) { Toasts::show(toast, seconds); },
        [] { return QDateTime::currentDateTimeUtc(); },
        QDir::homePath(),
        qint32(QCoreApplication::applicationPid()),
    });
    return *monitor;
}

ExtendedSystemMonitor::ExtendedSystemMonitor(Sources sources, QObject* parent)
    : QObject(parent), m_sources(std::move(sources)), m_memoryTotal(m_sources.readers.memoryTotalGB())
{
    connect(&m_sources.prefs, &SystemToolPreferences::saved, this, &ExtendedSystemMonitor::preferencesChanged);
}

ExtendedSystemMonitor::~ExtendedSystemMonitor() = default;

QString ExtendedSystemMonitor::notificationErrorText()
{
    return QStringLiteral("Die Systemmitteilung konnte nicht zugestellt werden. Prüfe, ob ein Mitteilungsdienst läuft.");
}

bool ExtendedSystemMonitor::onExternalPower() { return PowerSupply::shared().reading().onMains; }

template <class T>
void ExtendedSystemMonitor::setValue(T& field, const T& value)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT valuesChanged();
}

void ExtendedSystemMonitor::start()
{
    if (m_running)
        return;
    m_running = true;
    Q_EMIT runningChanged();
    m_sessionReceived = 0;
    m_sessionSent = 0;
    m_previousNetwork.reset();
    Q_EMIT valuesChanged();
    preferencesChanged();
}

void ExtendedSystemMonitor::stop()
{
    if (m_running) {
        m_running = false;
        Q_EMIT runningChanged();
    }
    delete m_timer;
    m_previousNetwork.reset();
    m_previousDisk.reset();
    m_cpuTicks.reset();
    // A slow pass still under way belongs to this run: its answer is dropped.
    ++m_generation;
    m_slowRunning = false;
    m_slow.reset();
    m_diskFreeGB.reset();
}

void ExtendedSystemMonitor::preferencesChanged()
{
    if (!m_running)
        return;
    const SystemToolPreferences& p = m_sources.prefs;
    if (p.monitorDevices())
        refreshDevices();
    else if (!m_connectedDevices.isEmpty()) {
        m_connectedDevices.clear();
        Q_EMIT connectedDevicesChanged();
    }
    if (!p.samplingNeeded()) {
        delete m_timer;
        return;
    }
    if (!m_timer)
        m_timer = RepeatingTimer::every(sampleSeconds, this, [this] { sample(); });
    sample();
}

void ExtendedSystemMonitor::refreshDevices()
{
    if (!m_running || !m_sources.prefs.monitorDevices())
        return;
    QStringList lines;
    if (qGuiApp) {
        for (const QScreen* screen : QGuiApplication::screens()) {
            const QString name = screen->model().trimmed().isEmpty() ? screen->name() : screen->model().trimmed();
            lines << QStringLiteral("Bildschirm · ") + name;
        }
    }
    for (const QString& product : m_sources.readers.usbProducts())
        lines << QStringLiteral("USB · ") + product;
    const quint64 generation = m_generation;
    RemovableVolumes::list(this, [this, lines, generation](const QStringList& volumes) {
        if (generation != m_generation || !m_running)
            return;
        QStringList all = lines;
        for (const QString& volume : volumes)
            all << QStringLiteral("Datenträger · ") + volume;
        std::sort(all.begin(), all.end());
        if (all == m_connectedDevices)
            return;
        m_connectedDevices = all;
        Q_EMIT connectedDevicesChanged();
    });
}

void ExtendedSystemMonitor::sample()
{
    if (!m_running)
        return;
    const QDateTime now = m_sources.now();
    const SystemToolPreferences& p = m_sources.prefs;
    startSlowPass();

    Sample s = gaugeSample(now);
    const PowerReading power = m_sources.power.reading();
    if (p.monitorPower() || p.alertBattery())
        s.battery = power.battery;
    s.onPower = power.onMains;
    readNetwork(s, now);
    publishSlowValues();
    readDiskRates(now);
    publishBatteryValues(power);
    s.thermal = m_sources.readers.thermalState();

    appendToHistory(s);
    checkAlerts(s);
}

ExtendedSystemMonitor::Sample ExtendedSystemMonitor::gaugeSample(const QDateTime& now)
{
    const SystemToolPreferences& p = m_sources.prefs;
    Sample s;
    s.date = now;
    if (p.monitorCPU() || p.alertCPU())
        s.cpu = SystemStats::cpuUsage(m_cpuTicks, m_sources.readers);
    else
        m_cpuTicks.reset();
    if (p.monitorMemory() || p.alertMemory())
        s.memoryGB = m_sources.readers.memoryUsedGB().value_or(0);
    if (p.monitorDisk() || p.alertDisk())
        s.diskFreeGB = m_diskFreeGB;
    return s;
}

void ExtendedSystemMonitor::readNetwork(Sample& s, const QDateTime& now)
{
    if (!m_sources.prefs.monitorNetwork()) {
        m_previousNetwork.reset();
        setValue(m_localAddresses, QStringList());
        return;
    }
    const NetworkTotals totals = m_sources.readers.networkCounters();
    setValue(m_localAddresses, interfaceAddresses());
    if (m_previousNetwork) {
        const auto& [older, at] = *m_previousNetwork;
        const NetworkTotals::Rate rate = totals.rate(older, double(at.msecsTo(now)) / 1000.0);
        s.receivedPerSecond = rate.received;
        s.sentPerSecond = rate.sent;
        // A counter that went back (a reset) adds nothing and becomes the new base.
        if (totals.received >= older.received)
            m_sessionReceived += totals.received - older.received;
        if (totals.sent >= older.sent)
            m_sessionSent += totals.sent - older.sent;
        Q_EMIT valuesChanged();
    }
    m_previousNetwork = std::pair(totals, now);
}

void ExtendedSystemMonitor::publishSlowValues()
{
    if (!m_sources.prefs.monitorMemory()) {
        setValue(m_processes, QList<ProcessUsage>());
        setValue(m_compressorShare, std::optional<double>());
        return;
    }
    if (m_slow) {
        setValue(m_processes, m_slow->first);
        if (m_slow->second)
            setValue(m_compressorShare, m_slow->second);
    }
}

void ExtendedSystemMonitor::readDiskRates(const QDateTime& now)
{
    if (!m_sources.prefs.monitorDisk()) {
        m_previousDisk.reset();
        setValue(m_diskRead, std::optional<double>());
        setValue(m_diskWrite, std::optional<double>());
        return;
    }
    const NetworkTotals io = m_sources.readers.diskIO();
    if (m_previousDisk) {
        const auto& [older, at] = *m_previousDisk;
        const NetworkTotals::Rate rate = io.rate(older, double(at.msecsTo(now)) / 1000.0);
        setValue(m_diskRead, std::optional<double>(rate.received));
        setValue(m_diskWrite, std::optional<double>(rate.sent));
    }
    m_previousDisk = std::pair(io, now);
}

void ExtendedSystemMonitor::publishBatteryValues(const PowerReading& power)
{
    if (m_sources.prefs.monitorPower()) {
        setValue(m_batteryHealth, power.healthPercent);
        setValue(m_batteryCycles, power.cycles);
    } else {
        setValue(m_batteryHealth, std::optional<int>());
        setValue(m_batteryCycles, std::optional<int>());
    }
    setValue(m_remainingMinutes, power.minutesLeft);
}

void ExtendedSystemMonitor::appendToHistory(const Sample& s)
{
    m_history.append(s);
    if (m_history.size() > historyLimit)
        m_history.erase(m_history.begin(), m_history.begin() + (m_history.size() - historyLimit));
    Q_EMIT historyChanged();
}

void ExtendedSystemMonitor::startSlowPass()
{
    if (m_slowRunning)
        return;
    const SystemToolPreferences& p = m_sources.prefs;
    const bool processesWanted = p.monitorMemory();
    const bool diskWanted = p.monitorDisk() || p.alertDisk();
    if (!processesWanted && !diskWanted)
        return;
    ++m_slowTick;
    // The process walk is the costly part: every fourth pass, 8 s apart.
    const bool readProcesses = processesWanted && m_slowTick % 4 == 1;
    m_slowRunning = true;
    const quint64 generation = m_generation;
    const SystemReaders readers = m_sources.readers;
    const qint32 own = m_sources.ownPid;
    const QString diskPath = m_sources.diskPath;
    // The pool's thread does the reading; the answer comes back on this thread.
    auto future = QtConcurrent::run([readers, own, diskPath, readProcesses, diskWanted] {
        SlowResult r;
        if (readProcesses) {
            r.processes = ProcessSnapshot::heaviest(processLimit, own, readers);
            r.compressorShare = readers.compressorShare();
        }
        if (diskWanted)
            r.diskFreeGB = SystemReaders::freeSpaceGB(diskPath);
        return r;
    });
    auto* watcher = new QFutureWatcher<SlowResult>(this);
    connect(watcher, &QFutureWatcher<SlowResult>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        slowPassDone(generation, watcher->result());
    });
    watcher->setFuture(future);
}

void ExtendedSystemMonitor::slowPassDone(quint64 generation, const SlowResult& result)
{
    if (generation != m_generation)
        return; // started before a stop(): stale
    m_slowRunning = false;
    if (result.processes)
        m_slow = std::pair(*result.processes, result.compressorShare);
    if (result.diskFreeGB)
        m_diskFreeGB = result.diskFreeGB;
    Q_EMIT slowPassFinished();
}

void ExtendedSystemMonitor::checkAlerts(const Sample& sample)
{
    const SystemToolPreferences& p = m_sources.prefs;
    const MonitorAlerts::Switches switches{p.alertCPU(), p.alertMemory(), p.alertDisk(), p.alertBattery()};
    const MonitorAlerts::Result result = m_alerts.check(sample, switches, m_memoryTotal);
    if (result.notices != m_notices) {
        m_notices = result.notices;
        Q_EMIT noticesChanged();
    }
    for (const QString& text : result.reports) {
        if (m_sources.showToast)
            m_sources.showToast(Toast(QStringLiteral("exclamationmark.triangle"), text, true), 6);
        if (!p.notify())
            continue;
        QPointer<ExtendedSystemMonitor> self(this);
        m_sources.notifications.send(QStringLiteral("quellix-health-") + text, QStringLiteral("Quellix · Systemmonitor"),
                                     text, [self](const QString& failure) {
                                         if (!self || failure.isEmpty())
                                             return;
                                         // A later success leaves the message in place.
                                         if (self->m_notificationError != notificationErrorText()) {
                                             self->m_notificationError = notificationErrorText();
                                             Q_EMIT self->notificationErrorChanged();
                                         }
                                     });
    }
}
