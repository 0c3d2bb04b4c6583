#pragma once

#include "kit/export.h"
#include "kit/module.h"

#include <QObject>
#include <QString>


QUELLIX_EXPORT_BEGIN

class AgentStore;
class QMenu;
class Prefs;

/// The tray menu, rebuilt each time it opens so that it always shows the
/// current modules, update and agent state: the quick actions of the enabled
/// modules (once set up), then setup, modules, settings, About and quit.
/// Main thread only.
class MenuBarContent final : public QObject {
    Q_OBJECT
public:
    /// What the menu shows of the coding-agent monitor.
    struct AgentSummary {
        bool hooksInstalled = false;
        bool hooksOutdated = false;
        /// Sessions that have not ended.
        int sessions = 0;
        /// Of those, the ones asking for permission or for an answer.
        int waiting = 0;
    };
    /// What the agent store tells of its sessions now.
    static AgentSummary agentSummary(const AgentStore& store);

    explicit MenuBarContent(QObject* parent = nullptr);
    explicit MenuBarContent(Prefs& prefs, QObject* parent = nullptr);

    /// Fills the menu afresh (it is cleared first).
    void build(QMenu* menu);

    /// The one-line status of the coding-agent monitor.
    static QString agentLine(const AgentSummary& agent);

private:
    /// The quick actions of the enabled modules, in menu order.
    void buildTools(QMenu* menu);
    static void buildAgentSection(QMenu* menu);
    static void buildDevSection(QMenu* menu);
    /// The island, today, window layouts and the app grid.
    static void buildDesktopEntries(QMenu* menu, const ModuleSet& modules);
    static void buildLinaraMenu(QMenu* menu);
    /// Screenshots and the screen recording, as far as they are built in.
    static void buildCaptureEntries(QMenu* menu);
    static void buildKeepAwakeEntry(QMenu* menu);
    /// What works on what was copied: downloads, the clipboard, links.
    void buildClipboardEntries(QMenu* menu, const ModuleSet& modules);
    static void buildDownloadsMenu(QMenu* menu, bool withIsland);
    /// Window switcher, quick tools and the tools that open a page or window.
    static void buildUtilityEntries(QMenu* menu, const ModuleSet& modules);
    /// A settings entry for each enabled module.
    static void buildToolSettingsMenu(QMenu* menu, const ModuleSet& modules);

    Prefs& m_prefs;
};

QUELLIX_EXPORT_END
