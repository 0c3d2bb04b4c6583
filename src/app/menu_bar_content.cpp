#include "app/menu_bar_content.h"

#include "app/app_actions.h"
#include "app/windows.h"
#include "core/prefs.h"
#include "features/agent/agent_store.h"
#include "features/appgrid/app_grid_controller.h"
#include "features/appupdate/app_updater.h"
#include "features/capture/screen_capture.h"
#include "features/capture/screen_recorder.h"
#include "features/devbar/dev_status.h"
#include "features/downloads/downloads.h"
#include "features/island/island_controller.h"
#include "features/island/island_model.h"
#include "features/island/shelf_palette.h"
#include "features/linara/window_manager.h"
#include "features/systemtools/quick_tools_controller.h"
#include "features/systemtools/system_controls.h"
#include "features/today/today_store.h"
#include "features/utilities/link_actions.h"
#include "features/utilities/link_settings.h"
#include "features/utilities/text_recognition.h"
#include "features/windowtools/window_tools.h"
#include "kit/plain_text.h"
#include "platform/desktop_open.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

using Kind = Windows::Kind;

namespace {

template <typename F>
QAction* item(QMenu* menu, const QString& text, F&& action)
{
    // Entries name outside things too (servers, layouts): "&" is no mnemonic.
    QAction* a = menu->addAction(PlainText::withoutMnemonics(text));
    QObject::connect(a, &QAction::triggered, menu, std::forward<F>(action));
    return a;
}

void greyed(QMenu* menu, const QString& text, const QIcon& icon = {})
{
    QAction* a = menu->addAction(icon, PlainText::withoutMnemonics(text));
    a->setEnabled(false);
}

void showAbout()
{
    QApplication::setActiveWindow(nullptr);
    QMessageBox::about(nullptr, QStringLiteral("Über Quellix"),
                       QStringLiteral("Quellix ") + QCoreApplication::applicationVersion()
                           + QStringLiteral("\n\nWerkzeuge für den Linux-Desktop, gebaut von Tarnwick."));
}

} // namespace

MenuBarContent::AgentSummary MenuBarContent::agentSummary(const AgentStore& store)
{
    AgentSummary summary;
    summary.hooksInstalled = store.hooksInstalled();
    summary.hooksOutdated = store.hooksOutdated();
    const auto sessions = store.sortedSessions();
    summary.sessions = static_cast<int>(sessions.size());
    for (const auto& session : sessions)
        summary.waiting += AgentStatuses::needsAnswer(session.status);
    return summary;
}

MenuBarContent::MenuBarContent(QObject* parent) : MenuBarContent(Prefs::shared(), parent) {}

MenuBarContent::MenuBarContent(Prefs& prefs, QObject* parent) : QObject(parent), m_prefs(prefs) {}

QString MenuBarContent::agentLine(const AgentSummary& agent)
{
    // Sessions that arrive are a connection, wherever their hooks were set up.
    if (!agent.hooksInstalled && agent.sessions == 0)
        return QStringLiteral("Claude Code: nicht verbunden");
    if (agent.hooksInstalled && agent.hooksOutdated)
        return QStringLiteral("Claude Code: Verbindung veraltet");
    if (agent.sessions == 0)
        return QStringLiteral("Claude Code: keine Sitzung");
    if (agent.waiting > 0)
        return QStringLiteral("Claude Code: %1 wartet auf dich").arg(agent.waiting);
    return QStringLiteral("Claude Code: %1 Sitzung%2").arg(agent.sessions).arg(agent.sessions == 1 ? "" : "en");
}

void MenuBarContent::build(QMenu* menu)
{
    // clear() deletes the entries but not the submenus addMenu() made: they
    // stay children of the menu. The menu is built anew on every opening,
    // so the old ones go too (later: one of them may be the menu that asked).
    const QList<QMenu*> old = menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
    menu->clear();
    for (QMenu* sub : old)
        sub->deleteLater();
    if (m_prefs.onboarded())
        buildTools(menu);
    else
        item(menu, QStringLiteral("Quellix einrichten…"), [] { Windows::show(Kind::welcome); });
    menu->addSeparator();
    const QString version = AppUpdater::shared().availableVersion();
    if (!version.isEmpty())
        item(menu, QStringLiteral("Quellix ") + version + QStringLiteral(" laden…"),
             [] { AppActions::openSettings(SettingsPage::about); });
    item(menu, QStringLiteral("Funktionen verwalten…"), [] { AppActions::openSettings(SettingsPage::features); });
    // No entry shows a key: a tray menu's keys would work only while it is
    // open, where a user reads them as keys of the whole desktop.
    item(menu, QStringLiteral("Einstellungen…"), [] { AppActions::openSettings(); });
    item(menu, QStringLiteral("Über Quellix"), [] { showAbout(); });
    menu->addSeparator();
    item(menu, QStringLiteral("Quellix beenden"),
         [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); });
}

