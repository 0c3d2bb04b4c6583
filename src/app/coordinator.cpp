#include "app/coordinator.h"

#include "app/login_item.h"
#include "app/wiring.h"
#include "core/paths.h"
#include "core/prefs.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcCoordinator, "ch.tarnwick.quellix.coordinator")

Coordinator& Coordinator::shared()
{
    static Coordinator* coordinator = new Coordinator(Prefs::shared(), Wiring::services());
    return *coordinator;
}

std::unique_ptr<Coordinator> Coordinator::makeForTesting(Prefs& prefs, ModuleServices& services)
{
    return std::unique_ptr<Coordinator>(new Coordinator(prefs, services));
}

Coordinator::Coordinator(Prefs& prefs, ModuleServices& services) : m_prefs(prefs), m_services(services) {}

Coordinator::~Coordinator() = default;

void Coordinator::start()
{
    if (m_started)
        return;
    m_started = true;
    Paths::ensureDataDirectory();
    // Callbacks exist before any service starts, so one that reports at once
    // already reaches them.
    m_services.wireCallbacks();
    m_services.wireHotKeys();
    apply();
    observe();
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                rearm();
        });
    }
    m_services.applyTheme();
    m_services.finishUpdate();
    if (m_prefs.onboarded()) {
        if (m_prefs.appAutoUpdate())
            QTimer::singleShot(updateCheckDelayMs, this, [this] { m_services.checkForUpdate(); });
    } else {
        m_services.showWelcome();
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
    m_services.updateInputTools();
    m_services.updateLinkCleaner();
    syncClipboard();
    syncCalendar();
    if (modules.contains(Module::keys))
        m_services.updateKeyMonitor();
    if (modules.contains(Module::dial))
        m_services.relayoutDial();
    m_services.refreshHotKeys();
    Q_EMIT applied();
}

void Coordinator::startModule(Module module)
{
    qCDebug(lcCoordinator) << "start" << module.rawValue();
    m_services.startModule(module);
    if (module == Module::island)
        updateTileServices();
}

void Coordinator::stopModule(Module module)
{
    qCDebug(lcCoordinator) << "stop" << module.rawValue();
    m_services.stopModule(module);
    if (module == Module::island) {
        // Without the island no tile service is needed, whatever the tiles.
        for (TileKind tile : TileKind::allCases())
            m_services.stopTileService(tile);
    }
}

void Coordinator::updateTileServices()
{
    const TileSet& tiles = m_prefs.tilesOn();
    for (TileKind tile : TileKind::allCases()) {
        if (tiles.contains(tile))
            m_services.startTileService(tile);
        else
            m_services.stopTileService(tile);
    }
}

void Coordinator::syncClipboard()
{
    const ModuleSet& modules = m_prefs.modules();
    const bool needed = modules.contains(Module::clipboard)
        || (modules.contains(Module::island) && m_prefs.tilesOn().contains(TileKind::clipboard));
    if (needed) {
        m_services.startClipboard();
    } else {
        m_services.stopClipboard();
        m_services.closeClipboardWindow();
    }
}

void Coordinator::syncCalendar()
{
    const ModuleSet& modules = m_prefs.modules();
    // The island's countdown wing before a meeting reads the next event too.
    const bool needed = modules.contains(Module::today)
        || (modules.contains(Module::island)
            && (m_prefs.tilesOn().contains(TileKind::nextEvent) || m_prefs.showMeetingCountdown()));
    if (needed)
        m_services.startCalendar();
    else
        m_services.stopCalendar();
}

void Coordinator::rearm()
{
    if (!m_prefs.onboarded())
        return;
    const ModuleSet& modules = m_prefs.modules();
    if (modules.contains(Module::snippets))
        m_services.rearmSnippets();
    if (modules.contains(Module::voice))
        m_services.rearmVoice();
    if (modules.contains(Module::keys))
        m_services.updateKeyMonitor();
    m_services.configureWindowTools();
    m_services.updateInputTools();
}

void Coordinator::stopAll()
{
    const ModuleSet running = m_running;
    for (Module module : running)
        stopModule(module);
    m_running.clear();
    m_services.stopCalendar();
    m_services.stopClipboard();
    m_services.stopInputTools();
    m_services.stopLinkCleaner();
    m_services.releaseKeepAwake();
    m_services.saveToday();
}

std::optional<QString> Coordinator::setLaunchAtLogin(bool on) { return LoginItem::set(on); }

bool Coordinator::launchAtLogin() { return LoginItem::enabled(); }
