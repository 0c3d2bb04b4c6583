#include "platform/removable_volumes.h"

#include "platform/freedesktop/udisks_objects.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QMap>
#include <QVariantMap>

namespace {

using UDisksObjects::Interfaces;
using UDisksObjects::Objects;
using UDisksObjects::mountPoints;
using UDisksObjects::readObjects;

} // namespace

void RemovableVolumes::list(QObject* context, std::function<void(const QStringList&)> done)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        done({});
        return;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.UDisks2"), QStringLiteral("/org/freedesktop/UDisks2"),
        QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("GetManagedObjects"));
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [done = std::move(done)](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         const QDBusMessage reply = w->reply();
                         if (reply.type() != QDBusMessage::ReplyMessage) {
                             done({});
                             return;
                         }
                         const Objects objects = readObjects(reply);
                         QStringList names;
                         for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
                             const Interfaces& ifs = *it;
                             const auto fs = ifs.constFind(QStringLiteral("org.freedesktop.UDisks2.Filesystem"));
                             const auto block = ifs.constFind(QStringLiteral("org.freedesktop.UDisks2.Block"));
                             if (fs == ifs.constEnd() || block == ifs.constEnd())
                                 continue;
                             const QStringList mounts = mountPoints(fs->value(QStringLiteral("MountPoints")));
                             if (mounts.isEmpty() || block->value(QStringLiteral("HintIgnore")).toBool())
                                 continue;
                             const QString drive = qvariant_cast<QDBusObjectPath>(block->value(QStringLiteral("Drive"))).path();
                             const Interfaces driveIfs = objects.value(QDBusObjectPath(drive.isEmpty() ? QStringLiteral("/") : drive));
                             const QVariantMap d = driveIfs.value(QStringLiteral("org.freedesktop.UDisks2.Drive"));
                             if (!d.value(QStringLiteral("Removable")).toBool() && !d.value(QStringLiteral("Ejectable")).toBool())
                                 continue;
                             const QString label = block->value(QStringLiteral("IdLabel")).toString();
                             names << (label.isEmpty() ? QFileInfo(mounts.constFirst()).fileName() : label);
                         }
                         done(names);
                     });
}
