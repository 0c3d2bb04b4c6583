#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QString>

class QFile;
struct stat;

QUELLIX_EXPORT_BEGIN

/// Reading a file the program keeps (or was handed) without ever waiting on
/// what stands at its name: the path is opened once, non-blocking, and the
/// open descriptor is what gets checked. A check of the path followed by a
/// second open would read whatever was put there in between; a FIFO would
/// then hold up the reader for good.
namespace RegularFile {

/// What stood at the path.
enum class Status {
    /// A regular file within the size limit, opened (and read, for read()).
    file,
    /// Nothing there (a link to nothing included).
    missing,
    /// A folder, FIFO, device or socket, or a link where links are refused.
    notRegular,
    /// A regular file larger than the limit (also one that grew past it
    /// while it was read).
    tooLarge,
    /// It could not be opened or read; `error` says why.
    failed,
};

/// Whether a symbolic link at the path is followed.
enum class Links {
    /// The link's target is read (a user's own link to a file kept
    /// elsewhere).
    follow,
    /// A link is refused as notRegular.
    refuse,
};

struct Contents {
    Status status = Status::missing;
    QByteArray bytes;
    /// The errno of a failed open or read, else 0.
    int error = 0;

    bool ok() const { return status == Status::file; }
};

/// Opens the path once for reading (O_RDONLY | O_NONBLOCK | O_NOCTTY |
/// O_CLOEXEC, O_NOFOLLOW with Links::refuse) and hands the descriptor to
/// `file` only when fstat finds a regular file of at most `maxBytes`; else
/// it is closed again. `opened`, when given, receives that fstat. The
/// non-blocking flag stays on the descriptor; reads of a regular file never
/// wait for it.
Status open(const QString& path, QFile& file, qint64 maxBytes, Links links = Links::follow,
            struct stat* opened = nullptr, int* error = nullptr);

/// The whole file, through open(); never more than `maxBytes` read.
Contents read(const QString& path, qint64 maxBytes, Links links = Links::follow);

} // namespace RegularFile

QUELLIX_EXPORT_END
