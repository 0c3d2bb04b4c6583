#include "features/appupdate/service/update_install.h"

#include "core/zip_archive.h"
#include "features/appupdate/service/app_install.h"
#include "core/minisign.h"
#include "features/maintenance/service/maintenance_command.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

QString uuidText() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

bool safeName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QChar(0)))
        return false;
    QString trimmed = name;
    if (trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    for (const QString& piece : trimmed.split(QLatin1Char('/'))) {
        if (piece.isEmpty() || piece == QLatin1String(".") || piece == QLatin1String(".."))
            return false;
    }
    return true;
}

bool makeFolders(const QString& path)
{
    return QDir().mkpath(path);
}

bool writeNew(const QString& path, const QByteArray& bytes, mode_t mode)
{
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += n;
    }
    // On the disk before the update counts as installed.
    const bool synced = ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

/// Copies a tree of folders and regular files; anything else fails.
bool copyTree(int fromParent, const char* fromName, int toParent, const char* toName, int depth)
{
    struct stat st {};
    if (depth > 32 || ::fstatat(fromParent, fromName, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (S_ISREG(st.st_mode)) {
        const int in = ::openat(fromParent, fromName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (in < 0)
            return false;
        const int out = ::openat(toParent, toName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        bool ok = out >= 0;
        char buffer[1 << 16];
        while (ok) {
            const ssize_t n = ::read(in, buffer, sizeof buffer);
            if (n == 0)
                break;
            ok = n > 0 && ::write(out, buffer, static_cast<size_t>(n)) == n;
        }
        ok = ok && ::fchmod(out, st.st_mode & 0755) == 0 && ::fsync(out) == 0;
        if (out >= 0)
            ok = ::close(out) == 0 && ok;
        ::close(in);
        return ok;
    }
    if (!S_ISDIR(st.st_mode) || ::mkdirat(toParent, toName, 0700) != 0)
        return false;
    const int from = ::openat(fromParent, fromName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int to = ::openat(toParent, toName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    bool ok = from >= 0 && to >= 0;
    DIR* dir = ok ? ::fdopendir(::dup(from)) : nullptr;
    ok = ok && dir;
    while (ok) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            ok = errno == 0;
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        ok = copyTree(from, entry->d_name, to, entry->d_name, depth + 1);
    }
    if (dir)
        ::closedir(dir);
    ok = ok && ::fchmod(to, st.st_mode & 0755) == 0;
    if (from >= 0)
        ::close(from);
    if (to >= 0)
        ::close(to);
    return ok;
}

bool isExecutableFile(const QString& path)
{
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}

} // namespace

namespace UpdateInstall {

QString description(Failure failure)
{
    switch (failure) {
    case Failure::badURL:
        return QStringLiteral("Die Download-Adresse ist nicht GitHub.");
    case Failure::unpack:
        return QStringLiteral("Das Archiv liess sich nicht entpacken.");
    case Failure::missingApp:
        return QStringLiteral("Im Archiv fehlt der Ordner Quellix.");
    case Failure::wrongApp:
        return QStringLiteral("Das Archiv ist nicht Quellix.");
    case Failure::unsignedApp:
        return QStringLiteral("Die Signatur der neuen App stimmt nicht.");
    case Failure::noStart:
        return QStringLiteral("Die neue Version startet nicht. Die bisherige bleibt.");
    }
    return {};
}

std::optional<QString> makeWorkFolder(QString* error)
{
    const QString path = QDir::tempPath() + QStringLiteral("/Quellix-update-") + uuidText();
    if (::mkdir(native(path).constData(), 0700) != 0) {
        if (error)
            *error = QStringLiteral("Der Arbeitsordner für das Update liess sich nicht anlegen: ") +
                     QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    return path;
}

bool unpack(const QString& zip, const QString& out)
{
    if (QFileInfo(zip).size() > maxArchiveBytes)
        return false;
    const ZipArchive::Reader reader(zip);
    const auto items = reader.items();
    if (!items || items->isEmpty() || items->size() > maxEntries)
        return false;
    qint64 total = 0;
    for (const ZipArchive::Reader::Item& item : *items) {
        if (!safeName(item.name))
            return false;
        const unsigned type = item.mode & S_IFMT;
        const bool folder = item.name.endsWith(QLatin1Char('/')) || type == S_IFDIR;
        if (type != 0 && type != S_IFDIR && type != S_IFREG)
            return false; // links, devices, sockets
        QString name = item.name;
        if (name.endsWith(QLatin1Char('/')))
            name.chop(1);
        const QString target = out + QLatin1Char('/') + name;
        if (folder) {
            if (!makeFolders(target))
                return false;
            continue;
        }
        QByteArray bytes;
        if (reader.read(item.name, std::min(maxUnpackedBytes - total, maxArchiveBytes), &bytes) !=
            ZipArchive::Reader::Status::ok)
            return false;
        total += bytes.size();
        const mode_t mode = item.mode ? ((item.mode & 0755) | 0600) : 0644;
        if (!makeFolders(QFileInfo(target).absolutePath()) || !writeNew(target, bytes, mode))
            return false;
    }
    return true;
}

QString findApp(const QString& folder)
{
    std::function<QString(const QString&, int)> search = [&](const QString& dir, int depth) -> QString {
        const QFileInfoList entries =
            QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries) {
            if (entry.fileName() == QLatin1String(AppInstall::folderName) && entry.isDir() && !entry.isSymLink())
                return entry.absoluteFilePath();
        }
        if (depth >= 3)
            return {};
        for (const QFileInfo& entry : entries) {
            if (entry.isDir() && !entry.isSymLink()) {
                const QString found = search(entry.absoluteFilePath(), depth + 1);
                if (!found.isEmpty())
                    return found;
            }
        }
        return {};
    };
    return search(folder, 1);
}

bool exchange(const QString& a, const QString& b)
{
    return ::syscall(SYS_renameat2, AT_FDCWD, native(a).constData(), AT_FDCWD, native(b).constData(),
                     RENAME_EXCHANGE) == 0;
}

QStringList leftBackups(const QString& root)
{
    if (root.isEmpty())
        return {};
    const QFileInfo info(root);
    QStringList found;
    const QDir parent(info.absolutePath());
    for (const QFileInfo& entry :
         parent.entryInfoList({QStringLiteral(".Quellix-old-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (!entry.isSymLink())
            found << entry.absoluteFilePath();
    }
    return found;
}

Outcome install(const QString& zip, const QByteArray& signature, const QString& publicKey, const QString& work,
                const QString& root)
{
    // Nothing of an unverified archive is unpacked.
    if (!Minisign::verifyFile(zip, signature, publicKey))
        return {{}, description(Failure::unsignedApp)};
    const QString out = work + QStringLiteral("/out");
    if (::mkdir(native(out).constData(), 0700) != 0 || !unpack(zip, out))
        return {{}, description(Failure::unpack)};
    const QString found = findApp(out);
    if (found.isEmpty())
        return {{}, description(Failure::missingApp)};
    const auto identity = AppInstall::readIdentity(found);
    if (!identity || !isExecutableFile(found + QStringLiteral("/bin/quellix")))
        return {{}, description(Failure::wrongApp)};

    // The new copy goes beside the installed one first (one file system),
    // under the name the old one will keep afterwards.
    const QString parent = QFileInfo(root).absolutePath();
    const QString staged = parent + QStringLiteral("/.Quellix-old-") + uuidText();
    const auto discard = [&staged] { QDir(staged).removeRecursively(); };
    const QByteArray parentPath = native(parent);
    const int parentFd = ::open(parentPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool copied = parentFd >= 0 && copyTree(AT_FDCWD, native(found).constData(), parentFd,
                                                  native(QFileInfo(staged).fileName()).constData(), 0);
    if (parentFd >= 0)
        ::close(parentFd);
    if (!copied) {
        discard();
        return {{}, description(Failure::unpack)};
    }
    // A copy that cannot even say its version never replaces a working one.
    MaintenanceCommand::Limits limits;
    limits.seconds = 30;
    const MaintenanceCommand::Result probe =
        MaintenanceCommand::runBlocking(staged + QStringLiteral("/bin/quellix"), {QStringLiteral("--version")}, {}, limits);
    if (probe.status != 0 || !probe.output.contains(QStringLiteral("Quellix ") + identity->version)) {
        discard();
        return {{}, description(Failure::noStart)};
    }
    if (!exchange(staged, root)) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        discard();
        return {{}, QStringLiteral("Die neue Version liess sich nicht an ihren Platz bringen: ") + reason};
    }
    return {staged, {}};
}

} // namespace UpdateInstall
