#include "features/downloads/service/download_files.h"

#include "core/safe_file.h"
#include "features/capture/service/capture_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QUuid>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace DownloadFiles {

std::optional<QString> moveIn(const QString& source, const QString& folder, const QString& name, QString* unsynced)
{
    // Its bytes first: a name on the disk must never stand for lost data.
    const int fd = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!synced)
        return std::nullopt;
    // Bounded: a folder that reports every name as taken is broken.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString target = CaptureFiles::freeURL(folder, name);
        if (SafeFile::renameNoReplace(source, target)) {
            // The file counts once its name is on the disk too. One the
            // folder may not keep is still the only copy: it stays, named
            // as maybe not safely stored, never removed to report it.
            if (QString why; !SafeFile::syncFolder(folder, &why) && unsynced)
                *unsynced = why;
            return target;
        }
        if (errno != EEXIST)
            break;
    }
    return std::nullopt;
}

void moveInLater(const QString& source, const QString& folder, const QString& name, QObject* context, MovedIn done,
                 const QString& runFolder)
{
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([source, folder, name, guard, done = std::move(done), runFolder]() mutable {
        QString unsynced;
        const std::optional<QString> saved = moveIn(source, folder, name, &unsynced);
        // A file that could not be moved is still in the run folder, the only
        // copy: the folder stays, and the caller names the file.
        if (!runFolder.isEmpty() && saved)
            removeRunFolder(runFolder);
        QMetaObject::invokeMethod(
            qApp,
            [guard, saved, unsynced, done = std::move(done)] {
                // Nobody left to tell: the finished file stays in the user's
                // folder all the same.
                if (guard)
                    done(saved, unsynced);
            },
            Qt::QueuedConnection);
    });
}

std::optional<QString> makeRunFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return std::nullopt;
    const QString path = QDir(folder).filePath(
        QStringLiteral(".quellix-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (!QDir().mkdir(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return std::nullopt;
    return path;
}

void removeRunFolder(const QString& runFolder)
{
    if (QFileInfo(runFolder).fileName().startsWith(QLatin1String(".quellix-")))
        QDir(runFolder).removeRecursively();
}

bool isFileIn(const QString& path, const QString& folder)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink())
        return false;
    return QFileInfo(info.canonicalPath()) == QFileInfo(QFileInfo(folder).canonicalFilePath());
}

QString freeConvertedPath(const QString& path)
{
    if (!CaptureFiles::taken(path))
        return path;
    const QFileInfo info(path);
    const QString extension = info.suffix();
    const QString stem = extension.isEmpty() ? info.fileName() : info.completeBaseName();
    for (int n = 2; n <= 999; ++n) {
        QString name = stem + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
        if (!extension.isEmpty())
            name += QLatin1Char('.') + extension;
        const QString candidate = info.dir().filePath(name);
        if (!CaptureFiles::taken(candidate))
            return candidate;
    }
    return path;
}

} // namespace DownloadFiles
