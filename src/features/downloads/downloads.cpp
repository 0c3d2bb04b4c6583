#include "features/downloads/downloads.h"

#include "core/prefs.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString Downloads::folder()
{
    const QString chosen = Prefs::shared().downloadFolder();
    if (!chosen.isEmpty() && QFileInfo(chosen).isDir())
        return chosen;
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}
