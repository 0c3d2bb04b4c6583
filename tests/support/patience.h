#pragma once

// How long a test waits for what a program or a server does in its own time.

/// The longest a test waits for something that happens in its own time (a
/// window mapped, a file written, a bus name owned, a reply, a picture
/// changed): on a loaded machine, and under the sanitizers, seconds become
/// tens of seconds. A ceiling only: a passing wait ends with its event.
inline constexpr int patience = 30'000;
