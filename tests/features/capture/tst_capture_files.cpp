#include "core/safe_file.h"
#include "features/capture/service/capture_files.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TstCaptureFiles final : public QObject {
    Q_OBJECT

    static void touch(const QString& path)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    void takenNamesAreNeverReplaced()
    {
        QTemporaryDir dir;
        const QString name = QStringLiteral("Bildschirmfoto 2025-03-07 um 14.05.09.png");
        touch(dir.filePath(name));
        // A folder and a dangling link occupy names as files do.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Bildschirmfoto 2025-03-07 um 14.05.09 2.png")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")),
                            dir.filePath(QStringLiteral("Bildschirmfoto 2025-03-07 um 14.05.09 3.png"))));
        QString error;
        const auto path = CaptureFiles::saveNew(dir.path(), name, "new", &error);
        QVERIFY2(path, qPrintable(error));
        QCOMPARE(*path, dir.filePath(QStringLiteral("Bildschirmfoto 2025-03-07 um 14.05.09 4.png")));
        QCOMPARE(read(*path), QByteArray("new"));
        QCOMPARE(read(dir.filePath(name)), QByteArray("old"));
        // Nothing but the four names: no temporary is left.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(), 4);
    }

    void missingFolderIsMade()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("a/b"));
        const auto path = CaptureFiles::saveNew(folder, QStringLiteral("x.png"), "png");
        QCOMPARE(path, QDir(folder).filePath(QStringLiteral("x.png")));
        // A screenshot gets the user's umask (022 in the test runner), as a
        // recording and every other document does.
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(*path).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), SafeFile::documentMode());
        QVERIFY(QFileInfo(*path).permissions().testFlag(QFileDevice::ReadOther));
    }

    void unwritableFolderFailsInGerman()
    {
        QUELLIX_RUN_UNPRIVILEGED();
        QTemporaryDir dir;
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QString error;
        QVERIFY(!CaptureFiles::saveNew(dir.path(), QStringLiteral("x.png"), "png", &error));
        QVERIFY(error.contains(QStringLiteral("lässt sich nicht")));
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
};

QTEST_GUILESS_MAIN(TstCaptureFiles)
#include "tst_capture_files.moc"
