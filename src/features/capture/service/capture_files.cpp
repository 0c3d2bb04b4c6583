#include "features/capture/service/capture_files.h"

#include "core/safe_file.h"
#include "core/unix_socket.h"
#include "features/capture/rules/capture_plan.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

bool CaptureFiles::taken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString CaptureFiles::freeURL(const QString& folder, const QString& name)
{
    return CapturePlan::freeURL(folder, name, &CaptureFiles::taken);
}

std::optional<QString> CaptureFiles::saveNew(const QString& folder, const QString& name, const QByteArray& bytes,
                                             QString* error, bool privateFile)
{
    const auto fail = [error](const QString& reason) -> std::optional<QString> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("Der Ordner %1 lässt sich nicht anlegen.").arg(folder));
    QTemporaryFile temp(QDir(folder).filePath(QStringLiteral(".quellix-XXXXXX.part")));
    if (!temp.open())
        return fail(QStringLiteral("In %1 lässt sich nicht schreiben.").arg(folder));
    // Straight to the descriptor and synced: a full disk fails the save here,
    // before the file takes its name.
    if (!UnixSocket::writeAll(temp.handle(), bytes.constData(), bytes.size()) || ::fsync(temp.handle()) != 0)
        return fail(QStringLiteral("Die Datei liess sich nicht vollständig schreiben: %1.").arg(SafeFile::reason(errno)));
    // A screenshot is an ordinary document of the user, readable as others are.
    if (::fchmod(temp.handle(), privateFile ? 0600 : mode_t(SafeFile::documentMode())) != 0)
        return fail(QStringLiteral("Die Datei liess sich nicht vorbereiten: %1.").arg(SafeFile::reason(errno)));
    temp.close();
    // Bounded: a folder that reports every name as taken is broken.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString target = freeURL(folder, name);
        if (SafeFile::renameNoReplace(temp.fileName(), target)) {
            temp.setAutoRemove(false);
            return target;
        }
        if (errno != EEXIST)
            break;
    }
    return fail(QStringLiteral("Die Datei liess sich nicht unter ihrem Namen ablegen."));
}
