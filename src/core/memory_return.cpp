#include "core/memory_return.h"

#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <malloc.h>
#include <mutex>
#include <thread>

namespace {

std::atomic<int> trimCount{0};
std::atomic<bool> trimming{false};
int generation = 0; // of jobEnded(); main thread

/// Blocks from this size on are mapped on their own; a heap's free end past
/// the second goes back to the system, past the third while a heavy job runs.
constexpr int mmapThreshold = 4 << 20;
constexpr int trimThreshold = 8 << 20;
constexpr int trimThresholdInJob = 512 << 10;

std::mutex jobsLock;
int jobs = 0; // heavy jobs running
bool limitsSet = false; // by setUp(); otherwise glibc's own limits stay

/// How long the pool must be idle, and how long to wait for it at most.
constexpr int settleMs = 1500;
constexpr int giveUpAfter = 40; // tries, about a minute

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
    // Setting either limit stops glibc from growing both.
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

void MemoryReturn::jobEnded()
{
    trimWhenIdle(++generation, 0);
}

void MemoryReturn::trimNow()
{
    ::malloc_trim(0);
    ++trimCount;
}

int MemoryReturn::trims() { return trimCount.load(); }
