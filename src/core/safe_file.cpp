#include "core/safe_file.h"

#include "core/unix_socket.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

/// The cause in German; the system's own words only where no German one fits.
QString reason(int error)
{
    switch (error) {
    case EACCES:
    case EPERM: return QStringLiteral("keine Berechtigung");
    case ENOSPC:
    case EDQUOT: return QStringLiteral("kein Platz mehr auf dem Datenträger");
    case EROFS: return QStringLiteral("der Datenträger ist schreibgeschützt");
    case EISDIR: return QStringLiteral("dort liegt ein Ordner");
    default: return QStringLiteral("Fehler des Dateisystems (") + QString::fromLocal8Bit(std::strerror(error)) + u')';
    }
}

QString reason(const QFileDevice& file)
{
    switch (file.error()) {
    case QFileDevice::PermissionsError: return reason(EACCES);
    case QFileDevice::ResourceError: return reason(ENOSPC);
    default: return QStringLiteral("Fehler des Dateisystems (") + file.errorString() + u')';
    }
}

/// Writes a new 0600 file beside `path` and renames it over whatever stands
/// there; rename() replaces a link itself and never follows it.
template <class Fail>
bool replaceByNewFile(const QString& path, const QByteArray& bytes, const Fail& fail)
{
    QByteArray temp = QFile::encodeName(path) + ".new-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(reason(errno));
    auto abandon = [&](int error) {
        ::close(fd);
        ::unlink(temp.constData());
        return fail(reason(error));
    };
    if (::fchmod(fd, 0600) != 0)
        return abandon(errno);
    if (!UnixSocket::writeAll(fd, bytes.constData(), bytes.size()))
        return abandon(errno);
    if (::fsync(fd) != 0)
        return abandon(errno);
    if (::close(fd) != 0) {
        const int saved = errno;
        ::unlink(temp.constData());
        return fail(reason(saved));
    }
    if (::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) {
        const int saved = errno;
        ::unlink(temp.constData());
        return fail(reason(saved));
    }
    return true;
}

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

bool write(const QString& path, const QByteArray& bytes, QString* error, Links links)
{
    auto fail = [error, &path](const QString& why) {
        if (error)
            *error = QStringLiteral("«") + path + QStringLiteral("» lässt sich nicht schreiben: ") + why;
        return false;
    };
    if (isProtected(path)) {
        if (error)
            *error = QStringLiteral("Die Datei liess sich nicht lesen und wird nicht überschrieben: ") + path;
        return false;
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("Ordner lässt sich nicht anlegen: ") + folder;
        return false;
    }
    const QByteArray native = QFile::encodeName(path);
    struct stat link {};
    if (links == Links::replaceLink && ::lstat(native.constData(), &link) == 0 && S_ISLNK(link.st_mode))
        return replaceByNewFile(path, bytes, fail);
    struct stat old {};
    const bool existed = ::stat(native.constData(), &old) == 0;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(reason(file));
    // Run as root (sudo), a user's file stays the user's.
    if (existed && ::geteuid() == 0)
        (void)::fchown(file.handle(), old.st_uid, old.st_gid);
    // QSaveFile copies the mode of a file it replaces; a new one would get
    // the umask's 0644.
    if (!existed && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return fail(reason(file));
    }
    if (file.write(bytes) != bytes.size()) {
        const QString why = reason(file);
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit())
        return fail(reason(file));
    return true;
}

int removeLeftovers(const QString& path, int minAgeSeconds)
{
    const QFileInfo file(path);
    const QDir folder = file.absoluteDir();
    const QString name = file.fileName();
    if (name.isEmpty())
        return 0;
    // The six letters and digits of QSaveFile's named temporary (where the
    // file system has no unnamed ones) and of mkostemp.
    static const QRegularExpression temporary(QStringLiteral("^\\.(new-)?[A-Za-z0-9]{6}$"));
    const QStringList candidates = folder.entryList({name + QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    int removed = 0;
    for (const QString& candidate : candidates) {
        if (!temporary.match(candidate.mid(name.size())).hasMatch())
            continue;
        const QByteArray native = QFile::encodeName(folder.filePath(candidate));
        struct stat info {};
        if (::lstat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
            || now - qint64(info.st_mtim.tv_sec) < minAgeSeconds)
            continue;
        if (::unlink(native.constData()) == 0) {
            qCInfo(lcSafeFile) << "removed what an unfinished write left:" << folder.filePath(candidate);
            ++removed;
        }
    }
    return removed;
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
