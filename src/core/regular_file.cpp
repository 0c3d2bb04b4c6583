#include "core/regular_file.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

Status open(const QString& path, QFile& file, qint64 maxBytes, Links links, struct stat* opened, int* error)
{
    auto failed = [error](int code) {
        if (error)
            *error = code;
        return Status::failed;
    };
    if (error)
        *error = 0;
    const QByteArray native = QFile::encodeName(path);
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (links == Links::refuse)
        flags |= O_NOFOLLOW;
    int fd = -1;
    do {
        fd = ::open(native.constData(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        switch (errno) {
        case ENOENT:
        case ENOTDIR: return Status::missing;
        case ELOOP: return links == Links::refuse ? Status::notRegular : failed(ELOOP);
        case ENXIO: // a socket, or a device with nothing behind it
        case EISDIR: return Status::notRegular;
        default: return failed(errno);
        }
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int saved = errno;
        ::close(fd);
        return failed(saved);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return Status::notRegular;
    }
    if (info.st_size > maxBytes) {
        ::close(fd);
        return Status::tooLarge;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failed(EIO);
    }
    if (opened)
        *opened = info;
    return Status::file;
}

Contents read(const QString& path, qint64 maxBytes, Links links)
{
    Contents contents;
    QFile file;
    contents.status = open(path, file, maxBytes, links, nullptr, &contents.error);
    if (!contents.ok())
        return contents;
    // Read in pieces up to one byte past the limit: that byte tells a file
    // that grew while it was read, and a growing file is never read whole.
    // The room left is counted before the extra byte is added: a limit of
    // "no limit" (the largest number) would overflow past it.
    contents.bytes.reserve(qsizetype(file.size()));
    while (contents.bytes.size() <= maxBytes) {
        const qint64 room = maxBytes - contents.bytes.size();
        const QByteArray piece = file.read(qMin<qint64>(room, (1 << 20) - 1) + 1);
        if (piece.isEmpty())
            break;
        contents.bytes.append(piece);
    }
    if (file.error() != QFileDevice::NoError) {
        contents.status = Status::failed;
        contents.error = EIO;
        contents.bytes.clear();
    } else if (contents.bytes.size() > maxBytes) {
        contents.status = Status::tooLarge;
        contents.bytes.clear();
    }
    return contents;
}

} // namespace RegularFile
