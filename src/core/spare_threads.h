// Work split into pieces that run side by side on threads that are free.
#pragma once

#include "kit/export.h"

#include <cstddef>
#include <functional>

class QThreadPool;

QUELLIX_EXPORT_BEGIN

namespace SpareThreads {

/// Runs work(0) … work(count - 1) and returns when all have run. The calling
/// thread takes pieces itself; threads of `pool` (the global one unless
/// named) that are idle right now join in, and none is queued: the caller
/// never waits for work that stands in a queue behind it. So it is safe on a
/// thread of that very pool, also when the pool has a single thread (one
/// processor) or every thread is busy: the caller then does all. Any thread;
/// the pieces must not depend on each other's order.
void each(size_t count, const std::function<void(size_t)>& work, QThreadPool* pool = nullptr);

} // namespace SpareThreads

QUELLIX_EXPORT_END
