#include "platform/desktop_open.h"

#include "core/toasts.h"
#include "core/xdg_mime_defaults.h"
#include "kit/toast.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStringList>

namespace {

/// The desktop's opener finds nothing else, and where nothing is named it
/// fails without a word.
bool someApplicationFor(const QString& path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    if (!type.isValid())
        return false;
    QStringList names{type.name()};
    names += type.aliases();
    names += type.allAncestors();
    for (const QString& name : std::as_const(names)) {
        if (XdgMimeDefaults::defaultApplication(name))
            return true;
    }
    return false;
}

} // namespace

namespace DesktopOpen {

bool hasApplication(const QUrl& url)
{
    return !url.isLocalFile() || someApplicationFor(url.toLocalFile());
}

bool tryOpen(const QUrl& url)
{
    if (!url.isValid() || url.isEmpty() || !hasApplication(url))
        return false;
    return QDesktopServices::openUrl(url);
}

bool open(const QUrl& url)
{
    if (tryOpen(url))
        return true;
    Toasts::show(Toast(QStringLiteral("exclamationmark.triangle"), missingText(url), true), 6);
    return false;
}

QString missingText(const QUrl& url)
{
    if (!url.isLocalFile())
        return QStringLiteral("Kein Programm gefunden, das den Link öffnen kann.");
    const QFileInfo file(url.toLocalFile());
    if (!file.exists())
        return QStringLiteral("«%1» ist nicht mehr vorhanden.").arg(file.fileName());
    if (file.isDir())
        return QStringLiteral("Kein Programm gefunden, das den Ordner «%1» öffnen kann.").arg(file.fileName());
    return QStringLiteral("Kein Programm gefunden, das «%1» öffnen kann.").arg(file.fileName());
}

} // namespace DesktopOpen
