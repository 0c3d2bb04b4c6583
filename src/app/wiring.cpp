#include "app/wiring.h"

#include "app/app_actions.h"
#include "app/coordinator.h"
#include "app/intent_service.h"
#include "app/menu_bar_content.h"
#include "app/tray_icon.h"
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
#include "features/island/island_content_setup.h"
#include "features/island/island_controller.h"
#include "features/island/mascot/brisko_wake.h"
#include "features/island/island_model.h"
#include "features/island/mascot/brisko_sounds.h"
#include "features/island/mascot/brisko_voice.h"
#include "features/island/mascot/mascot_wake.h"
#include "features/island/mascot/mascot_setup.h"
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
#include "features/today/focus_mode.h"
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

#include <QDir>
#include <QMenu>
#include <QTimer>

namespace {

using Kind = Windows::Kind;

// ---- The island and the coding-agent monitor --------------------------------

bool moduleOn(Module m) { return Prefs::shared().modules().contains(m); }

/// Every action of the island's controls that this build has. What is not
/// here (conversion, capture and the clipboard history come with their
/// features) is left empty, and its control is not shown.
IslandFeeds islandFeeds()
{
    IslandFeeds f;
    f.openSettings = [](std::optional<SettingsPage> page) { AppActions::openSettings(page); };
    // The agent window comes with its own feature; until then the link leads
    // to the agent's page of the settings.
    f.openAgentPanel = [] {
        if (Windows::hasContent(Kind::agent))
            Windows::show(Kind::agent);
        else
            AppActions::openSettings(SettingsPage::agent);
    };
    if (Windows::hasContent(Kind::clipboard))
        f.openClipboardWindow = [] { Windows::show(Kind::clipboard); };
    f.toggleShelfPalette = [] { ShelfPalette::shared().toggle(); };
    f.shelfAdd = [](const QList<QUrl>& urls) { Shelf::shared().add(urls); };
    f.shelfFiles = [] { return Shelf::shared().files(); };
    f.capture = [](const QString& raw) {
        if (const std::optional<CaptureMode> mode = CaptureModes::fromRaw(raw))
            QTimer::singleShot(0, &ScreenCapture::shared(), [m = *mode] { ScreenCapture::shared().capture(m); });
    };
    f.isRecording = [] { return ScreenRecorder::shared().isRecording(); };
    f.toggleRecording = [] { ScreenRecorder::shared().toggle(); };
    f.watchRecording = [](QObject* context, std::function<void()> changed) {
        QObject::connect(&ScreenRecorder::shared(), &ScreenRecorder::isRecordingChanged, context, [changed] { changed(); });
    };
    f.screenshotWaiting = [] { return !ScreenshotShelf::shared().latest().isEmpty(); };
    f.screenshotCard = [] { return new ScreenshotCard(ScreenshotShelf::shared()); };
    // The card asks the model server again whenever it is built: the
    // network module opens only once someone looks at the assistant.
    f.assistantVisible = [] { return Assistant::shared().visible(); };
    f.assistantCard = [] {
        Assistant::shared().model().refresh();
        SpokenQuestion::shared().refresh();
        return new AssistantCard(Assistant::shared(), &SpokenQuestion::shared());
    };
    f.pageView = [](const QString& page) -> QWidget* {
        if (page != QLatin1String("assistant"))
            return nullptr;
        Assistant::shared().model().refresh();
        SpokenQuestion::shared().refresh();
        return new AssistantCard(Assistant::shared(), &SpokenQuestion::shared());
    };
    f.hangingFigure = MascotSetup::hangingFigure([](SettingsPage page) { AppActions::openSettings(page); });
    f.peekingFigure = MascotSetup::peekingFigure();
    f.mascotSay = [](const QString& line) { MascotSetup::say(line); };
    f.dueReminder = []() -> std::optional<IslandFeeds::Reminder> {
        const TodayStore& store = TodayStore::shared();
        if (!moduleOn(Module::today) || store.due().isEmpty())
            return std::nullopt;
        const TaskItem task = store.due().constFirst();
        return IslandFeeds::Reminder{task.id.toString(QUuid::WithoutBraces), task.title,
                                     [task] { TodayStore::shared().snooze(task, 10); },
                                     [task] { TodayStore::shared().toggle(task); }};
    };
    return f;
}

/// Right-clicking the island offers the tray's menu, which is the only way
/// to it on desktops without a tray. The panel is made anew at every start
/// of the island; each one is connected once.
void connectIslandMenu(QWidget& panel)
{
    if (panel.property("quellixMenu").toBool())
        return;
    panel.setProperty("quellixMenu", true);
    panel.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&panel, &QWidget::customContextMenuRequested, &panel, [&panel](const QPoint& at) {
        if (QMenu* menu = TrayIcon::sharedMenu())
            menu->popup(panel.mapToGlobal(at));
    });
}

