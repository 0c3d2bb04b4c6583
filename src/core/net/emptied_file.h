#pragma once

#include "kit/export.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QUELLIX_EXPORT_BEGIN

namespace EmptiedFile {

/// Opens a file for writing from its start (created 0600 when missing) and
/// empties it, but truncates only a file that holds something: on ext4 a
/// truncation marks the file to be written out when it is closed, and the
/// close of a large download then waits for the disk (about a second for a
/// gigabyte), though the callers mostly hand over an empty file they have
/// just reserved. The descriptor, or -1 with errno set.
inline int open(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    struct stat held {};
    if (fd >= 0 && ::fstat(fd, &held) == 0 && held.st_size > 0 && ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

/// The same into a QFile, which owns the descriptor then.
inline bool open(QFile& file, QIODevice::OpenMode extra = {})
{
    const int fd = open(file.fileName());
    if (fd < 0)
        return false;
    if (file.open(fd, QIODevice::WriteOnly | extra, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}

} // namespace EmptiedFile

QUELLIX_EXPORT_END
