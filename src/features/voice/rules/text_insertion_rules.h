#pragma once

#include "kit/export.h"

#include <QString>

QUELLIX_EXPORT_BEGIN

/// How typed text reaches another application. Pure; any thread.
namespace TextInsertionRules {

/// The focused window, by its WM_CLASS class or instance, is a terminal
/// emulator: those paste with Ctrl+Shift+V, since Ctrl+V is a control key
/// for the program running in them.
bool isTerminal(const QString& wmClass, const QString& wmInstance);

} // namespace TextInsertionRules

QUELLIX_EXPORT_END
