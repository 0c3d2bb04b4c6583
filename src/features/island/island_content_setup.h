#pragma once

#include "kit/export.h"

#include "features/island/island_feeds.h"

QUELLIX_EXPORT_BEGIN

class IslandRoot;
class QWidget;

/// Builds the island's root view on the program's singletons: the agent
/// store, the island model, the settings, the controller's wing predicates
/// and its close, with the feeds and actions the caller hands in (the
/// product's wiring passes those of the features that run). The caller hands
/// the view to IslandController::setContent(). Main thread only.
namespace IslandContentSetup {

IslandRoot* makeRoot(IslandFeeds feeds = {}, QWidget* parent = nullptr);

} // namespace IslandContentSetup

QUELLIX_EXPORT_END