/// Files dropped for conversion go to the converter; its panel shows in the
/// island while files wait.
void connectZeru(IslandRoot& root)
{
    ZeruModel& zeru = ZeruModel::shared();
    root.feeds().zeruLoad = [](const QList<QUrl>& urls) { ZeruModel::shared().load(urls); };
    root.feeds().zeruHasFiles = [] { return !ZeruModel::shared().files().isEmpty(); };
    root.feeds().zeruPanel = [] { return new ZeruPanel(ZeruModel::shared()); };
    QObject::connect(&zeru, &ZeruModel::filesChanged, &root, &IslandRoot::refresh);
    // The panel changes its content on these itself; the island measures it
    // afterwards, on the next turn of the event loop.
    for (auto signal : {&ZeruModel::busyChanged, &ZeruModel::resultsChanged, &ZeruModel::errorChanged,
                        &ZeruModel::showToolsChanged})
        QObject::connect(&zeru, signal, &root, &IslandRoot::refresh, Qt::QueuedConnection);
}

/// A waiting request opens the island on the page it shows, sticky and with
/// the keyboard; it is let go once nothing waits and the island is idle.
/// "Hey Brisko" opens the island and hands the microphone to a spoken
/// question; a question from the card's microphone pauses the listener.
/// The mascot's cry and "Ja?" join through BriskoWake::reaction.
void connectWakePhrase()
{
    BriskoWake& wake = BriskoWake::shared();
    wake.reaction.openIsland = [] {
        IslandController::shared().open(std::nullopt, true, false);
        Toasts::show(Toast(QStringLiteral("ear"), QStringLiteral("Brisko hört zu (Beta)"), false), 4);
    };
    wake.reaction.beginQuestion = [] { return moduleOn(Module::assistant) && SpokenQuestion::shared().begin(); };
    wake.reaction.playTap = [] { BriskoSounds::shared().play(BriskoCry::tap); };
    wake.reaction.sayYes = [] { BriskoVoice::shared().say(QStringLiteral("Ja?")); };
    // The mascot's ear badge and its pane's wake section follow the listener.
    MascotWake& ears = MascotWake::shared();
    ears.running = [] { return BriskoWake::shared().running(); };
    ears.message = [] { return BriskoWake::shared().message(); };
    ears.update = [] { BriskoWake::shared().update(); };
    ears.watch = [](QObject* context, std::function<void()> changed) {
        QObject::connect(&BriskoWake::shared(), &BriskoWake::runningChanged, context, changed);
        QObject::connect(&BriskoWake::shared(), &BriskoWake::messageChanged, context, changed);
    };
    ears.announce = [] { Toasts::show(Toast(QStringLiteral("ear"), BriskoWake::listeningText(), false), 4); };
}

