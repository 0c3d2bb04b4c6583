#pragma once

#include "kit/export.h"

#include "kit/settings_page.h"

#include <QHash>

#include <functional>

QUELLIX_EXPORT_BEGIN

class Prefs;
class QWidget;

/// What a settings pane is built from. Panes reach feature singletons
/// themselves; the settings model comes from here so tests can hand in their
/// own.
struct PaneContext {
    Prefs& prefs;
};

/// Builds the pane of one page; the page view takes ownership of the widget.
using PaneFactory = std::function<QWidget*(PaneContext&)>;

/// The pane of every page; a page left out would show its module switch
/// alone. Main thread only.
const QHash<SettingsPage, PaneFactory>& paneFactories();

QUELLIX_EXPORT_END
