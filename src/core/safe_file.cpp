#include "core/safe_file.h"

#include "core/unix_socket.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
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

/// What a temporary beside a file adds to its name before mkostemp's six
/// letters: for an atomic save, and for one that replaces a link.
constexpr char temporaryMark[] = ".quellix-";
constexpr char linkTemporaryMark[] = ".quellix-new-";

/// A folder opened to be synced; -1 with errno when it cannot be.
int openFolder(const QString& folder)
{
    return ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

/// Syncs and closes the folder; 0 or the errno of the failed sync. A file
/// system that cannot sync a folder at all (EINVAL) has nothing to wait for.
int syncOpenFolder(int dir)
{
    int error = 0;
    if (::fsync(dir) != 0 && errno != EINVAL)
        error = errno;
    ::close(dir);
    if (error != 0)
        qCWarning(lcSafeFile) << "folder not synced:" << std::strerror(error);
    return error;
}

QString folderNotSynced(int error)
{
    return QStringLiteral("der Ordner lässt sich nicht auf den Datenträger bringen, ") + SafeFile::reason(error);
}

/// Writes the bytes to a new file beside `dest` (named `dest` + `suffix` +
/// six letters, which removeLeftovers() knows), syncs it and renames it over
/// `dest`; rename() replaces a link itself and never follows it. Straight to
/// the descriptor, with no buffer of Qt's in between: a buffer flushed only
/// at the end would let a full disk go unnoticed and rename a short file
/// over the user's. Whatever fails, the temporary goes and `dest` is as it was.
/// `stillCurrent` is asked last, right before the rename; when it says no,
/// `changedMeanwhile` is set and nothing changes.
/// `inPlace` is set once the new file took the old one's place (the
/// folder's sync may still fail after that).
template <class Fail>
bool writeBeside(const QString& dest, const char* suffix, const QByteArray& bytes, mode_t mode,
                 const struct stat* owner, const Fail& fail, const SafeFile::StillCurrent& stillCurrent,
                 bool& changedMeanwhile, bool& inPlace)
{
    QByteArray temp = QFile::encodeName(dest) + suffix + "XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(SafeFile::reason(errno));
    auto abandon = [&](int error) {
        ::close(fd);
        ::unlink(temp.constData());
        return fail(SafeFile::reason(error));
    };
    // Run as root (sudo), a user's file stays the user's.
    if (owner && ::geteuid() == 0) {
        [[maybe_unused]] const int owned = ::fchown(fd, owner->st_uid, owner->st_gid);
    }
    if (::fchmod(fd, mode) != 0)
        return abandon(errno);
    if (!UnixSocket::writeAll(fd, bytes.constData(), bytes.size()))
        return abandon(errno);
    if (::fsync(fd) != 0)
        return abandon(errno);
    if (::close(fd) != 0) {
        const int saved = errno;
        ::unlink(temp.constData());
        return fail(SafeFile::reason(saved));
    }
    // The new name is on the disk once the folder is: a folder that cannot
    // even be opened for that fails the save before the old file goes.
    const int dir = openFolder(QFileInfo(dest).absolutePath());
    if (dir < 0) {
        const int saved = errno;
        ::unlink(temp.constData());
        return fail(folderNotSynced(saved));
    }
    // The syncs took their time: another writer may have saved meanwhile.
    if (!stillCurrent()) {
        ::close(dir);
        ::unlink(temp.constData());
        changedMeanwhile = true;
        return fail(QStringLiteral("sie wurde inzwischen anderswo geändert"));
    }
    const QByteArray native = QFile::encodeName(dest);
    if (::rename(temp.constData(), native.constData()) != 0) {
        const int saved = errno;
        ::close(dir);
        ::unlink(temp.constData());
        return fail(SafeFile::reason(saved));
    }
    // The new bytes are in place now and the old ones gone: from here on a
    // failure must not make the caller take its change back.
    inPlace = true;
    if (const int error = syncOpenFolder(dir); error != 0)
        return fail(folderNotSynced(error));
    return true;
}

} // namespace