void connectIslandCallbacks()
{
    connectWakePhrase();
    auto& agent = AgentStore::shared();
    agent.onAttention = [] { IslandController::shared().open(std::nullopt, true, true); };
    agent.onPendingEmpty = [] { IslandController::shared().releaseStickyIfIdle(); };
    agent.onSpeak = [](const QString& text) { MascotSetup::say(text); };
    agent.onTurnDone = [](const QString& project) { MascotSetup::say(BriskoLines::agentDone(project)); };
    ZeruModel::shared().services().say = [](const QString& line) { MascotSetup::say(line); };

    IslandHooks& hooks = IslandController::shared().hooks();
    hooks.agentPending = [] { return moduleOn(Module::agent) && !AgentStore::shared().pending().isEmpty(); };
    hooks.zeruFilesWaiting = [] { return !ZeruModel::shared().files().isEmpty(); };
    hooks.zeruBusy = [] { return ZeruModel::shared().busy(); };
    hooks.downloadsActive = [] {
        const auto& items = Downloads::shared().items();
        return std::any_of(items.cbegin(), items.cend(), [](const DownloadItem* item) { return item->active(); });
    };
    // Opening the island brings an old weather reading up to date.
    QObject::connect(&IslandModel::shared(), &IslandModel::isOpenChanged, &WeatherService::shared(), [] {
        if (IslandModel::shared().isOpen())
            WeatherService::shared().refreshIfStale();
    });
    hooks.takesFileDrops = [] { return bool(ShelfPalette::shared().shelf.add) || moduleOn(Module::agent)
                                     || moduleOn(Module::zeru); };
    hooks.headlineStatus = [] {
        if (!moduleOn(Module::agent))
            return QString();
        const auto headline = AgentStore::shared().headline();
        return headline ? AgentSession::rawValue(headline->status) : QString();
    };

    MenuBarContent::hooks().agent = [] {
        MenuBarContent::AgentSummary summary;
        const auto& store = AgentStore::shared();
        summary.hooksInstalled = store.hooksInstalled();
        summary.hooksOutdated = store.hooksOutdated();
        const auto sessions = store.sortedSessions();
        summary.sessions = static_cast<int>(sessions.size());
        for (const auto& session : sessions)
            summary.waiting += AgentStatus::needsAnswer(AgentSession::rawValue(session.status));
        return summary;
    };
    // The menu opens the island to look at, not to type into.
    MenuBarContent::hooks().openIsland = [](bool downloadsPage) {
        IslandController::shared().open(
            downloadsPage ? std::optional<IslandModel::Page>(IslandModel::Page::downloads) : std::nullopt, false, false);
    };
    MenuBarContent::hooks().toggleShelfPalette = [] { ShelfPalette::shared().toggle(); };

    hooks.screenshotShown = [] { return !ScreenshotShelf::shared().latest().isEmpty(); };
    hooks.reminderDue = [] { return moduleOn(Module::today) && !TodayStore::shared().due().isEmpty(); };
    hooks.focusRunning = [] { return moduleOn(Module::today) && TodayStore::shared().focusRunning(); };
    hooks.quickTimerRunning = [] { return QuickTimer::shared().running(); };
    hooks.assistantCardVisible = [] { return moduleOn(Module::assistant) && Assistant::shared().visible(); };
    hooks.voiceTakeRunning = [] {
        return SpokenQuestion::shared().listening() || VoiceController::shared().listening().has_value();
    };
    // Closing the island ends a spoken conversation.
    QObject::connect(&IslandModel::shared(), &IslandModel::isOpenChanged, &Assistant::shared(), [] {
        if (!IslandModel::shared().isOpen())
            Assistant::shared().setConversationActive(false);
    });
    hooks.pruneShelf = [] { Shelf::shared().prune(); };
    ShelfPalette& palette = ShelfPalette::shared();
    palette.shelf.files = [] { return Shelf::shared().files(); };
    palette.shelf.add = [](const QList<QUrl>& urls) { Shelf::shared().add(urls); };
    palette.shelf.prune = [] { Shelf::shared().prune(); };
    QObject::connect(&Shelf::shared(), &Shelf::filesChanged, &palette, &ShelfPalette::shelfChanged);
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

void toast(const char* symbol, const char* text, bool warm, double seconds)
{
    Toasts::show(Toast(QString::fromLatin1(symbol), QString::fromUtf8(text), warm), seconds);
}

std::unique_ptr<HotKeyGrabber>& grabber()
{
    static std::unique_ptr<HotKeyGrabber> instance;
    return instance;
}

} // namespace

void Wiring::startIslandModule()
{
    // The root view is built once and kept by the panel.
    static IslandRoot* root = nullptr;
    if (!root) {
        root = Wiring::makeIslandRoot();
        connectZeru(*root);
        IslandController::shared().setContent(root);
    }
    IslandController::shared().start();
    BriskoSounds::shared().prepare();
    SystemStats::shared().startSlow();
    // Live values only while someone can see them.
    static const QMetaObject::Connection live = QObject::connect(
        &IslandModel::shared(), &IslandModel::isOpenChanged,
        &SystemStats::shared(), [] {
            SystemStats& stats = SystemStats::shared();
            stats.setLive(stats.slowRunning() && IslandModel::shared().isOpen());
            if (MirrorCamera* camera = MirrorCamera::sharedIfMade();
                camera && !IslandModel::shared().isOpen())
                camera->stopIfUnused();
        });
    Q_UNUSED(live)
    if (QWidget* panel = root->window(); panel != root)
        connectIslandMenu(*panel);
    BriskoWake::shared().update();
}

