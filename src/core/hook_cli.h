#pragma once

/// The coding agent's hook command ("quellix --hook"): reads one hook event
/// from standard input, hands it to the running application and prints the
/// agent's hook output. Runs before any application object exists and never
/// loads a GUI library. Always returns 0.
namespace HookCLI {
int run();
} // namespace HookCLI