namespace SafeFile {

QString reason(int error)
{
    switch (error) {
    case EACCES:
    case EPERM: return QStringLiteral("keine Berechtigung");
    case ENOSPC: return QStringLiteral("kein Platz auf dem Datenträger");
    case EDQUOT: return QStringLiteral("Kontingent erschöpft");
    case EROFS: return QStringLiteral("der Datenträger ist nur lesbar");
    case EISDIR: return QStringLiteral("dort liegt ein Ordner");
    case ENOTDIR: return QStringLiteral("ein Teil des Pfads ist kein Ordner");
    case ENOENT: return QStringLiteral("der Ordner fehlt");
    case EFBIG: return QStringLiteral("die Datei wäre zu gross");
    case ENAMETOOLONG: return QStringLiteral("der Name ist zu lang");
    case ELOOP: return QStringLiteral("zu viele symbolische Verknüpfungen");
    case EMFILE:
    case ENFILE: return QStringLiteral("zu viele offene Dateien");
    case ENOMEM: return QStringLiteral("zu wenig Arbeitsspeicher");
    case EIO: return QStringLiteral("Ein-/Ausgabefehler des Datenträgers");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("die Datei ist in Gebrauch");
    case EXDEV: return QStringLiteral("Ziel auf einem anderen Datenträger");
    case EEXIST: return QStringLiteral("dort liegt schon eine Datei");
    default:
        return QStringLiteral("Fehler des Dateisystems (Nr. %1: %2)").arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

QString reasonIn(const QString& error)
{
    static const QString marker = QStringLiteral("» lässt sich nicht schreiben: ");
    const qsizetype at = error.lastIndexOf(marker);
    return at < 0 ? error : error.mid(at + marker.size());
}

namespace {

/// Follows `path`'s links, at most 40 hops, as long as `follow` takes the
/// link (its lstat); the first name that is no link, or one not taken.
QString followLinks(const QString& path, bool (*follow)(const struct stat&))
{
    QString current = path;
    for (int hop = 0; hop < 40; ++hop) {
        const QByteArray native = QFile::encodeName(current);
        struct stat link {};
        if (::lstat(native.constData(), &link) != 0 || !S_ISLNK(link.st_mode) || !follow(link))
            return current;
        char buffer[4096];
        const ssize_t n = ::readlink(native.constData(), buffer, sizeof buffer - 1);
        if (n <= 0)
            return current;
        buffer[n] = '\0';
        const QString target = QFile::decodeName(buffer);
        current = QDir::isAbsolutePath(target) ? target : QDir(QFileInfo(current).path()).filePath(target);
    }
    return current;
}

} // namespace

QString finalTarget(const QString& path)
{
    return followLinks(path, [](const struct stat&) { return true; });
}

QString ownTarget(const QString& path)
{
    return followLinks(path, [](const struct stat& link) { return link.st_uid == ::geteuid(); });
}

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

int documentMode()
{
    // umask() would change it for a moment, in which another thread's file
    // got the wrong mode: the kernel tells it in /proc instead (Linux 4.7).
    static const int mode = [] {
        mode_t mask = 022;
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (!line.startsWith("Umask:"))
                    continue;
                bool ok = false;
                const uint read = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    mask = static_cast<mode_t>(read & 0777);
            }
        }
        return int(0666 & ~mask);
    }();
    return mode;
}

bool isProtected(const QString& path)
{
    QMutexLocker lock(&protectedLock);
    return protectedPaths().contains(key(path));
}

namespace {

bool writeNow(const QString& path, const QByteArray& bytes, QString* error, Links links, NewFile newFile,
              const StillCurrent& stillCurrent, bool& changedMeanwhile, bool& inPlace)
{
    auto fail = [error, &path](const QString& why) {
        if (error)
            *error = QStringLiteral("«") + path + QStringLiteral("» lässt sich nicht schreiben: ") + why;
        return false;
    };
    if (isProtected(path))
        return fail(QStringLiteral("sie liess sich nicht lesen und wird nicht überschrieben"));
    if (QString why; !makeFolders(QFileInfo(path).absolutePath(), &why))
        return fail(why);
    const mode_t fresh = newFile == NewFile::document ? mode_t(documentMode()) : 0600;
    const QByteArray native = QFile::encodeName(path);
    struct stat link {};
    if (links == Links::replaceLink && ::lstat(native.constData(), &link) == 0 && S_ISLNK(link.st_mode))
        return writeBeside(path, linkTemporaryMark, bytes, fresh, nullptr, fail, stillCurrent, changedMeanwhile, inPlace);
    // Our own links are followed; where one of another user's stands
    // (placed in a shared folder to make us write over a file of ours it
    // points to), that link is replaced itself.
    const QString target = ownTarget(path);
    if (::lstat(QFile::encodeName(target).constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
        // A folder with the sticky bit (/tmp, a shared drop folder) lets only
        // the link's owner replace it: said as what it is, before any
        // temporary is made.
        struct stat folder {};
        if (link.st_uid != ::geteuid() && ::geteuid() != 0
            && ::stat(QFile::encodeName(QFileInfo(target).absolutePath()).constData(), &folder) == 0
            && (folder.st_mode & S_ISVTX) != 0 && folder.st_uid != ::geteuid())
            return fail(QStringLiteral("an ihrer Stelle liegt ein Verweis eines anderen Benutzers, den nur dieser ersetzen darf"));
        return writeBeside(target, linkTemporaryMark, bytes, fresh, nullptr, fail, stillCurrent, changedMeanwhile, inPlace);
    }
    struct stat old {};
    const bool existed = ::stat(QFile::encodeName(target).constData(), &old) == 0;
    // An existing file keeps its mode; a new one gets its own, not the umask's.
    const mode_t kept = existed && newFile != NewFile::alwaysPrivate ? (old.st_mode & 07777) : fresh;
    return writeBeside(target, temporaryMark, bytes, kept, existed ? &old : nullptr, fail, stillCurrent, changedMeanwhile, inPlace);
}

} // namespace

Written put(const QString& path, const QByteArray& bytes, QString* error, Links links, NewFile newFile)
{
    bool changedMeanwhile = false;
    bool inPlace = false;
    if (writeNow(path, bytes, error, links, newFile, [] { return true; }, changedMeanwhile, inPlace))
        return Written::done;
    return inPlace ? Written::unsynced : Written::failed;
}

bool write(const QString& path, const QByteArray& bytes, QString* error, Links links, NewFile newFile)
{
    return put(path, bytes, error, links, newFile) == Written::done;
}

Replaced writeIf(const QString& path, const QByteArray& bytes, const StillCurrent& stillCurrent, QString* error,
                 Links links, NewFile newFile)
{
    bool changedMeanwhile = false;
    bool inPlace = false;
    const bool written = writeNow(path, bytes, error, links, newFile, stillCurrent, changedMeanwhile, inPlace);
    return written ? Replaced::written : changedMeanwhile ? Replaced::changedMeanwhile : Replaced::failed;
}

bool copyNew(const QString& from, const QString& to, int mode, QString* error)
{
    auto fail = [error](const QString& path, const char* what, int code) {
        if (error)
            *error = QStringLiteral("«") + path + QStringLiteral("» lässt sich nicht ") + QLatin1String(what)
                + QStringLiteral(": ") + reason(code);
        return false;
    };
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat source {};
    if (in < 0)
        return fail(from, "lesen", errno);
    if (::fstat(in, &source) != 0 || !S_ISREG(source.st_mode)) {
        const int saved = errno != 0 ? errno : EINVAL;
        ::close(in);
        return fail(from, "lesen", saved);
    }
    const QByteArray target = QFile::encodeName(to);
    const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode) & 07777);
    if (out < 0) {
        const int saved = errno;
        ::close(in);
        return fail(to, "schreiben", saved);
    }
    auto abandon = [&](const QString& path, const char* what, int code) {
        ::close(in);
        ::close(out);
        ::unlink(target.constData());
        return fail(path, what, code);
    };
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return abandon(from, "lesen", errno);
        if (n == 0)
            break;
        if (!UnixSocket::writeAll(out, buffer.constData(), n))
            return abandon(to, "schreiben", errno);
    }
    if (::fchmod(out, mode_t(mode) & 07777) != 0 || ::fsync(out) != 0)
        return abandon(to, "schreiben", errno);
    ::close(in);
    if (::close(out) != 0) {
        const int saved = errno;
        ::unlink(target.constData());
        return fail(to, "schreiben", saved);
    }
    // The copy is there once its name is on the disk too.
    const int dir = openFolder(QFileInfo(to).absolutePath());
    if (const int saved = dir < 0 ? errno : syncOpenFolder(dir); saved != 0) {
        ::unlink(target.constData());
        return fail(to, "schreiben", saved);
    }
    return true;
}

