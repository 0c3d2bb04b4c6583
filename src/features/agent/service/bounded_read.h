#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QString>

QUELLIX_EXPORT_BEGIN

/// Reading files whose path comes from outside (the agent's hook input, the
/// agent's settings) without trusting what lies there: the file is opened
/// without blocking and must turn out to be a regular file once open, so a
/// link to a device or a FIFO is refused instead of filling memory or
/// hanging the reader; never more than the given number of bytes is read.
/// Any thread; blocks on the file system only.
namespace BoundedRead {

enum class Status {
    ok,
    /// Nothing at the path.
    missing,
    /// There is something, but it cannot be opened or read, is no regular
    /// file, or is larger than a whole read may be.
    unreadable,
};

struct Result {
    Status status = Status::missing;
    QByteArray bytes;
    /// The file's size when it was opened.
    qint64 size = 0;
};

/// The whole file; unreadable when it is larger than `limit` bytes.
Result whole(const QString& path, qint64 limit);
/// At most the last `limit` bytes of the file.
Result tail(const QString& path, qint64 limit);

} // namespace BoundedRead

QUELLIX_EXPORT_END
