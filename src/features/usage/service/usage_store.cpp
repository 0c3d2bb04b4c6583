#include "features/usage/service/usage_store.h"

#include "core/repeating_timer.h"
#include "features/usage/service/agent_usage_extras_preferences.h"

#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <utility>

UsageStore& UsageStore::shared()
{
    static auto* store = new UsageStore(
        [] { return QDateTime::currentDateTimeUtc(); },
        [](const QDateTime& now) {
            const auto& prefs = AgentUsageExtrasPreferences::shared();
            return UsageScan::current(now, prefs.codexHomes(), prefs.copilotEnabled());
        },
        &UsageScan::run);
    return *store;
}

UsageStore::UsageStore(Clock now, InputSource input, Scanner scanner, QObject* parent)
    : QObject(parent), m_now(std::move(now)), m_input(std::move(input)), m_scanner(std::move(scanner)),
      m_repeat(period, this, [this] { refresh(); })
{
}

void UsageStore::start()
{
    if (!m_repeat.setStarted(true))
        return;
    refresh();
}

void UsageStore::setShown(bool shown)
{
    if (m_repeat.setShown(shown) && shown)
        refreshIfStale();
}

void UsageStore::stop()
{
    m_repeat.setStarted(false);
    // The worker finishes on its own; its result no longer matches.
    ++m_generation;
    m_running = false;
    m_again = false;
    setScanning(false);
}

void UsageStore::refreshIfStale()
{
    if (!m_repeat.started())
        return;
    if (!m_updated || m_updated->msecsTo(m_now()) > staleSeconds * 1000)
        refresh();
}

void UsageStore::refresh()
{
    if (m_running)
        return;
    m_running = true;
    setScanning(true);
    const quint64 generation = m_generation;
    const UsageScan::Input input = m_input(m_now());
    QPointer<UsageStore> self(this);
    Scanner scanner = m_scanner;
    QThreadPool::globalInstance()->start([self, scanner, input, generation] {
        const UsageReport report = scanner(input);
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, report] {
                if (self)
                    self->publish(generation, report);
            },
            Qt::QueuedConnection);
    });
}

void UsageStore::rescan()
{
    if (!m_repeat.started())
        return;
    if (m_running)
        m_again = true;
    else
        refresh();
}

void UsageStore::publish(quint64 generation, const UsageReport& report)
{
    if (generation != m_generation)
        return;
    m_running = false;
    if (report != m_report) {
        m_report = report;
        emit reportChanged();
    }
    QSet<AIProvider> present;
    for (const ModelUsage& m : report.models)
        present.insert(m.provider);
    for (const ProviderActivity& a : report.activity)
        present.insert(a.provider);
    if (present != m_present) {
        m_present = present;
        emit presentChanged();
    }
    const QDateTime now = m_now();
    if (m_updated != now) {
        m_updated = now;
        emit updatedChanged();
    }
    setScanning(false);
    if (std::exchange(m_again, false))
        refresh();
}

void UsageStore::setScanning(bool on)
{
    if (on == m_scanning)
        return;
    m_scanning = on;
    emit scanningChanged();
}