bool syncFolder(const QString& folder, QString* why)
{
    const int dir = openFolder(folder);
    if (const int error = dir < 0 ? errno : syncOpenFolder(dir); error != 0) {
        if (why)
            *why = folderNotSynced(error);
        return false;
    }
    return true;
}

bool makeFolders(const QString& folder, QString* why)
{
    auto fail = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    auto cannotMake = [&fail](int error) {
        return fail(QStringLiteral("der Ordner lässt sich nicht anlegen, ")
                    + (error == EEXIST ? QStringLiteral("an seiner Stelle liegt eine Datei") : reason(error)));
    };
    // The levels missing, from the top down.
    QStringList missing;
    QString at = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    struct stat found {};
    while (::stat(QFile::encodeName(at).constData(), &found) != 0) {
        if (errno != ENOENT)
            return cannotMake(errno);
        missing.prepend(at);
        const QString up = QFileInfo(at).absolutePath();
        if (up == at)
            break;
        at = up;
    }
    // What stands at the folder, or at the last level above it that exists.
    if (!S_ISDIR(found.st_mode))
        return cannotMake(missing.isEmpty() ? EEXIST : ENOTDIR);
    for (const QString& level : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(level).constData(), 0777) != 0) {
            const int saved = errno;
            struct stat now {};
            // Another writer made it meanwhile: as good as made here.
            if (saved != EEXIST || ::stat(QFile::encodeName(level).constData(), &now) != 0 || !S_ISDIR(now.st_mode))
                return cannotMake(saved);
        }
    }
    // A new folder is there once its name is on the disk: each new level's
    // entry in the folder above it.
    for (const QString& level : std::as_const(missing)) {
        if (!syncFolder(QFileInfo(level).absolutePath(), why))
            return false;
    }
    return true;
}

