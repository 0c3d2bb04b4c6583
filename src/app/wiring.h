#pragma once

#include "kit/export.h"

#include "app/module_services.h"

#include <QString>

QUELLIX_EXPORT_BEGIN

class Coordinator;
class HotKeys;
class IslandRoot;
class QWidget;
struct Toast;

/// The one place that connects the services with each other and with the
/// coordinator: the module table, the service callbacks, the 23 hot-key
/// handlers, the desktop's key grabber and the window contents.
/// Main thread only.
namespace Wiring {

/// Installs the window contents, the key grabber and the watched settings
/// of other objects; call once before Coordinator::start().
void install(Coordinator& coordinator);

/// The module, tile and shared-service calls of the real singletons
/// (ProductModules, app/product_modules.h); the shared coordinator's.
ModuleServices& services();

/// The island's panel with its content, on the screen; what it shows is
/// filled in by the features as they start. The start shows it before
/// anything else is wired; startIslandModule() does it otherwise.
void showIsland();
/// The island's services: its panel and content, the mascot's sounds and
/// ears, the system values it shows.
void startIslandModule();
void stopIslandModule();
/// The coding agent's store and socket server.
void startAgentModule();
void stopAgentModule();

/// Puts one handler per action into the hot keys' table.
void wireHotKeys(HotKeys& keys);
/// Fills the services' callback properties.
void wireCallbacks();

/// The island's root view as the product builds it: with the actions and
/// feeds of the features that are there.
IslandRoot* makeIslandRoot();
/// The first-run window's content as the product builds it.
QWidget* makeWelcome();

/// The toast of one health alert ("diskAlmostFull", "memoryPressure",
/// "batteryLow", "hot"); nothing for other names.
std::optional<Toast> healthAlertToast(const QString& alert);

} // namespace Wiring

QUELLIX_EXPORT_END