void MenuBarContent::buildTools(QMenu* menu)
{
    const ModuleSet& modules = m_prefs.modules();
    if (modules.contains(Module::agent))
        buildAgentSection(menu);
    if (modules.contains(Module::devBar))
        buildDevSection(menu);
    buildDesktopEntries(menu, modules);
    if (modules.contains(Module::screenshots))
        buildCaptureEntries(menu);
    buildKeepAwakeEntry(menu);
    buildClipboardEntries(menu, modules);
    buildUtilityEntries(menu, modules);
    buildToolSettingsMenu(menu, modules);
}

void MenuBarContent::buildAgentSection(QMenu* menu)
{
    greyed(menu, agentLine(agentSummary(AgentStore::shared())));
    item(menu, QStringLiteral("Claude-Code-Panel…"), [] { Windows::show(Kind::agent); });
    menu->addSeparator();
}

void MenuBarContent::buildDevSection(QMenu* menu)
{
    DevStatus& dev = DevStatus::shared();
    if (const auto project = dev.project()) {
        QString line = *project;
        if (const auto branch = dev.branch())
            line += QStringLiteral(" · ") + *branch;
        greyed(menu, line, QIcon::fromTheme(QStringLiteral("vcs-branch")));
    }
    const QList<DevStatus::Server> servers = dev.servers();
    if (servers.isEmpty()) {
        greyed(menu, QStringLiteral("Keine Server laufen"));
    } else {
        QMenu* sub = menu->addMenu(QStringLiteral("Server (%1)").arg(servers.size()));
        for (const DevStatus::Server& server : servers) {
            item(sub, QStringLiteral("localhost:%1 · %2").arg(server.port).arg(server.command),
                 [server] { DevStatus::shared().open(server); });
        }
    }
    menu->addSeparator();
}

void MenuBarContent::buildDesktopEntries(QMenu* menu, const ModuleSet& modules)
{
    if (modules.contains(Module::island))
        // The menu opens the island to look at, not to type into.
        item(menu, QStringLiteral("Insel öffnen"), [] { IslandController::shared().open(std::nullopt, false, false); });
    if (modules.contains(Module::today)) {
        item(menu, QStringLiteral("Heute…"), [] { Windows::show(Kind::today); });
        if (TodayStore::shared().focusRunning())
            item(menu, QStringLiteral("Fokus pausieren"), [] { TodayStore::shared().pauseFocus(); });
        else
            item(menu, QStringLiteral("Fokus starten"), [] { TodayStore::shared().startFocus(); });
    }
    if (modules.contains(Module::linara))
        buildLinaraMenu(menu);
    if (modules.contains(Module::appGrid))
        item(menu, QStringLiteral("App-Raster"), [] { AppGridController::shared().open(); });
}

void MenuBarContent::buildLinaraMenu(QMenu* menu)
{
    QMenu* sub = menu->addMenu(QStringLiteral("Linara"));
    item(sub, QStringLiteral("Fenster in eine Reihe"), [] { WindowManager::shared().arrangeRow(); });
    item(sub, QStringLiteral("Fenster im Raster"), [] { WindowManager::shared().arrangeGrid(); });
    item(sub, QStringLiteral("Fenster gestapelt"), [] { WindowManager::shared().arrangeStack(); });
    const QList<WindowLayout> layouts = WindowManager::shared().layouts();
    if (!layouts.isEmpty()) {
        sub->addSeparator();
        for (const WindowLayout& layout : layouts)
            item(sub, QStringLiteral("Anordnung «") + layout.name + QStringLiteral("»"),
                 [layout] { WindowManager::shared().restore(layout); });
    }
}

void MenuBarContent::buildCaptureEntries(QMenu* menu)
{
    if (ScreenCapture::built) {
        QMenu* sub = menu->addMenu(QStringLiteral("Bildschirmfoto"));
        const QStringList titles{QStringLiteral("Ganzer Bildschirm"), QStringLiteral("Fenster"), QStringLiteral("Ausschnitt")};
        const QList<ScreenCapture::Mode> modes = ScreenCapture::allModes();
        for (int i = 0; i < modes.size(); ++i) {
            const ScreenCapture::Mode mode = modes.at(i);
            item(sub, titles.at(i), [mode] {
                QTimer::singleShot(0, &ScreenCapture::shared(), [mode] { ScreenCapture::shared().capture(mode); });
            });
        }
    }
    if (ScreenRecorder::built) {
        item(menu,
             ScreenRecorder::shared().isRecording()            ? QStringLiteral("Bildschirmaufnahme beenden")
             : ScreenRecorder::shared().isWaitingForDesktop() ? QStringLiteral("Bildschirmaufnahme wird vorbereitet – abbrechen")
                                                              : QStringLiteral("Bildschirm aufnehmen"),
             [] { QTimer::singleShot(0, &ScreenRecorder::shared(), [] { ScreenRecorder::shared().toggle(); }); });
    }
}

