#include "platform/disk_images.h"

#include "platform/freedesktop/udisks_objects.h"

#include <QDBusConnection>
#include <QFile>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QThread>

#include <atomic>
#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcDiskImages, "ch.tarnwick.quellix.diskimages")

namespace {

using UDisksObjects::Interfaces;
using UDisksObjects::Objects;

const QString service = QStringLiteral("org.freedesktop.UDisks2");
const QString blockIface = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString fsIface = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString partitionIface = QStringLiteral("org.freedesktop.UDisks2.Partition");
const QString loopIface = QStringLiteral("org.freedesktop.UDisks2.Loop");
/// The service waits for the kernel's report of a new loop device; without
/// one (no udev) it would never answer.
constexpr int callMs = 15000;
constexpr int appearMs = 5000;

QVariantMap quiet() { return {{QStringLiteral("no-user-interaction"), true}}; }

class UDisksImages final : public DiskImages {
public:
    QStringList mounted() override
    {
        QStringList out;
        const Objects all = objects();
        for (const Interfaces& ifs : all)
            if (ifs.contains(fsIface))
                out += UDisksObjects::mountPoints(ifs.value(fsIface).value(QStringLiteral("MountPoints")));
        return out;
    }

    Attached attach(const QString& imagePath) override
    {
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected())
            return {{}, QStringLiteral("Der Systembus antwortet nicht.")};
        const int fd = ::open(QFile::encodeName(imagePath).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return {{}, QStringLiteral("Das Image lässt sich nicht lesen.")};
        QDBusUnixFileDescriptor handle(fd);
        ::close(fd);
        QVariantMap options = quiet();
        options.insert(QStringLiteral("read-only"), true);
        QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/UDisks2/Manager"),
                                                           QStringLiteral("org.freedesktop.UDisks2.Manager"),
                                                           QStringLiteral("LoopSetup"));
        call.setArguments({QVariant::fromValue(handle), options});
        const QDBusReply<QDBusObjectPath> loop = bus.call(call, QDBus::Block, callMs);
        if (!loop.isValid()) {
            qCWarning(lcDiskImages) << "loop setup:" << loop.error().message();
            return {{}, QStringLiteral("Der Datenträgerdienst (UDisks2) öffnet das Image nicht.")};
        }
        // The file systems: the loop device itself, or its partitions once
        // the service has read the partition table.
        QList<QDBusObjectPath> found;
        QDeadlineTimer deadline(appearMs);
        do {
            found.clear();
            const Objects all = objects();
            for (auto it = all.cbegin(); it != all.cend(); ++it) {
                if (!it->contains(fsIface))
                    continue;
                const bool self = it.key() == loop.value();
                const bool part = qvariant_cast<QDBusObjectPath>(it->value(partitionIface).value(QStringLiteral("Table")))
                                  == loop.value();
                if (self || part)
                    found.append(it.key());
            }
            if (!found.isEmpty())
                break;
            QThread::msleep(100);
        } while (!deadline.hasExpired());
        Attached out;
        for (const QDBusObjectPath& fs : std::as_const(found)) {
            QVariantMap mountOptions = quiet();
            mountOptions.insert(QStringLiteral("options"), QStringLiteral("ro,nosuid,nodev"));
            QDBusMessage mount = QDBusMessage::createMethodCall(service, fs.path(), fsIface, QStringLiteral("Mount"));
            mount.setArguments({mountOptions});
            const QDBusReply<QString> where = bus.call(mount, QDBus::Block, callMs);
            if (where.isValid() && !where.value().isEmpty())
                out.mountPoints << where.value();
            else
                qCWarning(lcDiskImages) << "mount" << fs.path() << where.error().message();
        }
        if (out.mountPoints.isEmpty()) {
            deleteLoop(loop.value());
            out.error = found.isEmpty() ? QStringLiteral("Im Image wurde kein lesbares Dateisystem gefunden.")
                                        : QStringLiteral("Das Dateisystem des Images lässt sich nicht einhängen.");
        }
        return out;
    }

    bool detach(const QString& mountPoint) override
    {
        QDBusConnection bus = QDBusConnection::systemBus();
        const Objects all = objects();
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            if (!it->contains(fsIface)
                || !UDisksObjects::mountPoints(it->value(fsIface).value(QStringLiteral("MountPoints"))).contains(mountPoint))
                continue;
            QDBusMessage unmount = QDBusMessage::createMethodCall(service, it.key().path(), fsIface, QStringLiteral("Unmount"));
            unmount.setArguments({quiet()});
            const QDBusMessage reply = bus.call(unmount, QDBus::Block, callMs);
            if (reply.type() != QDBusMessage::ReplyMessage) {
                qCDebug(lcDiskImages) << "unmount" << mountPoint << reply.errorMessage();
                return false;
            }
            // The loop device goes once none of its file systems is mounted.
            const QDBusObjectPath table = qvariant_cast<QDBusObjectPath>(it->value(partitionIface).value(QStringLiteral("Table")));
            const QDBusObjectPath loop = it->contains(loopIface) ? it.key() : table;
            const Objects now = objects();
            bool inUse = false;
            for (auto other = now.cbegin(); other != now.cend(); ++other) {
                const bool mine = other.key() == loop
                                  || qvariant_cast<QDBusObjectPath>(other->value(partitionIface).value(QStringLiteral("Table"))) == loop;
                if (mine && other->contains(fsIface)
                    && !UDisksObjects::mountPoints(other->value(fsIface).value(QStringLiteral("MountPoints"))).isEmpty())
                    inUse = true;
            }
            if (!inUse && now.value(loop).contains(loopIface))
                deleteLoop(loop);
            return true;
        }
        // Not mounted (any more): nothing to do.
        return true;
    }

private:
    static Objects objects()
    {
        const QDBusMessage call = QDBusMessage::createMethodCall(
            service, QStringLiteral("/org/freedesktop/UDisks2"), QStringLiteral("org.freedesktop.DBus.ObjectManager"),
            QStringLiteral("GetManagedObjects"));
        const QDBusMessage reply = QDBusConnection::systemBus().call(call, QDBus::Block, callMs);
        return reply.type() == QDBusMessage::ReplyMessage ? UDisksObjects::readObjects(reply) : Objects{};
    }

    static void deleteLoop(const QDBusObjectPath& loop)
    {
        QDBusMessage del = QDBusMessage::createMethodCall(service, loop.path(), loopIface, QStringLiteral("Delete"));
        del.setArguments({quiet()});
        const QDBusMessage reply = QDBusConnection::systemBus().call(del, QDBus::Block, callMs);
        if (reply.type() != QDBusMessage::ReplyMessage)
            qCWarning(lcDiskImages) << "loop delete:" << reply.errorMessage();
    }
};

std::atomic<DiskImages*> installed{nullptr};

} // namespace

DiskImages& DiskImages::shared()
{
    if (DiskImages* mine = installed.load())
        return *mine;
    static UDisksImages udisks;
    return udisks;
}

void DiskImages::install(DiskImages* images) { installed.store(images); }
