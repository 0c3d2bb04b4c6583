#include "core/memory_return.h"

#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <latch>
#include <malloc.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

std::atomic<int> trimCount{0};
std::atomic<bool> trimming{false};
int generation = 0; // of jobEnded(); main thread

/// Blocks from this size on are mapped on their own; a heap's free end past
/// the second goes back to the system, past the third while a heavy job runs.
/// A mapped block costs a page fault for every page each time it is made: a
/// full-HD picture (8 MB) made and dropped again and again, as a recording or
/// a preview does, took many times as long mapped as from the heap. So
/// blocks below 32 MB come from the heaps, and a heap keeps such a picture
/// free at its end. Keeping 32 MB there left a recording's writer 24 MB for
/// good that the trim after the job did not reach. A decoded 4K picture
/// (31.6 MiB) lies just below the limit and comes from a heap too; mapping it
/// would cost a 4K recording's every frame its faults, so a picture job gives
/// its memory back itself at its end (PictureJob).
constexpr int mmapThreshold = 32 << 20;
constexpr int trimThreshold = 16 << 20;
constexpr int trimThresholdInJob = 512 << 10;

/// Above a heavy job's limit, below the size mapped on its own.
constexpr size_t blockInArena = 1 << 20;

std::mutex jobsLock;
int jobs = 0; // heavy jobs running
bool limitsSet = false; // by setUp(); otherwise glibc's own limits stay

/// How long the pool must be idle, and how long to wait for it at most.
constexpr int settleMs = 1500;
constexpr int giveUpAfter = 40; // tries, about a minute

/// malloc_trim() gives back what is free inside every arena but leaves the
/// free end of each thread arena's heap, which only a free in that arena
/// gives back, and only past the limit in force then. Arenas whose threads
/// have ended (a job's decoder threads) see no free again. A thread that
/// starts takes such an arena; each of these threads frees a block in its
/// own with the lower limit of a heavy job, which gives the end back.
void trimArenaEnds()
{
    const MemoryReturn::HeavyJob low;
    const int count = 2 * int(std::max(1u, std::thread::hardware_concurrency()));
    // All hold their arenas at once, so that each takes another one.
    std::latch holding(count);
    std::vector<std::thread> threads;
    threads.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&holding] {
            void* block = std::malloc(blockInArena);
            holding.arrive_and_wait();
            std::free(block);
        });
    }
    for (std::thread& t : threads)
        t.join();
}

void trimOffMain()
{
    if (trimming.exchange(true))
        return;
    // Walking every arena takes a while after a large job; not on the GUI
    // thread.
    std::thread([] {
        MemoryReturn::trimNow();
        trimming = false;
    }).detach();
}

void trimWhenIdle(int job, int tries)
{
    QTimer::singleShot(settleMs, [job, tries] {
        // A later job's end starts the wait afresh.
        if (job != generation)
            return;
        // A job's worker may still be freeing what it built after its result
        // was handed over; another job may be running. Trimming under them
        // would only be undone.
        if (QThreadPool::globalInstance()->activeThreadCount() > 0 && tries < giveUpAfter) {
            trimWhenIdle(job, tries + 1);
            return;
        }
        trimOffMain();
    });
}

} // namespace

void MemoryReturn::setUp()
{
    // Setting any of the limits stops glibc from growing both: the mapping
    // limit is set to the highest glibc would grow it to.
    const std::lock_guard<std::mutex> hold(jobsLock);
    ::mallopt(M_MMAP_THRESHOLD, mmapThreshold);
    ::mallopt(M_TRIM_THRESHOLD, jobs > 0 ? trimThresholdInJob : trimThreshold);
    limitsSet = true;
}

MemoryReturn::HeavyJob::HeavyJob()
{
    const std::lock_guard<std::mutex> hold(jobsLock);
    if (jobs++ == 0 && limitsSet)
        ::mallopt(M_TRIM_THRESHOLD, trimThresholdInJob);
}

MemoryReturn::HeavyJob::~HeavyJob()
{
    const std::lock_guard<std::mutex> hold(jobsLock);
    if (--jobs == 0 && limitsSet)
        ::mallopt(M_TRIM_THRESHOLD, trimThreshold);
}

MemoryReturn::PictureJob::~PictureJob()
{
    {
        const std::lock_guard<std::mutex> hold(jobsLock);
        if (!limitsSet)
            return;
    }
    // The free pages inside every arena: the picture's, below what the job
    // kept. Only this thread's arena has much of them; the others are walked
    // in passing.
    ::malloc_trim(0);
    // The free end of this thread's own arena, which malloc_trim() leaves:
    // a block freed at the end under a heavy job's limit gives it back.
    const HeavyJob low;
    void* block = std::malloc(blockInArena);
    if (!block)
        return;
    // Keeps the compiler from pairing the two calls away.
    static_cast<volatile char*>(block)[0] = 0;
    std::free(block);
}

void MemoryReturn::jobEnded()
{
    trimWhenIdle(++generation, 0);
}

void MemoryReturn::trimNow()
{
    ::malloc_trim(0);
    trimArenaEnds();
    ++trimCount;
}

int MemoryReturn::trims() { return trimCount.load(); }
