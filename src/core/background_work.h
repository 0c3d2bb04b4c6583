#pragma once

#include "kit/export.h"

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

} // namespace BackgroundWork

QUELLIX_EXPORT_END
