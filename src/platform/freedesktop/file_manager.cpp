#include "platform/file_manager.h"

#include "core/toasts.h"
#include "core/xdg_mime_defaults.h"
#include "kit/toast.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QStringList>

namespace {

/// Opens the folder in whatever handles folders; says so on the island
/// where nothing does, rather than nothing happening at all.
void openFolder(const QUrl& folder)
{
    if (!XdgMimeDefaults::defaultApplication(QStringLiteral("inode/directory")) || !QDesktopServices::openUrl(folder))
        Toasts::show(Toast(QStringLiteral("folder"), FileManager::missingText(), true), 6);
}

} // namespace

namespace FileManager {

QString missingText()
{
    return QStringLiteral("Kein Dateimanager gefunden, der den Ordner zeigen kann.");
}

void showItems(const QList<QUrl>& files)
{
    if (files.isEmpty())
        return;
    const QUrl folder = files.first().adjusted(QUrl::RemoveFilename);
    QStringList uris;
    for (const QUrl& file : files)
        uris << file.toString(QUrl::FullyEncoded);
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder(folder);
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), qApp);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, folder] {
        if (watcher->isError())
            openFolder(folder);
        watcher->deleteLater();
    });
}

} // namespace FileManager
