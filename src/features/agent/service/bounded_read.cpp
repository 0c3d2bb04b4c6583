#include "features/agent/service/bounded_read.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BoundedRead {

namespace {

Result read(const QString& path, qint64 limit, bool wholeOnly)
{
    Result r;
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        r.status = errno == ENOENT || errno == ENOTDIR ? Status::missing : Status::unreadable;
        return r;
    }
    r.status = Status::unreadable;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || (wholeOnly && info.st_size > limit)) {
        ::close(fd);
        return r;
    }
    r.size = info.st_size;
    const qint64 start = r.size > limit ? r.size - limit : 0;
    const qint64 want = std::min<qint64>(r.size - start, limit);
    QByteArray bytes(want, Qt::Uninitialized);
    qint64 done = 0;
    bool failed = false;
    while (done < want) {
        const ssize_t n = ::pread(fd, bytes.data() + done, size_t(want - done), off_t(start + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0)
            break; // the file shrank meanwhile
        done += n;
    }
    ::close(fd);
    if (failed)
        return r;
    bytes.truncate(done);
    r.bytes = bytes;
    r.status = Status::ok;
    return r;
}

} // namespace

Result whole(const QString& path, qint64 limit)
{
    return read(path, limit, true);
}

Result tail(const QString& path, qint64 limit)
{
    return read(path, limit, false);
}

} // namespace BoundedRead
