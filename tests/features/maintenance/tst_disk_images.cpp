// Installing an AppImage out of a disk image: the installer's rules on a
// stand-in disk service over real folders, and the UDisks2 client against a
// stand-in udisksd on the test's own bus (the real one needs udev to see
// new loop devices, which a test machine may not run).

#include "dbus_mock.h"
#include "features/maintenance/disk_image_installer.h"
#include "features/maintenance/rules/disk_image_rules.h"
#include "platform/disk_images.h"
#include "support/patience.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray appImageHeader() { return QByteArray("\x7f" "ELF\x02\x01\x01\x00" "AI\x02", 11); }

void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

/// A disk service over folders: attaching `image` mounts the folders
/// listed for it; a mount point in `busy` cannot be detached.
class FolderImages final : public DiskImages {
public:
    QHash<QString, QStringList> contents;
    QStringList alreadyMounted;
    QStringList busy;
    QStringList detached;

    QStringList mounted() override { return alreadyMounted + m_mounted; }
    Attached attach(const QString& image) override
    {
        if (!contents.contains(image))
            return {{}, QStringLiteral("Kein Dateisystem.")};
        m_mounted += contents.value(image);
        return {contents.value(image), {}};
    }
    bool detach(const QString& mountPoint) override
    {
        if (busy.contains(mountPoint))
            return false;
        detached << mountPoint;
        m_mounted.removeAll(mountPoint);
        return true;
    }

private:
    QStringList m_mounted;
};

struct Installer {
    QTemporaryDir dir;
    FolderImages images;
    QString chosen;
    int chooserCalls = 0;
    bool agree = true;
    QStringList asked;
    std::unique_ptr<DiskImageInstaller> store;

    Installer()
    {
        DiskImageInstaller::Parts parts;
        parts.images = &images;
        parts.chooseImage = [this] {
            ++chooserCalls;
            return chosen;
        };
        parts.confirm = [this](const QString& title, const QString& text, const QString&) {
            asked << title + QLatin1Char('|') + text;
            return agree;
        };
        parts.home = dir.filePath(QStringLiteral("home"));
        parts.sharedFolder = dir.filePath(QStringLiteral("opt"));
        store = std::make_unique<DiskImageInstaller>(std::move(parts));
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    bool idle() { return QTest::qWaitFor([this] { return !store->busy(); }, patience); }
    /// An image whose one file system holds `files`.
    void image(const QString& name, const QStringList& files)
    {
        const QString mount = path(name + QStringLiteral(".mnt"));
        QDir().mkpath(mount);
        for (const QString& f : files)
            write(mount + QLatin1Char('/') + f, appImageHeader() + QByteArray(2048, 'x'));
        images.contents.insert(path(name), {mount});
        chosen = path(name);
    }
};

} // namespace

class TstDiskImages final : public QObject {
    Q_OBJECT
    QString m_python;
    DBusMock::Service m_udisks;
    QString m_why;

private Q_SLOTS:
    void initTestCase()
    {
        // Before anything in the process talks to the system bus.
        m_python = DBusMock::prepare(m_why);
    }

