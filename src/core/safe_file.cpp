#include "core/safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QSaveFile>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSafeFile, "ch.tarnwick.quellix.files")

namespace {

QMutex protectedLock;

QSet<QString>& protectedPaths()
{
    static QSet<QString> paths;
    return paths;
}

QString key(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

} // namespace

namespace SafeFile {

QString asideName(const QString& path, const QDateTime& now)
{
    return path + QStringLiteral(".unreadable-") + now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

std::optional<QString> setAside(const QString& path, const QDateTime& now)
{
    const QFileInfo info(path);
    if (!info.exists() || (info.isFile() && info.size() == 0))
        return std::nullopt;
    if (!info.isFile() && !info.isSymLink()) {
        // A folder or device in the file's place is not ours to move.
        qCWarning(lcSafeFile) << "not a file, left alone and not written:" << path;
        QMutexLocker lock(&protectedLock);
        protectedPaths().insert(key(path));
        return std::nullopt;
    }
    const QString aside = asideName(path, now);
    if (renameNoReplace(path, aside)) {
        qCWarning(lcSafeFile) << "unreadable file moved to" << aside;
        QMutexLocker lock(&protectedLock);
        protectedPaths().remove(key(path));
        return aside;
    }
    qCWarning(lcSafeFile) << "unreadable file could not be moved aside, it stays untouched:" << path;
    QMutexLocker lock(&protectedLock);
    protectedPaths().insert(key(path));
    return std::nullopt;
}

bool isProtected(const QString& path)
{
    QMutexLocker lock(&protectedLock);
    return protectedPaths().contains(key(path));
}

bool write(const QString& path, const QByteArray& bytes, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (isProtected(path))
        return fail(QStringLiteral("Die Datei liess sich nicht lesen und wird nicht überschrieben: ") + path);
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("Ordner lässt sich nicht anlegen: ") + folder);
    struct stat old {};
    const bool existed = ::stat(QFile::encodeName(path).constData(), &old) == 0;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    // Run as root (sudo), a user's file stays the user's.
    if (existed && ::geteuid() == 0)
        (void)::fchown(file.handle(), old.st_uid, old.st_gid);
    // QSaveFile copies the mode of a file it replaces; a new one would get
    // the umask's 0644.
    if (!existed && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return fail(file.errorString());
    }
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

bool renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the flag: a hard link fails on an existing name.
    if (::link(src.constData(), dst.constData()) != 0)
        return false;
    if (::unlink(src.constData()) != 0) {
        const int saved = errno;
        ::unlink(dst.constData());
        errno = saved;
        return false;
    }
    return true;
}

} // namespace SafeFile