void MenuBarContent::buildKeepAwakeEntry(QMenu* menu)
{
    QAction* awake = item(menu, QStringLiteral("Computer wach halten"), [](bool checked) {
        SystemControls::shared().setKeepAwake(checked);
    });
    awake->setCheckable(true);
    awake->setChecked(SystemControls::shared().keepAwake());
}

void MenuBarContent::buildClipboardEntries(QMenu* menu, const ModuleSet& modules)
{
    if (modules.contains(Module::downloads))
        buildDownloadsMenu(menu, modules.contains(Module::island));
    if (modules.contains(Module::clipboard)
        || (modules.contains(Module::island) && m_prefs.tilesOn().contains(TileKind::clipboard)))
        item(menu, QStringLiteral("Zwischenablage…"), [] { Windows::show(Kind::clipboard); });
    if (modules.contains(Module::links)) {
        QMenu* sub = menu->addMenu(QStringLiteral("Links bereinigen"));
        item(sub, QStringLiteral("Kopierten Link bereinigen"), [] { LinkActions::shared().cleanClipboard(); });
        item(sub, QStringLiteral("Link prüfen…"),
             [] { AppActions::openSettings(SettingsPage::links, QLatin1String(LinkSettings::linkField)); });
    }
}

void MenuBarContent::buildDownloadsMenu(QMenu* menu, bool withIsland)
{
    QMenu* sub = menu->addMenu(QStringLiteral("Herunterladen"));
    const QList<std::pair<QString, Downloads::Format>> formats{{QStringLiteral("Video"), Downloads::Format::video},
                                                              {QStringLiteral("Audio"), Downloads::Format::audio},
                                                              {QStringLiteral("Bild"), Downloads::Format::image}};
    if (Downloads::built) {
        for (const auto& [word, format] : formats) {
            const Downloads::Format f = format;
            item(sub, word + QStringLiteral(" aus kopiertem Link"), [f] { Downloads::shared().startFromClipboard(f); });
        }
        sub->addSeparator();
    }
    if (withIsland)
        item(sub, QStringLiteral("Seite «Laden» öffnen"),
             [] { IslandController::shared().open(IslandModel::Page::downloads, false, false); });
    item(sub, QStringLiteral("Download-Ordner zeigen"), [] { DesktopOpen::open(QUrl::fromLocalFile(Downloads::folder())); });
}

void MenuBarContent::buildUtilityEntries(QMenu* menu, const ModuleSet& modules)
{
    if (modules.contains(Module::windowTools))
        item(menu, QStringLiteral("Fensterwechsler…"), [] { WindowTools::shared().openSwitcher(); });
    if (modules.contains(Module::quickTools)) {
        QMenu* sub = menu->addMenu(QStringLiteral("Schnellwerkzeuge"));
        using M = QuickToolsController::Mode;
        item(sub, QStringLiteral("Befehlsleiste…"), [] { QuickToolsController::shared().open(M::command); });
        item(sub, QStringLiteral("Palette am Zeiger…"), [] { QuickToolsController::shared().open(M::palette); });
        item(sub, QStringLiteral("Radialmenü…"), [] { QuickToolsController::shared().open(M::radial); });
    }
    if (modules.contains(Module::cleaning))
        item(menu, QStringLiteral("Tastatur reinigen…"), [] { AppActions::openSettings(SettingsPage::cleaning); });
    if (modules.contains(Module::ocr))
        item(menu, QStringLiteral("Text aus Bildschirmbereich…"), [] {
            // The page that shows the result opens first.
            AppActions::openSettings(SettingsPage::ocr);
            TextRecognition::shared().captureArea();
        });
    if (modules.contains(Module::island)) {
        item(menu, QStringLiteral("Ablage am Zeiger…"), [] { ShelfPalette::shared().toggle(); });
        item(menu, QStringLiteral("Kamera-Spiegel…"), [] { Windows::show(Kind::camera); });
    }
    if (modules.contains(Module::scratchpad))
        item(menu, QStringLiteral("Notizblock…"), [] { Windows::show(Kind::scratchpad); });
    if (modules.contains(Module::audioDevices))
        item(menu, QStringLiteral("Audiogeräte…"), [] { AppActions::openSettings(SettingsPage::audioDevices); });
    if (modules.contains(Module::processes))
        item(menu, QStringLiteral("Prozesse und Ports…"), [] { AppActions::openSettings(SettingsPage::processes); });
}

void MenuBarContent::buildToolSettingsMenu(QMenu* menu, const ModuleSet& modules)
{
    QMenu* settings = menu->addMenu(QStringLiteral("Werkzeug-Einstellungen"));
    for (Module module : Module::allCases()) {
        if (!modules.contains(module))
            continue;
        const SettingsPage page = module.settingsPage();
        item(settings, module.title() + QStringLiteral("…"), [page] { AppActions::openSettings(page); });
    }
}
