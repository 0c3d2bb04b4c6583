// Work split into pieces that run side by side on threads that are free.
#pragma once

#include "kit/export.h"

#include <functional>

QUELLIX_EXPORT_BEGIN

namespace SpareThreads {

/// Runs work(0) … work(count - 1) and returns when all have run. The calling
/// thread takes pieces itself; threads of the global pool that are idle right
/// now join in, and none is queued: the caller never waits for work that
/// stands in the pool's queue behind it. So it is safe on a pool thread, also
/// when the pool has a single thread (one processor) or every thread is busy
/// (then the caller does all). Any thread; pieces must not depend on each
/// other's order.
void each(int count, const std::function<void(int)>& work);

} // namespace SpareThreads

QUELLIX_EXPORT_END
