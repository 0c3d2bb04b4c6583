// Emptying the freedesktop trash in its folders: every entry goes with its
// record, links are removed without touching what they point to, records
// without a file go too, and what cannot be removed is counted, not hidden.

#include "platform/freedesktop/trash_folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

void write(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

/// Puts an entry into the trash folder as a file manager does.
void trash(const QString& folder, const QString& name)
{
    write(folder + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"),
          "[Trash Info]\nPath=/home/anna/" + name.toUtf8() + "\nDeletionDate=2026-12-01T10:00:00\n");
}

} // namespace

class TestTrashFolders final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emptiesFilesRecordsAndLinksOnly()
    {
        QTemporaryDir dir;
        const QString trashFolder = dir.filePath(QStringLiteral("Trash"));
        const QString outside = dir.filePath(QStringLiteral("Dokumente"));
        write(outside + QStringLiteral("/bleibt.txt"), "wichtig");

        write(trashFolder + QStringLiteral("/files/Rechnung.pdf"));
        trash(trashFolder, QStringLiteral("Rechnung.pdf"));
        write(trashFolder + QStringLiteral("/files/Alter Ordner/tief/innen.txt"));
        trash(trashFolder, QStringLiteral("Alter Ordner"));
        // Links to a folder and a file outside: the links go, their targets stay.
        QVERIFY(QFile::link(outside, trashFolder + QStringLiteral("/files/Verknüpfung")));
        trash(trashFolder, QStringLiteral("Verknüpfung"));
        QVERIFY(QFile::link(outside + QStringLiteral("/bleibt.txt"), trashFolder + QStringLiteral("/files/.versteckt")));
        trash(trashFolder, QStringLiteral(".versteckt"));
        // A record whose file is gone already, and a half-done earlier emptying.
        trash(trashFolder, QStringLiteral("Weg.txt"));
        write(trashFolder + QStringLiteral("/expunged/1/x"));
        write(trashFolder + QStringLiteral("/directorysizes"), "12 0 Alter%20Ordner\n");

        const TrashFolders::Result result = TrashFolders::empty({trashFolder});
        QCOMPARE(result.removed, 4);
        QCOMPARE(result.failed, 0);
        QVERIFY(QDir(trashFolder + QStringLiteral("/files")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        QVERIFY(QDir(trashFolder + QStringLiteral("/info")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        QVERIFY(QDir(trashFolder + QStringLiteral("/expunged")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
        QVERIFY(!QFile::exists(trashFolder + QStringLiteral("/directorysizes")));
        QFile kept(outside + QStringLiteral("/bleibt.txt"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("wichtig"));
        QCOMPARE(TrashFolders::describe(result), QStringLiteral("Papierkorb geleert: 4 Objekte."));
        QCOMPARE(TrashFolders::describe(TrashFolders::empty({trashFolder})), QStringLiteral("Der Papierkorb ist leer."));
    }

    void whatCannotGoIsCounted()
    {
        if (::geteuid() == 0)
            QSKIP("root may remove what the folder's rights forbid");
        QTemporaryDir dir;
        const QString trashFolder = dir.filePath(QStringLiteral("Trash"));
        write(trashFolder + QStringLiteral("/files/Fest/innen.txt"));
        trash(trashFolder, QStringLiteral("Fest"));
        QFile::setPermissions(trashFolder + QStringLiteral("/files/Fest"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const TrashFolders::Result result = TrashFolders::empty({trashFolder});
        QFile::setPermissions(trashFolder + QStringLiteral("/files/Fest"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(result.failed, 1);
        QVERIFY(QFile::exists(trashFolder + QStringLiteral("/info/Fest.trashinfo")));
        QCOMPARE(TrashFolders::describe(result), QStringLiteral("1 Objekt im Papierkorb liessen sich nicht löschen."));
    }

    void theHomeTrashIsFound()
    {
        QTemporaryDir dir;
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
        QVERIFY(!TrashFolders::existing().contains(dir.filePath(QStringLiteral("Trash"))));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("Trash/files"))));
        QVERIFY(TrashFolders::existing().contains(dir.filePath(QStringLiteral("Trash"))));
        // A link in place of the folder is not taken for it.
        QTemporaryDir elsewhere;
        QVERIFY(QDir(dir.filePath(QStringLiteral("Trash"))).removeRecursively());
        QVERIFY(QFile::link(elsewhere.path(), dir.filePath(QStringLiteral("Trash"))));
        QVERIFY(!TrashFolders::existing().contains(dir.filePath(QStringLiteral("Trash"))));
    }
};

QTEST_GUILESS_MAIN(TestTrashFolders)
#include "tst_trash_folders.moc"
