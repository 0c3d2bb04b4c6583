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

/// Fills the coordinator's service table and its two wiring steps; call once
/// before Coordinator::start().
void install(Coordinator& coordinator);

/// The module, tile and shared-service calls of the real singletons.
ModuleServices services();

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
