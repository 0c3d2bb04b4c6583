#include "app/wiring.h"

#include "app/app_actions.h"
#include "app/island_wiring.h"
#include "app/coordinator.h"
#include "app/intent_service.h"
#include "app/menu_bar_content.h"
#include "app/welcome_window.h"
#include "app/windows.h"
#include "core/hot_keys.h"
#include "core/prefs.h"
#include "core/toasts.h"
#include "features/agent/agent_store.h"
#include "features/appgrid/app_grid_controller.h"
#include "features/assistant/assistant.h"
#include "features/assistant/spoken_question.h"
#include "features/assistant/views/assistant_card.h"
#include "features/capture/screen_capture.h"
#include "features/capture/screen_recorder.h"
#include "features/capture/screenshot_shelf.h"
#include "features/capture/views/image_editor_view.h"
#include "features/capture/views/screenshot_card.h"
#include "features/clipboard/clipboard_history.h"
#include "features/clipboard/clipboard_view.h"
#include "features/clipboard/paste_back.h"
#include "features/downloads/downloads.h"
#include "features/island/island_controller.h"
#include "features/island/mascot/brisko_wake.h"
#include "features/island/island_model.h"
#include "features/island/mascot/brisko_sounds.h"
#include "features/island/mascot/brisko_voice.h"
#include "features/island/rules/brisko_lines.h"
#include "features/island/shelf_palette.h"
#include "features/island/tiles/mirror_camera.h"
#include "features/island/tiles/mirror_tile.h"
#include "features/island/views/island_page_tabs.h"
#include "features/island/views/island_root_view.h"
#include "features/linara/window_manager.h"
#include "features/weather/weather_service.h"
#include "features/systemtools/quick_tools_controller.h"
#include "features/systemtools/system_stats.h"
#include "core/paths.h"
#include "kit/raw_enum.h"
#include "features/meeting/meeting_service.h"
#include "features/notion/notion_task_mirror.h"
#include "features/nowplaying/now_playing.h"
#include "features/systemtools/focus_mode.h"
#include "features/today/quick_timer.h"
#include "features/today/shelf.h"
#include "features/today/today_store.h"
#include "features/today/views/today_window.h"
#include "features/utilities/scratchpad.h"
#include "features/utilities/scratchpad_view.h"
#include "features/agent/views/agent_panel_view.h"
#include "features/usage/service/usage_store.h"
#include "features/voice/voice_controller.h"
#include "features/windowtools/window_tool_preferences.h"
#include "features/windowtools/window_tools.h"
#include "features/zeru/views/zeru_panel.h"
#include "features/zeru/zeru_model.h"
#include "kit/toast.h"
#include "platform/hot_key_grabber.h"

#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace {

using Kind = Windows::Kind;

// ---- The island and the coding-agent monitor --------------------------------


/// Right-clicking the island offers the tray's menu, which is the only way
/// to it on desktops without a tray. The panel has a copy of its own, built
/// by the same content, so it answers from the panel's first moment on the
/// screen, before the tray icon is made and where none is. The panel is made
/// anew at every start of the island; each one is connected once.
void connectIslandMenu(QWidget& panel)
{
    if (panel.property("quellixMenu").toBool())
        return;
    panel.setProperty("quellixMenu", true);
    auto* menu = new QMenu(&panel);
    auto* content = new MenuBarContent(menu);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, content] { content->build(menu); });
    panel.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&panel, &QWidget::customContextMenuRequested, menu,
                     [&panel, menu](const QPoint& at) { menu->popup(panel.mapToGlobal(at)); });
}

void connectIslandHotKeys(HotKeys& keys)
{
    keys.handlers.insert(HotKeyAction::toggleIsland, [] {
        if (IslandModel::shared().isOpen())
            IslandController::shared().close();
        else
            IslandController::shared().open(std::nullopt, false, true);
    });
    keys.handlers.insert(HotKeyAction::shelfPalette, [] { ShelfPalette::shared().toggle(); });
}

// ---------------------------------------------------------------------------

std::unique_ptr<HotKeyGrabber>& grabber()
{
    static std::unique_ptr<HotKeyGrabber> instance;
    return instance;
}

} // namespace

namespace {

/// The root view: built once and kept by the panel; made anew when
/// whoever held it meanwhile deleted it.
QPointer<IslandRoot>& islandRoot()
{
    static QPointer<IslandRoot> root;
    return root;
}

} // namespace

void Wiring::showIsland()
{
    if (!islandRoot()) {
        islandRoot() = Wiring::makeIslandRoot();
        IslandController::shared().setContent(islandRoot());
    }
    IslandController::shared().start();
    if (QWidget* panel = islandRoot()->window(); panel != islandRoot())
        connectIslandMenu(*panel);
}

