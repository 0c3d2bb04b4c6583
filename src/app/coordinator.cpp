#include "app/coordinator.h"

#include "app/login_item.h"
#include "core/paths.h"
#include "core/prefs.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcCoordinator, "ch.tarnwick.quellix.coordinator")

namespace {

// The tiles whose services the island starts, in the order they are switched.
const QList<TileKind> kTileServices{TileKind::nowPlaying, TileKind::weather, TileKind::recentApps, TileKind::usage,
                                    TileKind::reminders};

} // namespace

Coordinator& Coordinator::shared()
{
    static Coordinator* coordinator = new Coordinator(Prefs::shared());
    return *coordinator;
}

std::unique_ptr<Coordinator> Coordinator::makeForTesting(Prefs& prefs)
{
    return std::unique_ptr<Coordinator>(new Coordinator(prefs));
}

Coordinator::Coordinator(Prefs& prefs) : m_prefs(prefs) {}

Coordinator::~Coordinator() = default;

void Coordinator::setServices(ModuleServices services) { m_services = std::move(services); }

void Coordinator::start()
{
    if (m_started)
        return;
    m_started = true;
    Paths::ensureDataDirectory();
    // Callbacks exist before any service starts, so one that reports at once
    // already reaches them.
    callIfSet(m_services.wireCallbacks);
    callIfSet(m_services.wireHotKeys);
    apply();
    observe();
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                rearm();
        });
    }
    callIfSet(m_services.applyTheme);
    callIfSet(m_services.finishUpdate);
    if (m_prefs.onboarded()) {
        if (m_prefs.appAutoUpdate() && m_services.checkForUpdate) {
            QTimer::singleShot(updateCheckDelayMs, this, [this] { callIfSet(m_services.checkForUpdate); });
        }
    } else {
        callIfSet(m_services.showWelcome);
    }
}

void Coordinator::observe()
{
    if (m_watching)
        return;
    m_watching = true;
    // The ten watched settings; every other one (the theme among them) never
    // leads to an apply().
    connect(&m_prefs, &Prefs::onboardedChanged, this, &Coordinator::changed);
    connect(&m_prefs, &Prefs::autoCleanLinksChanged, this, &Coordinator::changed);
    connect(&m_prefs, &Prefs::inputRulesChanged, this, &Coordinator::changed);
    connect(&m_prefs, &Prefs::modulesChanged, this, &Coordinator::changed);
    connect(&m_prefs, &Prefs::tilesOnChanged, this, &Coordinator::changed);
    connect(&m_prefs, &Prefs::keySoundsChanged, this, &Coordinator::changed);
    connect(&m_prefs, &Prefs::showKeysChanged, this, &Coordinator::changed);
    connect(&m_prefs, &Prefs::dialLeftEdgeChanged, this, &Coordinator::changed);
    for (const auto& connectWatch : m_extraWatches)
        connectWatch();
}

void Coordinator::changed()
{
    // A burst of changes within one turn of the event loop leads to one apply.
    if (m_applyPending)
        return;
    m_applyPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_applyPending = false;
            apply();
        },
        Qt::QueuedConnection);
}

void Coordinator::apply()
{
    if (!m_prefs.onboarded())
        return;
    for (Module module : Module::allCases()) {
        const bool enabled = m_prefs.modules().contains(module);
        const bool isRunning = m_running.contains(module);
        if (enabled && !isRunning) {
            startModule(module);
            m_running.insert(module);
        } else if (!enabled && isRunning) {
            stopModule(module);
            m_running.remove(module);
        }
    }
    const ModuleSet& modules = m_prefs.modules();
    if (modules.contains(Module::island))
        updateTileServices();
    callIfSet(m_services.updateInputTools);
    callIfSet(m_services.updateLinkCleaner);
    syncClipboard();
    syncCalendar();
    if (modules.contains(Module::keys))
        callIfSet(m_services.updateKeyMonitor);
    if (modules.contains(Module::dial))
        callIfSet(m_services.relayoutDial);
    callIfSet(m_services.refreshHotKeys);
    Q_EMIT applied();
}

void Coordinator::startModule(Module module)
{
    qCDebug(lcCoordinator) << "start" << module.rawValue();
    callIfSet(m_services.modules.value(module).start);
    if (module == Module::island)
        updateTileServices();
}

void Coordinator::stopModule(Module module)
{
    qCDebug(lcCoordinator) << "stop" << module.rawValue();
    callIfSet(m_services.modules.value(module).stop);
    if (module == Module::island) {
        // Without the island no tile service is needed, whatever the tiles.
        for (TileKind tile : kTileServices)
            callIfSet(m_services.tiles.value(tile).stop);
    }
}

void Coordinator::updateTileServices()
{
    const TileSet& tiles = m_prefs.tilesOn();
    for (TileKind tile : kTileServices) {
        const ServiceCalls calls = m_services.tiles.value(tile);
        callIfSet(tiles.contains(tile) ? calls.start : calls.stop);
    }
}

void Coordinator::syncClipboard()
{
    const ModuleSet& modules = m_prefs.modules();
    const bool needed = modules.contains(Module::clipboard)
        || (modules.contains(Module::island) && m_prefs.tilesOn().contains(TileKind::clipboard));
    if (needed) {
        callIfSet(m_services.clipboard.start);
    } else {
        callIfSet(m_services.clipboard.stop);
        callIfSet(m_services.closeClipboardWindow);
    }
}

void Coordinator::syncCalendar()
{
    const ModuleSet& modules = m_prefs.modules();
    const bool needed = modules.contains(Module::today)
        || (modules.contains(Module::island) && m_prefs.tilesOn().contains(TileKind::nextEvent));
    callIfSet(needed ? m_services.calendar.start : m_services.calendar.stop);
}

void Coordinator::rearm()
{
    if (!m_prefs.onboarded())
        return;
    const ModuleSet& modules = m_prefs.modules();
    if (modules.contains(Module::snippets))
        callIfSet(m_services.rearmSnippets);
    if (modules.contains(Module::voice))
        callIfSet(m_services.rearmVoice);
    if (modules.contains(Module::keys))
        callIfSet(m_services.updateKeyMonitor);
    callIfSet(m_services.configureWindowTools);
    callIfSet(m_services.updateInputTools);
}

void Coordinator::stopAll()
{
    const ModuleSet running = m_running;
    for (Module module : running)
        stopModule(module);
    m_running.clear();
    callIfSet(m_services.calendar.stop);
    callIfSet(m_services.clipboard.stop);
    callIfSet(m_services.stopInputTools);
    callIfSet(m_services.stopLinkCleaner);
    callIfSet(m_services.releaseKeepAwake);
    callIfSet(m_services.saveToday);
}

std::optional<QString> Coordinator::setLaunchAtLogin(bool on) { return LoginItem::set(on); }

bool Coordinator::launchAtLogin() { return LoginItem::enabled(); }
