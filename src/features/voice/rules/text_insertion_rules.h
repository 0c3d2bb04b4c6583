#pragma once

#include "kit/export.h"

#include <QString>

QUELLIX_EXPORT_BEGIN

/// How typed text reaches another application. Pure; any thread.
namespace TextInsertionRules {

/// The focused window, by its WM_CLASS class or instance, is a terminal
/// emulator: Ctrl+V is a control key for the program running in one, and
/// its paste key is its own (Shift+Insert is the one most share).
bool isTerminal(const QString& wmClass, const QString& wmInstance);

} // namespace TextInsertionRules

QUELLIX_EXPORT_END
