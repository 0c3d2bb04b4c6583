#pragma once

/// While a meeting is written down, what the computer plays is recorded as
/// the other participants; the program's own sounds (cries, spoken answers,
/// alerts, key clicks) stay silent then. Any thread.
namespace SoundGate {

void setQuiet(bool quiet);
bool quiet();

} // namespace SoundGate
