#include "core/spare_threads.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

/// Kept alive by every helper: one that starts after the caller has
/// returned finds no piece left and touches nothing of the caller's.
struct Pieces {
    Pieces(size_t n, const std::function<void(size_t)>& w) : count(n), work(w) {}
    const size_t count;
    const std::function<void(size_t)>& work;
    std::atomic<size_t> next{0};
    std::atomic<size_t> finished{0};
    std::mutex lock;
    std::condition_variable allDone;

    void drain()
    {
        size_t did = 0;
        for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count; ++did)
            work(i);
        if (did > 0 && finished.fetch_add(did, std::memory_order_acq_rel) + did == count) {
            const std::lock_guard<std::mutex> hold(lock);
            allDone.notify_all();
        }
    }
};

} // namespace

namespace SpareThreads {

void each(size_t count, const std::function<void(size_t)>& work, QThreadPool* pool)
{
    if (count == 0)
        return;
    if (!pool)
        pool = QThreadPool::globalInstance();
    const auto pieces = std::make_shared<Pieces>(count, work);
    // tryStart takes a thread only when one is free at once, never a place
    // in the queue.
    const size_t helpers = std::min(count, size_t(std::max(1, pool->maxThreadCount()))) - 1;
    for (size_t i = 0; i < helpers; ++i) {
        if (!pool->tryStart([pieces] { pieces->drain(); }))
            break;
    }
    pieces->drain();
    // What is left is in the hands of helpers that are running.
    std::unique_lock<std::mutex> hold(pieces->lock);
    pieces->allDone.wait(hold, [&] { return pieces->finished.load(std::memory_order_acquire) == count; });
}

} // namespace SpareThreads
