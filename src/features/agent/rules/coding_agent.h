#pragma once

#include "kit/export.h"

QUELLIX_EXPORT_BEGIN

/// What this program relies on of the coding agent (Claude Code), an outside
/// program: the names it uses on the hook road. Every name is compared
/// exactly and case-sensitively.
///
/// The agent starts the hook command (this executable with `hookArgument`)
/// for each installed hook event, writes one JSON object to its standard
/// input and reads its standard output; empty output with exit status 0
/// means "no decision", and a permission request is then asked in the
/// agent's own terminal. The keys of the hook input and the decisions the
/// agent honours are in rules/hook_protocol.h.
namespace CodingAgent {

/// The command-line argument that selects the hook client.
inline constexpr const char* hookArgument = "--hook";

/// Event names that change the flow of a hook call. Every other event name
/// travels the same way and only updates the session.
inline constexpr const char* permissionRequest = "PermissionRequest";
inline constexpr const char* preToolUse = "PreToolUse";
inline constexpr const char* postToolUse = "PostToolUse";
inline constexpr const char* userPromptSubmit = "UserPromptSubmit";
inline constexpr const char* stop = "Stop";
inline constexpr const char* notification = "Notification";

/// The tool through which the agent asks the user a question; its call
/// arrives as "PreToolUse" and waits for the answers.
inline constexpr const char* askUserQuestion = "AskUserQuestion";

} // namespace CodingAgent

QUELLIX_EXPORT_END
