#include "platform/removable_volumes.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QMap>
#include <QVariantMap>

namespace {

using Interfaces = QMap<QString, QVariantMap>;
using Objects = QMap<QDBusObjectPath, Interfaces>;

/// UDisks2 keeps mount points as NUL-terminated byte strings.
QString bytesText(const QByteArray& bytes)
{
    QByteArray b = bytes;
    while (b.endsWith('\0'))
        b.chop(1);
    return QString::fromUtf8(b);
}

QStringList mountPoints(const QVariant& value)
{
    QStringList out;
    const auto arg = qvariant_cast<QDBusArgument>(value);
    if (arg.currentType() != QDBusArgument::ArrayType)
        return out;
    arg.beginArray();
    while (!arg.atEnd()) {
        QByteArray bytes;
        arg >> bytes;
        out << bytesText(bytes);
    }
    arg.endArray();
    return out;
}

Objects readObjects(const QDBusMessage& reply)
{
    Objects objects;
    const auto arg = qvariant_cast<QDBusArgument>(reply.arguments().value(0));
    arg.beginMap();
    while (!arg.atEnd()) {
        QDBusObjectPath path;
        Interfaces interfaces;
        arg.beginMapEntry();
        arg >> path;
        arg.beginMap();
        while (!arg.atEnd()) {
            QString name;
            QVariantMap properties;
            arg.beginMapEntry();
            arg >> name >> properties;
            arg.endMapEntry();
            interfaces.insert(name, properties);
        }
        arg.endMap();
        arg.endMapEntry();
        objects.insert(path, interfaces);
    }
    arg.endMap();
    return objects;
}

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
