#pragma once

#include "kit/export.h"

QUELLIX_EXPORT_BEGIN

/// `quellix --action <name>`: hands one action (the names of the shortcut
/// table, "toggleIsland", "clipboard" …) to the running copy over its
/// activation channel and ends. Desktops whose own shortcut settings run
/// commands bind their keys to it. Qt Core only, no window system.
namespace ActionCLI {

/// Actions without a shortcut of their own: the screen recorder's toggle.
inline constexpr const char toggleRecording[] = "toggleRecording";

/// 0 when the running copy took it, and without a name (the list of names on
/// standard output); 2 with that list on standard error for an unknown name; 1 when no copy runs, the running one did not take it in
/// time or answered that it does nothing (each said in its own sentence).
int run(const char* name);

} // namespace ActionCLI

QUELLIX_EXPORT_END
