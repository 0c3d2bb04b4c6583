#include "features/systemtools/system_stats.h"

#include "core/prefs.h"
#include "core/repeating_timer.h"
#include "features/systemtools/service/system_readers.h"
#include "platform/memory_monitor.h"
#include "platform/power_supply.h"

#include <QDir>
#include <QTimer>

#include <algorithm>

namespace {

template <class T, class Signal>
void assign(QObject* self, T& field, const T& value, Signal signal)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(static_cast<SystemStats*>(self)->*signal)();
}

} // namespace

SystemStats::SystemStats(Prefs& prefs, const SystemReaders& readers, PowerSupply& power, MemoryMonitor& memory,
                         QString diskPath, Alerts& alerts, QObject* parent)
    : QObject(parent), m_prefs(prefs), m_readers(readers), m_power(power), m_listener(alerts), m_diskPath(std::move(diskPath)),
      m_memoryTotal(readers.memoryTotalGB()), m_memory(memory)
{
}

SystemStats::~SystemStats() = default;

double SystemStats::cpuUsage(std::optional<CpuTicks>& last, const SystemReaders& readers)
{
    const auto now = readers.cpuTicks();
    if (!now)
        return 0;
    double share = 0;
    // A counter below the previous one (a wrap or a reset) gives 0.
    if (last && last->total < now->total && last->busy <= now->busy)
        share = double(now->busy - last->busy) / double(now->total - last->total);
    last = now;
    return std::clamp(share, 0.0, 1.0);
}

void SystemStats::startSlow()
{
    if (m_slowTimer)
        return;
    m_memoryConnection = connect(&m_memory, &MemoryMonitor::lowMemory, this, [this](int level) {
        pressureEvent(level >= MemoryMonitor::critical ? ProcParse::MemoryLevel::critical : ProcParse::MemoryLevel::warning);
    });
    m_slowTimer = RepeatingTimer::every(slowSeconds, this, [this] {
        sample();
        checkAlerts();
    });
    sample();
    checkAlerts();
}

void SystemStats::stopSlow()
{
    delete m_slowTimer;
    disconnect(m_memoryConnection);
}

void SystemStats::setLive(bool live)
{
    if (!live) {
        delete m_liveTimer;
        return;
    }
    if (m_liveTimer)
        return;
    sample();
    m_liveTimer = RepeatingTimer::every(liveSeconds, this, [this] { sample(); });
}

void SystemStats::sample()
{
    assign(this, m_cpu, cpuUsage(m_lastTicks, m_readers), &SystemStats::cpuChanged);
    assign(this, m_memoryUsed, m_readers.memoryUsedGB().value_or(0), &SystemStats::memoryUsedChanged);
    // A failed read keeps the last value; before the first one there is none.
    if (const auto free = SystemReaders::freeSpaceGB(m_diskPath))
        assign(this, m_diskFree, free, &SystemStats::diskFreeChanged);
    const PowerReading power = m_power.reading();
    assign(this, m_battery, power.battery, &SystemStats::batteryChanged);
    assign(this, m_charging, power.onMains, &SystemStats::chargingChanged);
    readPressure();
}

void SystemStats::readPressure()
{
    // Without the desktop's warnings the kernel's stall figures tell; a
    // change of their level counts as an event of that level.
    const auto pressure = m_readers.memoryPressure();
    if (!pressure)
        return;
    const ProcParse::MemoryLevel level = ProcParse::memoryLevel(*pressure);
    if (m_pressureLevel == level)
        return;
    const bool first = !m_pressureLevel;
    m_pressureLevel = level;
    if (first && level == ProcParse::MemoryLevel::normal)
        return;
    pressureEvent(level);
}

void SystemStats::pressureEvent(ProcParse::MemoryLevel level)
{
    assign(this, m_memoryCritical, level == ProcParse::MemoryLevel::critical, &SystemStats::memoryCriticalChanged);
    if (m_slowTimer)
        checkAlerts();
}

void SystemStats::checkAlerts()
{
    QList<HealthAlerts::Alert> next;
    if (m_prefs.healthNotes())
        next = HealthAlerts::alerts(m_diskFree, m_memoryCritical, m_battery, m_charging, m_readers.thermalState());
    for (HealthAlerts::Alert alert : std::as_const(next)) {
        if (!m_alerts.contains(alert))
            m_listener.began(alert);
    }
    assign(this, m_alerts, next, &SystemStats::alertsChanged);
}
