#pragma once

// Clients that connect to a Unix socket and then send one byte a second,
// never ending their line, as a flood of slow writers comes: each in a thread
// of its own, each connection the server closes made again at once, each
// connect() blocking while the server's queue is full, as a client's does.

#include "core/unix_socket.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <poll.h>
#include <sys/resource.h>
#include <thread>
#include <vector>

/// Holds `count` slow writers on `path` until `stop` is set; `made` counts
/// the connections made, the first ones and those made again. Raises the
/// calling process's soft descriptor limit to fit them.
inline void holdSlowWriters(const QString& path, int count, const std::atomic<bool>& stop,
                            std::atomic<int>* made = nullptr,
                            std::chrono::milliseconds every = std::chrono::milliseconds(1000))
{
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < rlim_t(count) + 256) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, rlim_t(count) + 256);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    const auto writer = [&] {
        while (!stop) {
            const int fd = UnixSocket::connect(path, 0.5);
            if (fd < 0)
                continue; // the queue stayed full: again, as a client would
            if (made)
                ++*made;
            // One byte now and one a second, until the server closes.
            for (bool open = true; open && !stop;) {
                open = UnixSocket::writeAll(fd, "a", 1);
                pollfd p{fd, POLLIN, 0};
                if (open && ::poll(&p, 1, int(every.count())) > 0)
                    open = false; // closed by the server (it never sends a word)
            }
            UnixSocket::close(fd);
        }
    };
    std::vector<std::thread> writers;
    writers.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        writers.emplace_back(writer);
    for (std::thread& t : writers)
        t.join();
}
