#include "core/app_relaunch.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestAppRelaunch final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsOnlyAfterTheOldProcessAndThenRemoves();
};

void TestAppRelaunch::startsOnlyAfterTheOldProcessAndThenRemoves()
{
    QTemporaryDir tmp;
    // A path with a quote, a dollar and a blank must reach the helper unchanged.
    const QString folder = tmp.filePath(QStringLiteral("a \"$x\" b"));
    QVERIFY(QDir().mkpath(folder));
    const QString marker = tmp.filePath(QStringLiteral("started"));
    const QString app = folder + QStringLiteral("/app.sh");
    {
        QFile f(app);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("#!/bin/sh\ntouch \"") + QFile::encodeName(marker) + "\"\n");
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString doomed = tmp.filePath(QStringLiteral("old copy"));
    QVERIFY(QDir().mkpath(doomed + QStringLiteral("/inner")));

    QProcess old;
    old.start(QStringLiteral("/bin/sleep"), {QStringLiteral("1")});
    QVERIFY(old.waitForStarted());
    QVERIFY(QProcess::startDetached(QStringLiteral("/bin/sh"),
                                    AppRelaunch::shellArguments(old.processId(), app, doomed)));
    QTest::qWait(400);
    QVERIFY2(!QFile::exists(marker), "started while the old process still ran");
    QVERIFY(old.waitForFinished(3000));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(doomed), 5000);
    QVERIFY(QFile::exists(app));
}

QTEST_GUILESS_MAIN(TestAppRelaunch)
#include "tst_app_relaunch.moc"
