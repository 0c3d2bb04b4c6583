#pragma once

#include "kit/export.h"

#include <QtGlobal>

#include <memory>

QUELLIX_EXPORT_BEGIN

/// A hold on one process of this user on this machine, taken when it is
/// listed, so that a later kill reaches that process and never another that
/// got its number since (a pidfd). Main thread only.
class ProcessHandle final {
public:
    /// Nothing when the process is gone, belongs to another user or the
    /// system cannot hold processes this way.
    static std::unique_ptr<ProcessHandle> open(qint64 pid);
    ~ProcessHandle();
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;

    qint64 pid() const { return m_pid; }
    /// SIGKILL to the held process; false when it has already ended.
    bool kill();

private:
    ProcessHandle(qint64 pid, int fd) : m_pid(pid), m_fd(fd) {}
    qint64 m_pid;
    int m_fd;
};

QUELLIX_EXPORT_END
