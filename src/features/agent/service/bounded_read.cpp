#include "features/agent/service/bounded_read.h"

#include "core/regular_file.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace BoundedRead {

namespace {

Result read(const QString& path, qint64 limit, bool wholeOnly)
{
    Result r;
    QFile file;
    struct stat info {};
    const RegularFile::Status opened = RegularFile::open(path, file, wholeOnly ? limit : std::numeric_limits<qint64>::max(),
                                                         RegularFile::Links::follow, &info);
    r.status = opened == RegularFile::Status::missing ? Status::missing : Status::unreadable;
    if (opened != RegularFile::Status::file)
        return r;
    const int fd = file.handle();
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
