#include "features/maintenance/service/maintenance_files.h"

#include "core/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QDateTime modifiedOf(const struct stat& st)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000, Qt::UTC);
}

void takeLater(QDateTime& into, const QDateTime& other)
{
    if (other.isValid() && (!into.isValid() || other > into))
        into = other;
}

struct Walk {
    int limit;
    int seen = 0;
    qint64 bytes = 0;
    QDateTime modified;
    bool complete = true;
    bool stopped = false;
};

/// Walks the open folder `dirFd` (taken over and closed here).
void walk(int dirFd, Walk& w)
{
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        w.complete = false;
        w.stopped = true;
        return;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0) {
                w.complete = false;
                w.stopped = true;
            }
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        if (++w.seen > w.limit) {
            w.complete = false;
            w.stopped = true;
            break;
        }
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            w.complete = false;
            continue;
        }
        if (S_ISLNK(st.st_mode))
            continue;
        w.bytes += qint64(st.st_blocks) * 512;
        takeLater(w.modified, modifiedOf(st));
        if (S_ISDIR(st.st_mode)) {
            const int child = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) {
                w.complete = false;
                w.stopped = true;
                break;
            }
            walk(child, w);
            if (w.stopped)
                break;
        }
    }
    ::closedir(dir);
}

} // namespace

QString MaintenanceFile::name() const
{
    return QFileInfo(path).fileName();
}

namespace MaintenanceFiles {

std::optional<MaintenanceFile> inspect(const QString& path, int limit)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (native.isEmpty() || ::lstat(native.constData(), &st) != 0 || S_ISLNK(st.st_mode))
        return std::nullopt;
    MaintenanceFile file;
    file.path = path;
    file.inode = quint64(st.st_ino);
    file.device = quint64(st.st_dev);
    file.bytes = qint64(st.st_blocks) * 512;
    file.modified = modifiedOf(st);
    if (!S_ISDIR(st.st_mode))
        return file;
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat opened {};
    // The folder opened must be the one measured, not one swapped in since.
    if (fd < 0 || ::fstat(fd, &opened) != 0 || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev) {
        if (fd >= 0)
            ::close(fd);
        file.complete = false;
        return file;
    }
    Walk w{limit};
    walk(fd, w);
    file.bytes += w.bytes;
    takeLater(file.modified, w.modified);
    file.complete = w.complete;
    return file;
}

bool sameItem(const MaintenanceFile& file)
{
    struct stat st {};
    const QByteArray native = QFile::encodeName(file.path);
    if (native.isEmpty() || ::lstat(native.constData(), &st) != 0 || S_ISLNK(st.st_mode))
        return false;
    return quint64(st.st_ino) == file.inode && quint64(st.st_dev) == file.device;
}

QString home()
{
    const QString h = qEnvironmentVariable("HOME");
    return QDir::cleanPath(h.startsWith(QLatin1Char('/')) ? h : QDir::homePath());
}

QString xdgFolder(const char* variable, const QString& fallbackBelowHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (value.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(value);
    return home() + QLatin1Char('/') + fallbackBelowHome;
}

MaintenanceRules::UserFolders userFolders()
{
    return {home(), xdgFolder("XDG_CACHE_HOME", QStringLiteral(".cache")),
            xdgFolder("XDG_STATE_HOME", QStringLiteral(".local/state")),
            xdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config")),
            xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share"))};
}

QStringList namedBases()
{
    QStringList out{resolved(home())};
    for (const char* variable : {"XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        const QString value = qEnvironmentVariable(variable);
        if (value.startsWith(QLatin1Char('/')))
            out << resolved(QDir::cleanPath(value));
    }
    return out;
}

QStringList cleanerRoots()
{
    return {xdgFolder("XDG_CACHE_HOME", QStringLiteral(".cache")),
            xdgFolder("XDG_STATE_HOME", QStringLiteral(".local/state"))};
}

QString resolved(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

bool isOwnCache(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    const QString real = resolved(path);
    const QStringList own = Paths::ownCaches();
    return std::any_of(own.begin(), own.end(), [&](const QString& folder) {
        const QString ownClean = QDir::cleanPath(folder);
        const QString ownReal = resolved(folder);
        return clean == ownClean || (!real.isEmpty() && (real == ownReal || real == ownClean));
    });
}

bool isBelow(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix) && path.size() > prefix.size();
}

std::optional<QString> moveToTrash(const QString& path, QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    // Without the data folder's Trash in place, the move would land in a
    // "files" folder below the working directory and still report success.
    const QString trash = xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share")) + QStringLiteral("/Trash");
    for (const char* part : {"/files", "/info"}) {
        if (!QDir().mkpath(trash + QLatin1String(part)))
            return fail(QStringLiteral("Der Papierkorb lässt sich nicht anlegen."));
    }
    QFile::setPermissions(trash, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile file(path);
    if (!file.moveToTrash())
        return fail(file.errorString().isEmpty() || file.error() == QFile::NoError
                        ? QStringLiteral("Der Papierkorb hat das Objekt nicht angenommen.")
                        : QStringLiteral("Der Papierkorb hat das Objekt nicht angenommen (%1).").arg(file.errorString()));
    const QString landed = file.fileName();
    if (!QFileInfo(landed).isAbsolute()) {
        // Not in a Trash at all: put it back where it was.
        QFile::rename(QFileInfo(landed).absoluteFilePath(), path);
        return fail(QStringLiteral("Der Papierkorb ist nicht erreichbar."));
    }
    return landed;
}

} // namespace MaintenanceFiles
