#pragma once

#include "kit/export.h"

QUELLIX_EXPORT_BEGIN

/// The coding agent's hook command ("quellix --hook"): reads one hook event
/// from standard input, hands it to the running application over the agent
/// socket, waits for a decision where one can come and prints the agent's
/// hook output. Runs before any application object exists, never loads a GUI
/// library and never writes to standard error. Always returns 0: whatever
/// fails, the agent sees no output and carries on as if no hook had run.
namespace HookCLI {

/// Name of the socket file in the data folder.
inline constexpr const char* socketName = "agent.sock";
/// How long the client waits for a question, a permission request and
/// everything else (seconds).
inline constexpr double questionTimeout = 110.0;
inline constexpr double permissionTimeout = 55.0;
inline constexpr double otherTimeout = 2.0;

int run();

} // namespace HookCLI

QUELLIX_EXPORT_END
