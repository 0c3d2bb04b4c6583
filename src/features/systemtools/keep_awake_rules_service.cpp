#include "features/systemtools/keep_awake_rules_service.h"

#include "core/repeating_timer.h"
#include "features/systemtools/extended_system_monitor.h"
#include "features/systemtools/rules/system_tool_rules.h"
#include "features/systemtools/system_tool_preferences.h"
#include "platform/idle_inhibitor.h"
#include "platform/running_apps.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

KeepAwakeRulesService& KeepAwakeRulesService::shared()
{
    static IdleInhibitor* inhibitor = IdleInhibitor::create(inhibitorName()).release();
    static auto* service = new KeepAwakeRulesService(Sources{
        SystemToolPreferences::shared(),
        *inhibitor,
        RunningApps::shared(),
        [] { return ExtendedSystemMonitor::onExternalPower(); },
        [] { return externalDisplayConnected(); },
        [] { return QDateTime::currentDateTimeUtc(); },
    });
    return *service;
}

QString KeepAwakeRulesService::inhibitorName() { return QStringLiteral("Quellix Wachhalteregeln"); }

bool KeepAwakeRulesService::externalDisplayConnected()
{
    if (!qGuiApp)
        return false;
    // Built-in panels hang on these connectors; every other screen is external.
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QString name = screen->name();
        if (!name.startsWith(QStringLiteral("eDP")) && !name.startsWith(QStringLiteral("LVDS"))
            && !name.startsWith(QStringLiteral("DSI")))
            return true;
    }
    return false;
}

KeepAwakeRulesService::KeepAwakeRulesService(Sources sources, QObject* parent) : QObject(parent), m_sources(std::move(sources))
{
    connect(&m_sources.inhibitor, &IdleInhibitor::heldChanged, this, [this](bool held) {
        if (held)
            setError(std::nullopt);
        setActive(held);
    });
    connect(&m_sources.inhibitor, &IdleInhibitor::failed, this, [this](const QString& why) {
        // A timer the desktop refused is no timer: nothing runs to an end
        // time, and there is nothing to stop.
        setManualUntil(std::nullopt);
        setError(QStringLiteral("Wachhalten konnte nicht aktiviert werden (%1).").arg(why));
    });
    connect(&m_sources.prefs, &SystemToolPreferences::saved, this, [this] {
        if (m_running)
            refresh();
    });
}

KeepAwakeRulesService::~KeepAwakeRulesService() = default;

void KeepAwakeRulesService::start()
{
    if (m_running)
        return;
    m_running = true;
    Q_EMIT runningChanged();
    m_timer = RepeatingTimer::every(intervalSeconds, this, [this] { refresh(); });
    refresh();
}

void KeepAwakeRulesService::stop()
{
    if (m_running) {
        m_running = false;
        Q_EMIT runningChanged();
    }
    delete m_timer;
    setManualUntil(std::nullopt);
    m_sources.inhibitor.release();
    setActive(m_sources.inhibitor.held());
    setReason(QStringLiteral("Ausgeschaltet"));
}

void KeepAwakeRulesService::setManualUntil(const std::optional<QDateTime>& until)
{
    if (m_manualUntil == until)
        return;
    m_manualUntil = until;
    Q_EMIT manualUntilChanged();
}

void KeepAwakeRulesService::refresh()
{
    if (!m_running)
        return;
    const QDateTime now = m_sources.now();
    if (m_manualUntil && *m_manualUntil <= now)
        setManualUntil(std::nullopt);
    const SystemToolPreferences& p = m_sources.prefs;
    const bool onPower = m_sources.onPower();
    const bool external = m_sources.externalDisplay();
    // The process list is read only when an application rule exists.
    const QSet<QString> selected = p.awakeApps();
    QSet<QString> running;
    if (!selected.isEmpty()) {
        for (const QString& id : m_sources.apps.desktopIds())
            running.insert(id);
    }
    QSet<QString> wantedApps;
    for (const QString& id : selected)
        wantedApps.insert(RunningApps::normalized(id));
    if (!AwakeRule::wanted(m_manualUntil, now, onPower, p.awakeOnPower(), external, p.awakeOnDisplay(), running, wantedApps)) {
        m_sources.inhibitor.release();
        setActive(m_sources.inhibitor.held());
        setReason(QStringLiteral("Keine aktive Regel"));
        return;
    }
    if (m_manualUntil)
        setReason(QStringLiteral("Timer läuft"));
    else if (onPower && p.awakeOnPower())
        setReason(QStringLiteral("Am Netzteil"));
    else if (external && p.awakeOnDisplay())
        setReason(QStringLiteral("Externer Bildschirm"));
    else
        setReason(QStringLiteral("Ausgewählte App läuft"));
    // A held inhibitor of the other kind is replaced by the inhibitor itself.
    m_sources.inhibitor.hold(p.preventDisplaySleep() ? IdleInhibitor::Kind::display : IdleInhibitor::Kind::system);
    setActive(m_sources.inhibitor.held());
}

void KeepAwakeRulesService::setReason(const QString& reason)
{
    if (m_reason == reason)
        return;
    m_reason = reason;
    Q_EMIT reasonChanged();
}

void KeepAwakeRulesService::setError(const std::optional<QString>& error)
{
    if (m_error == error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

void KeepAwakeRulesService::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
}
