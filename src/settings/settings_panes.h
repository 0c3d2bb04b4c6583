#pragma once

#include "kit/export.h"

#include "kit/settings_page.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class Prefs;
class QWidget;

/// What the panes of the settings window need of the program around them:
/// the other windows, the settings window at another page and the login
/// item. The program's implementation sits with its window registry and
/// coordinator (src/app); it must outlive every settings window and pane it
/// is handed to. Main thread only.
class SettingsShell {
public:
    virtual ~SettingsShell() = default;

    /// Whether the login item is registered now.
    virtual bool launchAtLogin() const = 0;
    /// Registers or removes the login item; nothing on success, else the
    /// German message to show.
    virtual std::optional<QString> setLaunchAtLogin(bool on) = 0;

    /// Switches the settings window to the page (when one is given) and
    /// brings it forward.
    virtual void openSettings(std::optional<SettingsPage> page) = 0;
    /// Each of these opens its window or brings it forward.
    virtual void openWelcome() = 0;
    virtual void openClipboardHistory() = 0;
    virtual void openScratchpad() = 0;
};

/// What a settings pane is built from. Panes reach feature singletons
/// themselves; the settings model and the program around the window come
/// from here so tests can hand in their own.
struct PaneContext {
    Prefs& prefs;
    SettingsShell& shell;
};

/// Builds the pane of one page; the page view takes ownership of the widget.
using PaneFactory = std::function<QWidget*(PaneContext&)>;

/// The pane of every page; a page left out would show its module switch
/// alone. Main thread only.
const QHash<SettingsPage, PaneFactory>& paneFactories();

QUELLIX_EXPORT_END