namespace {

/// Whether `rest`, what follows "<name>" in a name of the folder, is what a
/// temporary of ours adds: one of the marks writeBeside() puts (or the one
/// for a replaced link earlier versions put) and the six letters and digits
/// of mkostemp. A bare dot and six letters is no mark: "settings.json.backup"
/// may be the user's own copy.
bool temporarySuffix(std::string_view rest)
{
    for (const std::string_view mark : {std::string_view(temporaryMark), std::string_view(linkTemporaryMark), std::string_view(".new-")}) {
        if (rest.size() != mark.size() + 6 || !rest.starts_with(mark))
            continue;
        const std::string_view letters = rest.substr(mark.size());
        return std::all_of(letters.begin(), letters.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        });
    }
    return false;
}

} // namespace

int removeLeftovers(const QString& path, int minAgeSeconds)
{
    const QFileInfo file(path);
    const QString name = file.fileName();
    if (name.isEmpty())
        return 0;
    // Runs as the settings are read, before the first picture: the folder's
    // names are compared as bytes, with no pattern to compile.
    const QByteArray folder = QFile::encodeName(file.absolutePath());
    const QByteArray own = QFile::encodeName(name);
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return 0;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view candidate(entry->d_name);
        if (!candidate.starts_with(std::string_view(own.constData(), own.size()))
            || !temporarySuffix(candidate.substr(own.size())))
            continue;
        const QByteArray native = folder + '/' + entry->d_name;
        struct stat info {};
        if (::lstat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
            || now - qint64(info.st_mtim.tv_sec) < minAgeSeconds)
            continue;
        if (::unlink(native.constData()) == 0) {
            qCInfo(lcSafeFile) << "removed what an unfinished write left:" << QFile::decodeName(native);
            ++removed;
        }
    }
    ::closedir(dir);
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
