#pragma once

class IslandRoot;
class QWidget;

/// Builds the island's root view on the program's singletons: the agent
/// store, the island model, the settings, the controller's wing predicates
/// and its close. The caller hands it to IslandController::setContent() and
/// fills the feeds of the features that run. Main thread only.
namespace IslandContentSetup {

IslandRoot* makeRoot(QWidget* parent = nullptr);

} // namespace IslandContentSetup