namespace {

/// The island's services that draw nothing of its first picture.
void startIslandServices()
{
    IslandWiring::followLateParts();
    // The closed wings tell of music whenever the island runs. Following the
    // players costs nothing while nobody plays: they report their changes on
    // the bus, nothing is asked in between.
    NowPlaying::shared().start();
    BriskoSounds::shared().prepare();
    SystemStats& stats = SystemStats::shared();
    stats.startSlow();
    // Opened before this turn, the island shows live values as when opened later.
    if (IslandModel::shared().isOpen())
        stats.setLive(true);
    BriskoWake::shared().update();
}

/// Holds the island's postponed start while it waits; deleting it drops the
/// start with its connections and timers.
QPointer<QObject>& postponedIslandStart()
{
    static QPointer<QObject> pending;
    return pending;
}

void dropPostponedIslandStart() { delete postponedIslandStart().data(); }

/// The island's services start on the event loop's turn after its window
/// is on the screen (IslandModel::onScreen): the player list, the mascot's
/// cries, the system values and the ears no longer hold up the first
/// picture. Should the window never be exposed, they start all the same
/// after a while.
void postponeIslandServices()
{
    constexpr int unexposedMs = 3000;
    dropPostponedIslandStart();
    auto* pending = new QObject(QCoreApplication::instance());
    postponedIslandStart() = pending;
    const auto startSoon = [pending] {
        QTimer::singleShot(0, pending, [pending] {
            // Only the first of the expose and the timer starts them.
            if (postponedIslandStart() != pending)
                return;
            postponedIslandStart() = nullptr;
            pending->deleteLater();
            startIslandServices();
        });
    };
    if (IslandModel::shared().onScreen()) {
        startSoon();
        return;
    }
    QObject::connect(&IslandModel::shared(), &IslandModel::onScreenChanged, pending, [startSoon] {
        if (IslandModel::shared().onScreen())
            startSoon();
    });
    QTimer::singleShot(unexposedMs, pending, startSoon);
}

} // namespace

void Wiring::startIslandModule()
{
    showIsland();
    postponeIslandServices();
}

void Wiring::stopIslandModule()
{
    // A start still waiting for the window is dropped with the module.
    dropPostponedIslandStart();
    BriskoWake::shared().stop();
    ShelfPalette::shared().hide();
    if (MirrorCamera* camera = MirrorCamera::sharedIfMade())
        camera->stop();
    SystemStats::shared().setLive(false);
    SystemStats::shared().stopSlow();
    IslandController::shared().stop();
    NowPlaying::shared().stop();
    BriskoSounds::shared().stop();
}

void Wiring::startAgentModule() { AgentStore::shared().start(); }

void Wiring::stopAgentModule() { AgentStore::shared().stop(); }

IslandRoot* Wiring::makeIslandRoot()
{
    return IslandWiring::makeRoot();
}

QWidget* Wiring::makeWelcome()
{
    WelcomeView::Actions actions;
    actions.openIsland = [] { IslandController::shared().open(std::nullopt, false, false); };
    actions.loginStatus = [] { return Coordinator::launchAtLogin(); };
    actions.setLogin = [](bool on) { return Coordinator::setLaunchAtLogin(on); };
    return new WelcomeView(Prefs::shared(), HotKeys::shared(), std::move(actions));
}

std::optional<Toast> Wiring::healthAlertToast(const QString& alert)
{
    struct Row {
        const char* alert;
        const char* symbol;
        const char* text;
    };
    static const Row rows[] = {
        {"diskAlmostFull", "internaldrive", "Speicherplatz fast voll"},
        {"memoryPressure", "memorychip", "Arbeitsspeicher unter Druck"},
        {"batteryLow", "battery.25percent", "Batterie fast leer"},
        {"hot", "thermometer.high", "Dein Computer ist sehr warm"},
    };
    for (const Row& row : rows) {
        if (alert == QLatin1String(row.alert))
            return Toast(QString::fromLatin1(row.symbol), QString::fromUtf8(row.text), true);
    }
    return std::nullopt;
}

void Wiring::wireCallbacks()
{
    // Task changes reach Notion from the first one on (the service itself is
    // made when a change needs it).
    NotionTaskMirror::shared();
    // Desktop shortcuts reach the intents over the session bus.
    IntentService::shared().start();
}

