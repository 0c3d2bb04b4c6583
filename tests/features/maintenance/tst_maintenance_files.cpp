// Measuring files and folders: allocated bytes as du counts them, links
// never followed, the entry limit, unreadable parts, and telling a replaced
// item from the measured one.

#include "core/run.h"
#include "features/maintenance/service/maintenance_files.h"
#include "maintenance_tree.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace MaintenanceTree;

namespace {

qint64 duBytes(const QString& path)
{
    QProcess du;
    du.setProcessEnvironment(Run::environment(Run::Locale::c));
    du.start(QStringLiteral("du"), {QStringLiteral("-s"), QStringLiteral("-l"), QStringLiteral("--block-size=1"), path});
    du.waitForFinished();
    return QString::fromUtf8(du.readAllStandardOutput()).section(QLatin1Char('\t'), 0, 0).toLongLong();
}

} // namespace

class TestMaintenanceFiles final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void measuresLikeDuWithoutFollowingLinks()
    {
        QTemporaryDir outside;
        QVERIFY(write(outside.filePath(QStringLiteral("big")), 1 << 20));
        QTemporaryDir dir;
        const QString item = dir.filePath(QStringLiteral("item"));
        QVERIFY(write(item + QStringLiteral("/a"), 5000));
        QVERIFY(write(item + QStringLiteral("/sub/.hidden"), 70000));
        QVERIFY(link(outside.path(), item + QStringLiteral("/out")));
        QVERIFY(link(outside.filePath(QStringLiteral("big")), item + QStringLiteral("/sub/big")));
        QVERIFY(age(item, 30));
        QVERIFY(ageOne(item + QStringLiteral("/sub/.hidden"), 3));

        const std::optional<MaintenanceFile> f = MaintenanceFiles::inspect(item);
        QVERIFY(f);
        QVERIFY(f->complete);
        QCOMPARE(f->path, item);
        // du counts a link's own blocks (none for a short link); the target is far larger.
        QCOMPARE(f->bytes, duBytes(item));
        QVERIFY(f->bytes < (1 << 20));
        // The newest entry anywhere below decides the age.
        QVERIFY(qAbs(f->modified.secsTo(QDateTime::currentDateTimeUtc()) - 3 * 86400) < 60);

        // A link itself is never measured.
        QVERIFY(!MaintenanceFiles::inspect(item + QStringLiteral("/out")));
        QVERIFY(!MaintenanceFiles::inspect(dir.filePath(QStringLiteral("missing"))));
        const std::optional<MaintenanceFile> plain = MaintenanceFiles::inspect(item + QStringLiteral("/a"));
        QVERIFY(plain && plain->complete && plain->bytes >= 5000);
    }

    void entryLimit_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("complete");
        QTest::newRow("exactly the limit") << 10 << true;
        QTest::newRow("one more") << 11 << false;
    }
    void entryLimit()
    {
        QFETCH(int, entries);
        QFETCH(bool, complete);
        QTemporaryDir dir;
        // Entries are counted below the item, folders included.
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("d"))));
        for (int i = 1; i < entries; ++i)
            QVERIFY(write(dir.filePath(QStringLiteral("d/%1").arg(i)), 1));
        const std::optional<MaintenanceFile> f = MaintenanceFiles::inspect(dir.path(), 10);
        QVERIFY(f);
        QCOMPARE(f->complete, complete);
    }

    void unreadableFolderIsIncomplete()
    {
        if (::geteuid() == 0)
            QSKIP("root reads every folder");
        QTemporaryDir dir;
        QVERIFY(write(dir.filePath(QStringLiteral("closed/x"))));
        QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("closed")), QFileDevice::WriteOwner));
        const std::optional<MaintenanceFile> f = MaintenanceFiles::inspect(dir.path());
        QFile::setPermissions(dir.filePath(QStringLiteral("closed")), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                          | QFileDevice::ExeOwner);
        QVERIFY(f);
        QVERIFY(!f->complete);
    }

    void sameItemSeesReplacement()
    {
        QTemporaryDir dir;
        const QString item = dir.filePath(QStringLiteral("item"));
        QVERIFY(write(item + QStringLiteral("/a")));
        const std::optional<MaintenanceFile> f = MaintenanceFiles::inspect(item);
        QVERIFY(f);
        // New contents keep the item.
        QVERIFY(write(item + QStringLiteral("/b"), 9000));
        QVERIFY(MaintenanceFiles::sameItem(*f));
        // Moved away and another one put in its place: not the measured item.
        QVERIFY(QDir().rename(item, dir.filePath(QStringLiteral("moved"))));
        QVERIFY(write(item + QStringLiteral("/a")));
        QVERIFY(!MaintenanceFiles::sameItem(*f));
        // A link to the measured folder is refused too.
        QVERIFY(QDir(item).removeRecursively());
        QVERIFY(link(dir.filePath(QStringLiteral("moved")), item));
        QVERIFY(!MaintenanceFiles::sameItem(*f));
    }

    void trashLandsInTheDataFolderEvenWhenMissing()
    {
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("not-yet/share"));
        qputenv("HOME", QFile::encodeName(dir.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
        const QString item = dir.filePath(QStringLiteral("cache/item"));
        QVERIFY(write(item + QStringLiteral("/a")));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        QString error;
        const std::optional<QString> landed = MaintenanceFiles::moveToTrash(item, &error);
        QDir::setCurrent(before);
        QVERIFY2(landed, qPrintable(error));
        QCOMPARE(*landed, data + QStringLiteral("/Trash/files/item"));
        QVERIFY(QFileInfo::exists(*landed + QStringLiteral("/a")));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("files"))));
        QVERIFY(!QFileInfo::exists(item));
    }
};

QTEST_GUILESS_MAIN(TestMaintenanceFiles)
#include "tst_maintenance_files.moc"
