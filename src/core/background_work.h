#pragma once

#include "kit/export.h"

#include <functional>

QUELLIX_EXPORT_BEGIN

/// What still runs on worker threads when the program ends.
namespace BackgroundWork {

/// At quit, once the event loop has ended: ends the outside programs that
/// Run waits for and gives the worker threads (the global pool and Run's
/// waiters) `patienceMs` in all to finish what they do, a save among it.
/// False when work still runs then: the caller ends the process without
/// waiting for it, as the application object would wait without end.
/// Main thread.
bool settle(int patienceMs);

/// The program's last steps, once the event loop has ended: writes every
/// open settings store, lets go of the single-instance lock (a copy started
/// meanwhile runs), then settle()s. Returns `status` when the workers are
/// done; otherwise ends the process at once with it, as the application
/// object would wait without end, the settings already on the disk.
/// `afterWork`, when given, runs once the workers were waited for, whether
/// they finished or not. Main thread.
int endProgram(int status, int patienceMs, const std::function<void()>& afterWork = {});

} // namespace BackgroundWork

QUELLIX_EXPORT_END
