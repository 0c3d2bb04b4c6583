#include "features/zeru/media/pending_file.h"

#include "core/safe_file.h"
#include "features/zeru/service/zeru_engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <sys/stat.h>

QString localPath(const QUrl& url) { return url.isLocalFile() ? url.toLocalFile() : QString(); }

PendingFile::PendingFile(const QUrl& source, const QString& ext)
{
    const QString folder = QFileInfo(localPath(source)).absolutePath();
    if (localPath(source).isEmpty() || !QFileInfo(folder).isDir())
        return;
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral(".quellix-XXXXXX.") + ext));
    file.setAutoRemove(false);
    if (file.open())
        m_path = file.fileName();
}

PendingFile::~PendingFile()
{
    if (!m_committed && !m_path.isEmpty())
        QFile::remove(m_path);
}

ZeruEngine::Failure PendingFile::folderFailure()
{
    return ZeruEngine::Failure::exportFailed(QStringLiteral("Der Ordner nimmt keine neue Datei an"));
}

ZeruEngine::Result<QUrl> PendingFile::commit(const QUrl& source, const QString& tag, const QString& ext)
{
    if (m_path.isEmpty())
        return folderFailure();
    // Files the user makes get the usual mode, not the temporary's 0600.
    ::chmod(QFile::encodeName(m_path).constData(), mode_t(SafeFile::documentMode()));
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QUrl target = ZeruEngine::output(source, tag, ext);
        if (SafeFile::renameNoReplace(m_path, target.toLocalFile())) {
            m_committed = true;
            return target;
        }
        if (errno != EEXIST)
            break;
    }
    return ZeruEngine::Failure::exportFailed(QStringLiteral("Die Datei lässt sich nicht ablegen"));
}
