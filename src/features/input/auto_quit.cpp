#include "features/input/auto_quit.h"

#include "core/prefs.h"
#include "core/repeating_timer.h"
#include "features/input/monotonic_clock.h"
#include "platform/app_quitter.h"
#include "platform/desktop_entries.h"
#include "platform/running_apps.h"
#include "platform/window_system.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcAutoQuit, "ch.tarnwick.quellix.autoquit", QtInfoMsg)

namespace {

bool processRuns(qint64 pid)
{
    return QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

bool countsAsWindow(const ClientWindow& w)
{
    using T = ClientWindow::Type;
    return w.pid > 0 && w.type != T::dock && w.type != T::desktop && w.type != T::notification;
}

} // namespace

AutoQuit& AutoQuit::shared()
{
    static AppQuitter* quitter = AppQuitter::create().release();
    static auto* instance = new AutoQuit({Prefs::shared(), WindowSystem::shared(), DesktopEntries::shared(),
                                          RunningApps::shared(), *quitter, monotonicSeconds, processRuns,
                                          QCoreApplication::applicationPid()});
    return *instance;
}

AutoQuit::AutoQuit(Services services) : m_s(std::move(services)) {}

AutoQuit::~AutoQuit() = default;

void AutoQuit::start()
{
    if (!m_timer)
        m_timer = RepeatingTimer::every(2.0, this, [this] { poll(); });
}

void AutoQuit::stop()
{
    delete m_timer;
    m_timer = nullptr;
    m_tracker.clear();
    m_appOf.clear();
}

void AutoQuit::poll()
{
    if (!m_s.windows.available())
        return;
    QSet<QString> listed;
    for (const QString& id : m_s.prefs.autoQuitApps())
        listed.insert(RunningApps::normalized(id));

    QHash<qint64, int> windows;
    const auto clients = m_s.windows.clients();
    for (const ClientWindow& w : clients) {
        if (!countsAsWindow(w))
            continue;
        const QString app = RunningApps::normalized(m_s.entries.appId(w.wmClass, w.wmInstance));
        if (listed.contains(app)) {
            ++windows[w.pid];
            m_appOf.insert(w.pid, app);
        }
    }
    // Applications the desktop started in a unit of their own are known
    // without a window (they stay new until one shows).
    for (const RunningApp& app : m_s.running.apps()) {
        if (!listed.contains(app.desktopId))
            continue;
        for (qint64 pid : app.pids)
            m_appOf.insert(pid, app.desktopId);
    }

    QList<AutoQuitTracker::Watched> watched;
    for (auto it = m_appOf.begin(); it != m_appOf.end();) {
        if (it.key() == m_s.ownPid || !listed.contains(it.value()) || !m_s.alive(it.key())) {
            it = m_appOf.erase(it);
            continue;
        }
        watched.append({it.key(), windows.value(it.key(), 0)});
        ++it;
    }
    // Who is seen with a window for the first time, told only when asked for.
    const bool telling = lcAutoQuit().isDebugEnabled();
    QSet<qint64> seenBefore;
    for (const auto& w : std::as_const(watched))
        if (telling && m_tracker.hasSeenWindow(w.pid))
            seenBefore.insert(w.pid);
    const QList<qint64> toQuit = m_tracker.pass(watched, m_s.clock());
    for (const auto& w : std::as_const(watched))
        if (telling && !seenBefore.contains(w.pid) && m_tracker.hasSeenWindow(w.pid))
            qCDebug(lcAutoQuit) << "seen with a window:" << m_appOf.value(w.pid) << w.pid;
    for (qint64 pid : toQuit) {
        const QString app = m_appOf.value(pid);
        if (m_s.quitter.askToQuit(app))
            continue;
        QString name = app;
        if (const auto entry = m_s.entries.byId(app))
            name = entry->name;
        const QString text = QStringLiteral("«%1» lässt sich nicht zum Beenden auffordern und bleibt offen.").arg(name);
        if (text != m_message) {
            m_message = text;
            Q_EMIT messageChanged();
        }
    }
}
