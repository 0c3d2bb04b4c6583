#include "platform/process_handle.h"

#include <csignal>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

std::unique_ptr<ProcessHandle> ProcessHandle::open(qint64 pid)
{
    if (pid <= 0)
        return nullptr;
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    if (fd < 0)
        return nullptr;
    // Checked after the hold is taken, so the owner read is that process's.
    struct stat info {};
    const std::string proc = "/proc/" + std::to_string(pid);
    if (::stat(proc.c_str(), &info) != 0 || info.st_uid != ::getuid()) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<ProcessHandle>(new ProcessHandle(pid, fd));
}

ProcessHandle::~ProcessHandle() { ::close(m_fd); }

bool ProcessHandle::kill()
{
    return ::syscall(SYS_pidfd_send_signal, m_fd, SIGKILL, nullptr, 0) == 0;
}
