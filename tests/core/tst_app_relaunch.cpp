#include "core/app_relaunch.h"
#include "support/patience.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

/// The ids of the `sleep` processes whose parent is `parent`.
QSet<QString> restsOf(qint64 parent)
{
    QSet<QString> rests;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid …": the name may hold blanks, so read from its end.
        const QByteArray stat = file.readAll();
        const qsizetype close = stat.lastIndexOf(')');
        const QByteArray name = stat.mid(stat.indexOf('(') + 1, close - stat.indexOf('(') - 1);
        const QList<QByteArray> rest = stat.mid(close + 2).split(' ');
        if (name == "sleep" && rest.value(1).toLongLong() == parent)
            rests.insert(pid);
    }
    return rests;
}

} // namespace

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

    // The old process runs until the test ends it.
    QProcess old;
    old.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
    QVERIFY(old.waitForStarted());
    qint64 helper = 0;
    QVERIFY(QProcess::startDetached(QStringLiteral("/bin/sh"), AppRelaunch::shellArguments(old.processId(), app, doomed),
                                    QString(), &helper));
    // The helper rests between its looks at the old process: by its second
    // rest it has seen the old process running twice and started nothing.
    QSet<QString> rests;
    QTRY_VERIFY2_WITH_TIMEOUT((rests += restsOf(helper)).size() >= 2, "the helper never waited for the old process",
                              20'000);
    QVERIFY2(!QFile::exists(marker), "started while the old process still ran");
    QVERIFY(QFile::exists(doomed)); // removed only after the start
    old.kill();
    QVERIFY(old.waitForFinished(3000));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), patience);
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(doomed), patience);
    QVERIFY(QFile::exists(app));
}

QTEST_GUILESS_MAIN(TestAppRelaunch)
#include "tst_app_relaunch.moc"
