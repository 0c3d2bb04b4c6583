#include "platform/file_manager.h"

#include "core/toasts.h"
#include "kit/toast.h"
#include "platform/desktop_open.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QStringList>

namespace {

/// Opens the folder in whatever handles folders; false where nothing does.
bool openFolder(const QUrl& folder)
{
    return DesktopOpen::tryOpen(folder);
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
    // Said on the island where nothing shows them, rather than nothing
    // happening at all.
    tryShowItems(files, [](bool shown) {
        if (!shown)
            Toasts::show(Toast(QStringLiteral("folder"), missingText(), true), 6);
    });
}

void tryShowItems(const QList<QUrl>& files, std::function<void(bool shown)> done)
{
    if (files.isEmpty()) {
        done(false);
        return;
    }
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
        done(openFolder(folder));
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), qApp);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, folder, done = std::move(done)] {
        done(!watcher->isError() || openFolder(folder));
        watcher->deleteLater();
    });
}

} // namespace FileManager
