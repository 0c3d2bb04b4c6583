#pragma once

#include "kit/export.h"

QUELLIX_EXPORT_BEGIN

/// Gives the memory of heavy work back to the system once it has ended. A GIF
/// export, a text recognition, a conversion or a recording frees hundreds of
/// megabytes on its worker threads; glibc keeps what each thread freed in
/// that thread's allocator arena, so without help the program stays at its
/// peak for good.
namespace MemoryReturn {

/// The allocator's limits for this program, once at start: blocks of 32 MB
/// and more (photos, 4K frames) are mapped on their own and go back to the
/// system when freed; smaller ones (full-HD pictures, frames, pages) come
/// from the heaps, so that making and dropping them again and again does
/// not fault in every page each time. A heap keeps up to 16 MB free at its
/// end, so that the usage scan's readers and a loop of full-HD pictures do
/// not give back and fault in their working memory again and again. glibc
/// would start lower and grow both limits with the largest block freed, up
/// to 32 and 64 MB, but setting the trim limit (as a heavy job does) stops
/// that growth where it stands.
void setUp();

/// Held on a heavy job's thread for as long as the job runs (a GIF export,
/// a conversion, a text recognition): meanwhile a thread arena gives back
/// the free end of its heap past half a megabyte as the job frees it.
/// malloc_trim() leaves the ends of thread arenas alone, and after a GIF
/// export each of the dozen decoder threads' arenas kept one of several
/// megabytes for good. Any thread; jobs may overlap. Without setUp() it
/// leaves the allocator alone.
class HeavyJob {
public:
    HeavyJob();
    ~HeavyJob();
    HeavyJob(const HeavyJob&) = delete;
    HeavyJob& operator=(const HeavyJob&) = delete;
};

/// Held on the thread that decodes a picture and works on it (a copied
/// picture's thumbnail and PNG form, a screenshot's card), declared before
/// the picture so that it ends after it: at its end the memory the picture
/// took goes back to the system, whatever its size. A full-HD or a 4K picture
/// (8 and 31.6 MiB) comes from the thread's heap, below the size mapped on
/// its own; whatever the job keeps (a thumbnail) lies after it there, so the
/// heap cannot shrink past it and the picture's pages stayed resident for as
/// long as the program ran. Any thread; a few milliseconds after a 4K
/// picture. Without setUp() it leaves the allocator alone.
class PictureJob {
public:
    PictureJob() = default;
    ~PictureJob();
    PictureJob(const PictureJob&) = delete;
    PictureJob& operator=(const PictureJob&) = delete;
};

/// A heavy job has ended. Once the shared worker pool has been idle for a
/// moment, the free memory of every arena goes back to the system, on a
/// thread of its own (main thread use; several calls close together give one
/// trim).
void jobEnded();

/// The trim itself, at once, on the calling thread: the free memory inside
/// every arena, then the free ends of the arenas no thread holds (a few
/// short threads, one per arena); how many times it has run, for the bench.
void trimNow();
int trims();

} // namespace MemoryReturn

QUELLIX_EXPORT_END
