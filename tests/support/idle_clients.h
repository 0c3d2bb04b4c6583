#pragma once

// Clients that connect to a Unix socket and never say a word, as a flood of
// them comes: each connection the server closes is made again at once.

#include "core/unix_socket.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <poll.h>
#include <sys/resource.h>
#include <vector>

/// Holds up to `count` idle connections to `path` until `stop` is set;
/// `made` counts the connections made, the first ones and those made again.
/// Raises the calling process's soft descriptor limit to fit them.
inline void holdIdleClients(const QString& path, int count, const std::atomic<bool>& stop,
                            std::atomic<int>* made = nullptr)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < rlim_t(count) + 256) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, rlim_t(count) + 256);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    std::vector<pollfd> fds(size_t(count), pollfd{-1, POLLIN, 0});
    while (!stop) {
        for (pollfd& p : fds) {
            if (stop)
                break;
            if (p.fd >= 0)
                continue;
            // Blocks while the server's queue is full, as a client does.
            p.fd = UnixSocket::connect(path, 0.5);
            if (p.fd >= 0 && made)
                ++*made;
        }
        if (::poll(fds.data(), nfds_t(fds.size()), 200) <= 0)
            continue;
        for (pollfd& p : fds) {
            if (p.fd >= 0 && p.revents != 0) {
                UnixSocket::close(p.fd);
                p.fd = -1;
            }
            p.revents = 0;
        }
    }
    for (const pollfd& p : fds)
        UnixSocket::close(p.fd);
}
