#include "platform/freedesktop/trash_folders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

/// Removes one entry of a trash folder: a folder with all it holds, anything
/// else (a link included) by itself.
bool removeEntry(const QFileInfo& entry)
{
    if (entry.isDir() && !entry.isSymLink())
        return QDir(entry.absoluteFilePath()).removeRecursively();
    return QFile::remove(entry.absoluteFilePath());
}

/// A folder of the user's own, not a link: trash folders of others are left alone.
bool ownFolder(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

} // namespace

namespace TrashFolders {

QStringList existing()
{
    QStringList out;
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    if (ownFolder(home))
        out << home;
    const QString uid = QString::number(::getuid());
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        const QString top = volume.rootPath();
        // The shared trash counts only when it is a sticky folder, not a link.
        const QString shared = top + QStringLiteral("/.Trash");
        struct stat st {};
        if (::lstat(QFile::encodeName(shared).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)
            && ownFolder(shared + QLatin1Char('/') + uid))
            out << shared + QLatin1Char('/') + uid;
        const QString own = top + QStringLiteral("/.Trash-") + uid;
        if (ownFolder(own))
            out << own;
    }
    out.removeDuplicates();
    return out;
}

Result empty(const QStringList& folders)
{
    Result result;
    for (const QString& folder : folders) {
        if (!ownFolder(folder))
            continue;
        const QDir files(folder + QStringLiteral("/files"));
        const QDir info(folder + QStringLiteral("/info"));
        const QFileInfoList entries = files.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : entries) {
            if (removeEntry(entry)) {
                ++result.removed;
                QFile::remove(info.filePath(entry.fileName() + QStringLiteral(".trashinfo")));
            } else {
                ++result.failed;
            }
        }
        // Records without their file, and what an earlier emptying left half done.
        for (const QFileInfo& record : info.entryInfoList({QStringLiteral("*.trashinfo")}, QDir::Files | QDir::Hidden)) {
            if (!QFileInfo::exists(files.filePath(record.completeBaseName())) && !QFileInfo(files.filePath(record.completeBaseName())).isSymLink())
                QFile::remove(record.absoluteFilePath());
        }
        const QDir expunged(folder + QStringLiteral("/expunged"));
        for (const QFileInfo& entry : expunged.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            removeEntry(entry);
        QFile::remove(folder + QStringLiteral("/directorysizes"));
    }
    return result;
}

QString describe(const Result& result)
{
    if (result.failed > 0)
        return QStringLiteral("%1 %2 im Papierkorb liessen sich nicht löschen.")
            .arg(result.failed)
            .arg(result.failed == 1 ? QStringLiteral("Objekt") : QStringLiteral("Objekte"));
    if (result.removed == 0)
        return QStringLiteral("Der Papierkorb ist leer.");
    return QStringLiteral("Papierkorb geleert: %1 %2.")
        .arg(result.removed)
        .arg(result.removed == 1 ? QStringLiteral("Objekt") : QStringLiteral("Objekte"));
}

} // namespace TrashFolders
