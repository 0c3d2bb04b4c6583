#pragma once

// Small folder trees on disk for the cleaner and the uninstaller: files of a
// given size, links, and modification times set into the past.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace MaintenanceTree {

inline bool write(const QString& path, qsizetype bytes = 100)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(QByteArray(bytes, 'x')) == bytes;
}

inline bool link(const QString& target, const QString& at)
{
    QDir().mkpath(QFileInfo(at).absolutePath());
    return QFile::link(target, at);
}

/// Sets the modification time of one entry (not through links).
inline bool ageOne(const QString& path, int days)
{
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = ::time(nullptr) - days * 86400;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

/// Sets `days` ago on the item and everything below it; folders last, so
/// their times are not touched again by the files written into them.
inline bool age(const QString& path, int days)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink()) {
        const QFileInfoList entries
            = QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& e : entries)
            if (!age(e.absoluteFilePath(), days))
                return false;
    }
    return ageOne(path, days);
}

} // namespace MaintenanceTree