void Wiring::stopIslandModule()
{
    BriskoWake::shared().stop();
    ShelfPalette::shared().hide();
    if (MirrorCamera* camera = MirrorCamera::sharedIfMade())
        camera->stop();
    SystemStats::shared().setLive(false);
    SystemStats::shared().stopSlow();
    IslandController::shared().stop();
    BriskoSounds::shared().stop();
}

void Wiring::startAgentModule() { AgentStore::shared().start(); }

void Wiring::stopAgentModule() { AgentStore::shared().stop(); }

IslandRoot* Wiring::makeIslandRoot()
{
    IslandRoot* root = IslandContentSetup::makeRoot(islandFeeds());
    // A reminder that becomes due takes the content column.
    QObject::connect(&TodayStore::shared(), &TodayStore::dueChanged, root, &IslandRoot::refresh);
    // So does a screenshot put on the shelf, until it is dismissed.
    QObject::connect(&ScreenshotShelf::shared(), &ScreenshotShelf::latestChanged, root, &IslandRoot::refresh);
    // So does the assistant's card while it is requested; its answers grow
    // it, and the island measures it again afterwards.
    QObject::connect(&Assistant::shared(), &Assistant::visibleChanged, root, &IslandRoot::refresh);
    QObject::connect(&Assistant::shared(), &Assistant::turnsChanged, root, &IslandRoot::refresh, Qt::QueuedConnection);
    return root;
}

QWidget* Wiring::makeWelcome()
{
    WelcomeView::Actions actions;
    actions.openIsland = [] {
        if (MenuBarContent::hooks().openIsland)
            MenuBarContent::hooks().openIsland(false);
    };
    actions.loginStatus = [] { return Coordinator::launchAtLogin(); };
    actions.setLogin = [](bool on) { return Coordinator::setLaunchAtLogin(on); };
    actions.islandShortcut = [] {
        const auto shortcut = HotKeys::shared().shortcut(HotKeyAction::toggleIsland);
        return (shortcut ? *shortcut : HotKeyActions::defaultShortcut(HotKeyAction::toggleIsland)).display();
    };
    return new WelcomeView(Prefs::shared(), std::move(actions));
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
    TodayStore& today = TodayStore::shared();
    // Task changes reach Notion from the first one on (the service itself is
    // made when a change needs it).
    NotionTaskMirror::shared();
    today.onFocusStarted = [] { FocusMode::shared().began(); };
    today.onFocusEnded = [] { FocusMode::shared().ended(); };
    today.onFocusDone = [] {
        toast("checkmark.circle", "Fokus geschafft", false, 6);
        MascotSetup::say(QStringLiteral("Fokus ist geschafft."));
    };
    // The island's reminder card reads the due list itself.
    today.onReminder = [](const TaskItem&) { IslandController::shared().open(std::nullopt, true, false); };
    // Desktop shortcuts reach the intents over the session bus.
    IntentService::shared().start();
    QuickTimer::shared().onDone = [] {
        toast("timer", "Timer abgelaufen", true, 8);
        MascotSetup::say(QStringLiteral("Der Timer ist abgelaufen."));
    };
    SystemStats::shared().onNewAlert = [](HealthAlerts::Alert alert) {
        if (const auto t = healthAlertToast(RawEnum::rawValue(alert)))
            Toasts::show(*t, 6);
    };
    connectIslandCallbacks();
    QObject::connect(&IslandModel::shared(), &IslandModel::isOpenChanged, &UsageStore::shared(), [] {
        if (IslandModel::shared().isOpen())
            UsageStore::shared().refreshIfStale();
    });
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
    WindowToolPreferences& windowTools = WindowToolPreferences::shared();
    coordinator.watch(&windowTools, &WindowToolPreferences::greenButtonMaximizesChanged);
    coordinator.watch(&windowTools, &WindowToolPreferences::modifierDragEnabledChanged);
}
