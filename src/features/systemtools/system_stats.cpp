#include "features/systemtools/system_stats.h"

#include "core/prefs.h"
#include "core/repeating_timer.h"
#include "features/systemtools/service/system_readers.h"
#include "platform/memory_monitor.h"
#include "platform/power_supply.h"

#include <QDir>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace {

template <class T, class Signal>
void assign(QObject* self, T& field, const T& value, Signal signal)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(static_cast<SystemStats*>(self)->*signal)();
}

/// The warnings as far as they can be read off the main thread, and the
/// memory pressure's level; only a change of them is news.
struct Inputs {
    QList<HealthAlerts::Alert> alerts;
    std::optional<ProcParse::MemoryLevel> pressure;
    friend bool operator==(const Inputs&, const Inputs&) = default;
};

Inputs readInputs(const SystemReaders& readers, const QString& diskPath)
{
    Inputs in;
    if (const auto pressure = readers.memoryPressure())
        in.pressure = ProcParse::memoryLevel(*pressure);
    // The kernel's own power files: the power supply's service reports its
    // changes to the main thread anyway.
    const PowerReading power = readPowerSupplies(readers.root());
    in.alerts = HealthAlerts::alerts(SystemReaders::freeSpaceGB(diskPath), in.pressure == ProcParse::MemoryLevel::critical,
                                     power.battery, power.onMains, readers.thermalState());
    return in;
}

} // namespace

/// The thread of the 120 s look: reads the inputs, waits, reads again, and
/// tells the main thread only when they changed. Ends at once when asked.
class SystemStats::Look final {
public:
    /// Starts from what holds now, read on the caller's thread: a change
    /// right after the start is news too.
    Look(SystemStats& stats, int periodMs)
        : m_thread([this, &stats, periodMs, &readers = stats.m_readers, disk = stats.m_diskPath,
                    last = readInputs(stats.m_readers, stats.m_diskPath)]() mutable {
              ::pthread_setname_np(::pthread_self(), "health look");
              std::unique_lock lock(m_mutex);
              while (!m_stopping) {
                  if (m_wake.wait_for(lock, std::chrono::milliseconds(periodMs), [this] { return m_stopping; }))
                      break;
                  lock.unlock();
                  const Inputs now = readInputs(readers, disk);
                  if (now != std::exchange(last, now)) {
                      QMetaObject::invokeMethod(&stats, [&stats] {
                          if (stats.m_look) {
                              stats.sample();
                              stats.checkAlerts();
                          }
                      }, Qt::QueuedConnection);
                  }
                  lock.lock();
              }
          })
    {
    }

    ~Look()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};

SystemStats::SystemStats(Prefs& prefs, const SystemReaders& readers, PowerSupply& power, MemoryMonitor& memory,
                         QString diskPath, Alerts& alerts, QObject* parent)
    : QObject(parent), m_prefs(prefs), m_readers(readers), m_power(power), m_listener(alerts), m_diskPath(std::move(diskPath)),
      m_memoryTotal(readers.memoryTotalGB()), m_memory(memory)
{
}

SystemStats::~SystemStats() { m_look.reset(); }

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
    if (m_slowRunning)
        return;
    m_slowRunning = true;
    m_slowConnections = {
        connect(&m_memory, &MemoryMonitor::lowMemory, this,
                [this](int level) {
                    pressureEvent(level >= MemoryMonitor::critical ? ProcParse::MemoryLevel::critical
                                                                   : ProcParse::MemoryLevel::warning);
                }),
        // UPower reports each change of the battery: no need to ask.
        connect(&m_power, &PowerSupply::changed, this,
                [this] {
                    const PowerReading power = m_power.reading();
                    assign(this, m_battery, power.battery, &SystemStats::batteryChanged);
                    assign(this, m_charging, power.onMains, &SystemStats::chargingChanged);
                    checkAlerts();
                }),
        connect(&m_prefs, &Prefs::healthNotesChanged, this, [this] {
            followHealthNotes();
            checkAlerts();
        }),
    };
    sample();
    checkAlerts();
    followHealthNotes();
}

void SystemStats::stopSlow()
{
    if (!m_slowRunning)
        return;
    m_slowRunning = false;
    for (const auto& c : std::as_const(m_slowConnections))
        disconnect(c);
    m_slowConnections.clear();
    m_look.reset();
}

void SystemStats::followHealthNotes()
{
    const bool wanted = m_slowRunning && m_prefs.healthNotes();
    if (wanted && !m_look)
        m_look = std::make_unique<Look>(*this, m_slowMs);
    else if (!wanted)
        m_look.reset();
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
    if (m_slowRunning)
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
