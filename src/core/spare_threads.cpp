#include "core/spare_threads.h"

#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

/// Kept alive by every helper: one that starts after the caller has gone
/// finds no piece left and touches nothing of the caller's.
struct Pieces {
    Pieces(int n, const std::function<void(int)>& w) : count(n), work(w) {}
    const int count;
    const std::function<void(int)>& work;
    std::atomic<int> next{0};
    int done = 0;
    std::mutex lock;
    std::condition_variable allDone;

    void drain()
    {
        for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            work(i);
            const std::lock_guard<std::mutex> hold(lock);
            if (++done == count)
                allDone.notify_all();
        }
    }
};

} // namespace

namespace SpareThreads {

void each(int count, const std::function<void(int)>& work)
{
    if (count <= 0)
        return;
    const auto pieces = std::make_shared<Pieces>(count, work);
    QThreadPool* pool = QThreadPool::globalInstance();
    // tryStart takes a thread only when one is free at once, never a place in
    // the queue.
    for (int helper = 1; helper < count; ++helper) {
        if (!pool->tryStart([pieces] { pieces->drain(); }))
            break;
    }
    pieces->drain();
    // What is left is being worked on, by helpers that are running.
    std::unique_lock<std::mutex> hold(pieces->lock);
    pieces->allDone.wait(hold, [&] { return pieces->done == count; });
}

} // namespace SpareThreads
