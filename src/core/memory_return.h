#pragma once

#include "kit/export.h"

QUELLIX_EXPORT_BEGIN

/// Gives the memory of heavy work back to the system once it has ended. A GIF
/// export, a text recognition, a conversion or a recording frees hundreds of
/// megabytes on its worker threads; glibc keeps what each thread freed in
/// that thread's allocator arena, so without help the program stays at its
/// peak for good.
namespace MemoryReturn {

/// A heavy job has ended. Once the shared worker pool has been idle for a
/// moment, the free memory of every arena goes back to the system, on a
/// thread of its own (main thread use; several calls close together give one
/// trim).
void jobEnded();

/// The trim itself, at once, on the calling thread; how many times it has
/// run, for the bench.
void trimNow();
int trims();

} // namespace MemoryReturn

QUELLIX_EXPORT_END