    void appImageRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<bool>("offered");
        QTest::newRow("AppImage type 2") << "Tool.AppImage" << appImageHeader() << true;
        QTest::newRow("type 1, capitals") << "TOOL.APPIMAGE" << QByteArray("\x7f" "ELF\x01\x01\x01\x00" "AI\x01", 11) << true;
        QTest::newRow("ELF without the mark") << "Tool.AppImage" << QByteArray("\x7f" "ELF\x02\x01\x01\x00\x00\x00\x00", 11) << false;
        QTest::newRow("a script") << "setup.AppImage" << QByteArray("#!/bin/sh\necho hi") << false;
        QTest::newRow("other name") << "Tool.run" << appImageHeader() << false;
        QTest::newRow("extension alone") << ".AppImage" << appImageHeader() << false;
        QTest::newRow("too short") << "Tool.AppImage" << QByteArray("\x7f" "ELF") << false;
    }
    void appImageRule()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, header);
        QFETCH(bool, offered);
        QCOMPARE(DiskImageRules::isAppImage(name, header), offered);
    }

    void topLevelOnly()
    {
        QTemporaryDir dir;
        write(dir.filePath(QStringLiteral("Tool.AppImage")), appImageHeader());
        write(dir.filePath(QStringLiteral(".Hidden.AppImage")), appImageHeader());
        write(dir.filePath(QStringLiteral("sub/Deep.AppImage")), appImageHeader());
        write(dir.filePath(QStringLiteral("install.sh")), "#!/bin/sh\n");
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("Tool.AppImage")), dir.filePath(QStringLiteral("Link.AppImage"))));
        QDir().mkpath(dir.filePath(QStringLiteral("Folder.AppImage")));
        QCOMPARE(DiskImageInstaller::topLevelApps(dir.path()),
                 (QStringList{dir.filePath(QStringLiteral(".Hidden.AppImage")), dir.filePath(QStringLiteral("Tool.AppImage"))}));
    }

    void installsACopyAndEjects()
    {
        Installer t;
        t.image(QStringLiteral("tool.iso"), {QStringLiteral("Tool.AppImage")});
        t.store->chooseDiskImage();
        QVERIFY(t.idle());
        const QString app = t.path(QStringLiteral("tool.iso.mnt/Tool.AppImage"));
        QCOMPARE(t.store->apps(), QStringList{app});
        QCOMPARE(t.store->ownedMounts(), QStringList{t.path(QStringLiteral("tool.iso.mnt"))});
        // A second image waits until the first is ejected.
        t.store->chooseDiskImage();
        QCOMPARE(t.chooserCalls, 1);
        QCOMPARE(t.store->message(), QStringLiteral("Wirf das vorherige Image zuerst aus."));

        t.store->install(app);
        QVERIFY(t.idle());
        const QString target = t.path(QStringLiteral("home/Applications/Tool.AppImage"));
        QCOMPARE(t.store->installedApp(), target);
        QCOMPARE(t.store->message(), QStringLiteral("App installiert. Du kannst sie im Dateimanager prüfen und öffnen."));
        QVERIFY(QFileInfo(target).isExecutable());
        QCOMPARE(QDir(t.path(QStringLiteral("home/Applications"))).entryList(QDir::Files | QDir::Hidden), QStringList{"Tool.AppImage"});
        QVERIFY(t.asked.first().startsWith(QStringLiteral("«Tool» installieren?|Die App wird nach ") + target));

        // Never over an existing one, and nothing is asked then.
        t.store->install(app);
        QCOMPARE(t.store->message(),
                 QStringLiteral("«Tool.AppImage» existiert am Ziel bereits. Die vorhandene App wird nicht überschrieben."));
        QCOMPARE(t.asked.size(), 1);

        t.store->eject();
        QVERIFY(t.idle());
        QCOMPARE(t.images.detached, QStringList{t.path(QStringLiteral("tool.iso.mnt"))});
        QVERIFY(t.store->apps().isEmpty());
        QCOMPARE(t.store->message(), QStringLiteral("Image ausgeworfen."));
        QCOMPARE(t.store->installedApp(), target);
    }

    void refusedOrForEveryone()
    {
        Installer t;
        t.image(QStringLiteral("tool.img"), {QStringLiteral("Tool.AppImage")});
        t.store->chooseDiskImage();
        QVERIFY(t.idle());
        const QString app = t.store->apps().value(0);
        t.agree = false;
        t.store->install(app);
        QVERIFY(!t.store->busy());
        QVERIFY(!QFileInfo::exists(t.path(QStringLiteral("home/Applications"))));
        t.agree = true;
        t.store->setInstallForCurrentUser(false);
        t.store->install(app);
        QVERIFY(t.idle());
        QCOMPARE(t.store->installedApp(), t.path(QStringLiteral("opt/Tool.AppImage")));
        // Something not offered by the image is not installed.
        t.store->install(t.path(QStringLiteral("elsewhere/Other.AppImage")));
        QCOMPARE(t.store->installedApp(), t.path(QStringLiteral("opt/Tool.AppImage")));
    }

    void nothingOfferedOrNotOpened()
    {
        Installer t;
        t.image(QStringLiteral("pkg.iso"), {});
        write(t.path(QStringLiteral("pkg.iso.mnt/setup.sh")), "#!/bin/sh\n");
        t.store->chooseDiskImage();
        QVERIFY(t.idle());
        QVERIFY(t.store->apps().isEmpty());
        QVERIFY(t.store->message()->startsWith(QStringLiteral("Im obersten Image-Ordner wurde kein AppImage gefunden.")));
        t.store->eject();
        QVERIFY(t.idle());

        t.chosen = t.path(QStringLiteral("broken.iso"));
        t.store->chooseDiskImage();
        QVERIFY(t.idle());
        QCOMPARE(t.store->message(), QStringLiteral("Das Image konnte nicht geöffnet werden. Kein Dateisystem."));
        QVERIFY(t.store->ownedMounts().isEmpty());
    }

    void anImageOpenedBeforeIsNotOurs()
    {
        Installer t;
        t.image(QStringLiteral("tool.iso"), {QStringLiteral("Tool.AppImage")});
        t.images.alreadyMounted << t.path(QStringLiteral("tool.iso.mnt"));
        t.store->chooseDiskImage();
        QVERIFY(t.idle());
        QCOMPARE(t.store->apps().size(), 1);
        QVERIFY(t.store->ownedMounts().isEmpty());
        t.store->eject();
        QVERIFY(t.images.detached.isEmpty());
    }

    void aBusyImageStays()
    {
        Installer t;
        const QString a = t.path(QStringLiteral("a.mnt")), b = t.path(QStringLiteral("b.mnt"));
        QDir().mkpath(a);
        QDir().mkpath(b);
        t.images.contents.insert(t.path(QStringLiteral("two.img")), {a, b});
        t.chosen = t.path(QStringLiteral("two.img"));
        t.store->chooseDiskImage();
        QVERIFY(t.idle());
        t.images.busy << b;
        t.store->eject();
        QVERIFY(t.idle());
        QCOMPARE(t.store->ownedMounts(), QStringList{b});
        QVERIFY(t.store->message()->startsWith(QStringLiteral("Das Image ist noch in Benutzung.")));
        t.images.busy.clear();
        t.store->eject();
        QVERIFY(t.idle());
        QCOMPARE(t.images.detached, (QStringList{a, b}));
        QVERIFY(t.store->ownedMounts().isEmpty());
    }

    void aTargetMadeMeanwhileIsKept()
    {
        QTemporaryDir dir;
        write(dir.filePath(QStringLiteral("Tool.AppImage")), appImageHeader());
        write(dir.filePath(QStringLiteral("apps/Tool.AppImage")), "mine");
        const QString error = DiskImageInstaller::copyWithoutReplacing(dir.filePath(QStringLiteral("Tool.AppImage")),
                                                                       dir.filePath(QStringLiteral("apps/Tool.AppImage")));
        QCOMPARE(error, QStringLiteral("Am Ziel ist inzwischen eine Datei gleichen Namens."));
        QFile kept(dir.filePath(QStringLiteral("apps/Tool.AppImage")));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("mine"));
        QCOMPARE(QDir(dir.filePath(QStringLiteral("apps"))).entryList(QDir::Files | QDir::Hidden), QStringList{"Tool.AppImage"});
    }

    void udisksMountsReadOnlyAndEjects()
    {
        if (!m_why.isEmpty())
            QSKIP(qPrintable(m_why));
        QVERIFY(m_udisks.start(m_python, QStringLiteral("org.freedesktop.UDisks2"),
                               QStringLiteral(QUELLIX_TEST_DATA "/../support/udisks2_standin.py"), true));
        QTemporaryDir dir;
        const QString image = dir.filePath(QStringLiteral("tool.iso"));
        write(image, QByteArray(4096, '\0'));
        write(image + QStringLiteral(".content/Tool.AppImage"), appImageHeader());
        DiskImages& udisks = DiskImages::shared();
        const DiskImages::Attached attached = udisks.attach(image);
        QCOMPARE(attached.error, QString());
        QCOMPARE(attached.mountPoints, QStringList{image + QStringLiteral(".content")});
        QCOMPARE(udisks.mounted(), attached.mountPoints);
        QCOMPARE(DiskImageInstaller::topLevelApps(attached.mountPoints.first()).size(), 1);
        // (The stand-in refuses a loop device that is not read-only, and a mount without "ro".)

        // In use: stays; then unmounted and its loop device deleted.
        write(image + QStringLiteral(".content/.busy"), "");
        QVERIFY(!udisks.detach(attached.mountPoints.first()));
        QCOMPARE(udisks.mounted().size(), 1);
        QFile::remove(image + QStringLiteral(".content/.busy"));
        QVERIFY(udisks.detach(attached.mountPoints.first()));
        QVERIFY(udisks.mounted().isEmpty());
        QCOMPARE(DBusMock::call(QStringLiteral("org.freedesktop.UDisks2"), QStringLiteral("/org/freedesktop/UDisks2/block_devices/loop0"),
                                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"),
                                {QStringLiteral("org.freedesktop.UDisks2.Loop")})
                     .type(),
                 QDBusMessage::ErrorMessage);

        // An image without a file system: nothing mounted, no loop device left.
        const QString empty = dir.filePath(QStringLiteral("empty.img"));
        write(empty, QByteArray(4096, '\0'));
        const DiskImages::Attached none = udisks.attach(empty);
        QVERIFY(none.mountPoints.isEmpty());
        QCOMPARE(none.error, QStringLiteral("Im Image wurde kein lesbares Dateisystem gefunden."));
        QCOMPARE(DBusMock::call(QStringLiteral("org.freedesktop.UDisks2"), QStringLiteral("/org/freedesktop/UDisks2/block_devices/loop0"),
                                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"),
                                {QStringLiteral("org.freedesktop.UDisks2.Loop")})
                     .type(),
                 QDBusMessage::ErrorMessage);
    }
};

QTEST_MAIN(TstDiskImages)
#include "tst_disk_images.moc"
