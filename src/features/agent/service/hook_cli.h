#pragma once

#include "kit/export.h"

// Plain C++ and POSIX only: the executable compiles this file without Qt, so
// that the hook calls that wait for nothing never load a library beyond the C
// library.

#include <string>

QUELLIX_EXPORT_BEGIN

/// The coding agent's hook command ("quellix --hook"): reads one hook event
/// from standard input, hands it to the running application over the agent
/// socket, waits for a decision where one can come and prints the agent's
/// hook output. Runs before any application object exists, never loads a GUI
/// library and never writes to standard error. Always returns 0: whatever
/// fails, the agent sees no output and carries on as if no hook had run.
///
/// Events that wait for nothing (nearly all of them) travel on a plain path
/// of their own; events that wait for an answer, and inputs the plain reader
/// leaves alone, take the full path on the core library (hook_answer.h).
namespace HookCLI {

/// Name of the socket file in the data folder.
inline constexpr const char* socketName = "agent.sock";
/// How long the client waits for a question, a permission request and
/// everything else (seconds).
inline constexpr double questionTimeout = 110.0;
inline constexpr double permissionTimeout = 55.0;
inline constexpr double otherTimeout = 2.0;

/// All of standard input.
std::string readInput();

enum class Route {
    /// Sent, dropped or not valid: the call is over.
    done,
    /// The event waits for an answer, or its JSON is for the full reader.
    full,
};

/// The plain path: an event that waits for nothing is sent as its request
/// line, byte for byte as HookRequest::encode gives it, and the call is
/// done; an event without its two required keys, or with a known key of the
/// wrong type, is dropped.
Route forward(const std::string& input);

/// The request line forward() sends for the input (without the line feed),
/// under the given id; empty when forward() would not send one.
std::string requestLine(const std::string& input, const std::string& id);

/// The socket's path as the application's data folder gives it
/// (Paths::dataFile(socketName)), from the environment.
std::string socketPath();

} // namespace HookCLI

QUELLIX_EXPORT_END