void Wiring::wireHotKeys(HotKeys& keys)
{
    using A = HotKeyAction;
    // Taken once here; creating it loads the saved layouts.
    WindowManager& row = WindowManager::shared();
    auto& h = keys.handlers;
    h.insert(A::rowArrange, [&row] { row.arrangeRow(); });
    h.insert(A::rowNext, [&row] { row.focusNeighbour(1); });
    h.insert(A::rowPrevious, [&row] { row.focusNeighbour(-1); });
    h.insert(A::rowWidth, [&row] { row.cycleWidth(); });
    h.insert(A::snapLeft, [&row] { row.snapFocused(WindowManager::Snap::left); });
    h.insert(A::snapRight, [&row] { row.snapFocused(WindowManager::Snap::right); });
    h.insert(A::snapLeftTwoThirds, [&row] { row.snapFocused(WindowManager::Snap::leftTwoThirds); });
    h.insert(A::snapRightTwoThirds, [&row] { row.snapFocused(WindowManager::Snap::rightTwoThirds); });
    h.insert(A::snapFull, [&row] { row.snapFocused(WindowManager::Snap::full); });
    h.insert(A::snapCenter, [&row] { row.snapFocused(WindowManager::Snap::center); });
    h.insert(A::grid, [&row] { row.arrangeGrid(); });
    h.insert(A::stack, [&row] { row.arrangeStack(); });
    h.insert(A::otherDisplay, [&row] { row.moveFocusedToOtherDisplay(); });
    h.insert(A::appGrid, [] { AppGridController::shared().toggle(); });
    h.insert(A::clipboard, [] {
        ClipboardHistory::shared().start();
        Windows::show(Kind::clipboard);
    });
    // The capture actions follow the modes' order: screen, window, area.
    const QList<A> captures{A::captureScreen, A::captureWindow, A::captureArea};
    const QList<ScreenCapture::Mode> modes = ScreenCapture::allModes();
    for (int i = 0; i < captures.size(); ++i) {
        const ScreenCapture::Mode mode = modes.at(i);
        // Runs on its own turn so the key press returns at once.
        h.insert(captures.at(i), [mode] { QTimer::singleShot(0, &ScreenCapture::shared(), [mode] { ScreenCapture::shared().capture(mode); }); });
    }
    h.insert(A::windowSwitcher, [] { WindowTools::shared().openSwitcher(); });
    h.insert(A::commandBar, [] { QuickToolsController::shared().open(QuickToolsController::Mode::command); });
    h.insert(A::toolPalette, [] { QuickToolsController::shared().open(QuickToolsController::Mode::palette); });
    connectIslandHotKeys(keys);
}

void Wiring::install(Coordinator& coordinator)
{
    if (!grabber()) {
        grabber() = HotKeyGrabber::create();
        HotKeys::shared().setRegistrar(grabber().get());
    }
    Windows::setContent(Kind::welcome, [] { return makeWelcome(); });
    Windows::setContent(Kind::clipboard, [] {
        // Built before the window takes the keyboard: the active window is
        // still the one the user came from.
        PasteBack::shared().remember();
        ClipboardView::Actions actions;
        actions.close = [] { Windows::close(Kind::clipboard); };
        actions.pasteBack = [] { PasteBack::shared().pasteIntoPrevious(); };
        return new ClipboardView(ClipboardHistory::shared(), Prefs::shared(), std::move(actions));
    });
    Windows::setContent(Kind::today, [] { return TodayWindow::make(); });
    Windows::setContent(Kind::imageEditor, [] { return new ImageEditorView; });
    Windows::setContent(Kind::agent, [] { return new AgentPanelView(AgentStore::shared()); });
    Windows::setContent(Kind::scratchpad, [] { return new ScratchpadView(Scratchpad::shared()); });
    Windows::setContent(Kind::camera, [] { return new CameraPreviewView(MirrorCamera::shared()); });
    Windows::setClosedHook([](Kind kind) {
        if (MirrorCamera* camera = MirrorCamera::sharedIfMade(); camera && kind == Kind::camera)
            camera->stopIfUnused();
    });
    // A meeting that a crash cut short is saved once the program runs.
    QTimer::singleShot(0, [] {
        if (QDir(Paths::dataFile(QStringLiteral("meetings"))).exists())
            MeetingService::shared().recover();
    });
    // The meeting countdown needs the calendar with the island on.
    coordinator.watch(&Prefs::shared(), &Prefs::showMeetingCountdownChanged);
    WindowToolPreferences& windowTools = WindowToolPreferences::shared();
    coordinator.watch(&windowTools, &WindowToolPreferences::greenButtonMaximizesChanged);
    coordinator.watch(&windowTools, &WindowToolPreferences::modifierDragEnabledChanged);
}
