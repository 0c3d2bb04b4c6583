// The real executable through an update: an install folder around it reports
// the release its identity names, and after a signed release is swapped in
// the program in the same place reports the new one; a release signed by
// another key leaves the old program answering.

#include "features/appupdate/service/update_install.h"
#include "features/appupdate/update_fixture.h"
#include "features/maintenance/service/maintenance_command.h"

#include <QTemporaryDir>
#include <QTest>

using namespace UpdateFixture;

namespace {

void installReal(const QString& root, const QString& version)
{
    write(root + QStringLiteral("/ch.tarnwick.quellix.desktop"), identity(version));
    QDir().mkpath(root + QStringLiteral("/bin"));
    QFile::copy(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), root + QStringLiteral("/bin/quellix"));
}

QString reported(const QString& root)
{
    return MaintenanceCommand::runBlocking(root + QStringLiteral("/bin/quellix"), {QStringLiteral("--version")}, {})
        .output.trimmed();
}

} // namespace

class TestUpdateRoad final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void realProgram()
    {
        if (!toolsPresent())
            QSKIP("needs minisign and zip");
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("apps/Quellix"));
        installReal(root, QStringLiteral("1.0"));
        QCOMPARE(reported(root), QStringLiteral("Quellix 1.0"));

        const QString key = makeKey(dir.path());
        const QString other = dir.filePath(QStringLiteral("other"));
        QDir().mkpath(other);
        QVERIFY(!key.isEmpty() && !makeKey(other).isEmpty());
        const QString content = dir.filePath(QStringLiteral("content"));
        installReal(content + QStringLiteral("/Quellix"), QStringLiteral("9.9"));
        const QString zip = dir.filePath(QStringLiteral("Quellix-9.9.zip"));

        for (const QString& signer : {other, dir.path()}) {
            QVERIFY(pack(content, zip, signer));
            QString error;
            const auto work = UpdateInstall::makeWorkFolder(&error);
            QVERIFY2(work, qPrintable(error));
            const auto outcome =
                UpdateInstall::install(zip, read(zip + QStringLiteral(".minisig")), key, *work, root);
            QDir(*work).removeRecursively();
            if (signer == other) {
                QCOMPARE(outcome.message, QStringLiteral("Die Signatur der neuen App stimmt nicht."));
                QCOMPARE(reported(root), QStringLiteral("Quellix 1.0"));
            } else {
                QVERIFY2(outcome.message.isEmpty(), qPrintable(outcome.message));
                QCOMPARE(reported(root), QStringLiteral("Quellix 9.9"));
                QCOMPARE(reported(outcome.backup), QStringLiteral("Quellix 1.0"));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestUpdateRoad)
#include "tst_update_road.moc"
