// The maintenance tools' runner against real processes: streams, environment,
// exit status, a tool that leaves a daemon behind, the time limit and cancel.

#include "features/maintenance/service/maintenance_command.h"
#include "support/patience.h"

#include <QTest>
#include <QThread>

#include <csignal>

using namespace MaintenanceCommand;

namespace {

Result sh(const QString& script, const QStringList& more = {}, const QHash<QString, QString>& env = {},
          const Limits& limits = {}, const Cancel& cancel = {})
{
    return runBlocking(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"), script, QStringLiteral("sh")} + more,
                       env, limits, cancel);
}

bool alive(qint64 pid) { return ::kill(pid_t(pid), 0) == 0; }

} // namespace

class TestMaintenanceCommand final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void missingTool()
    {
        const Result r = runBlocking(QStringLiteral("/nonexistent/brew"), {}, {});
        QCOMPARE(r.status, -1);
        QVERIFY(r.output.contains(QStringLiteral("/nonexistent/brew")));
    }

    void standardError_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<int>("exit");
        QTest::addColumn<bool>("shown");
        QTest::newRow("ordinary") << "list" << 0 << true;
        QTest::newRow("json") << "--json=v2" << 0 << false;
        QTest::newRow("plist") << "-plist" << 0 << false;
        QTest::newRow("plist and more") << "-plistx" << 0 << true;
        QTest::newRow("capitals") << "--JSON" << 0 << true;
        QTest::newRow("bare word") << "json" << 0 << true;
        // Kept apart, standard error still explains a failed run.
        QTest::newRow("json failing") << "--json=v2" << 4 << true;
    }
    void standardError()
    {
        QFETCH(QString, argument);
        QFETCH(int, exit);
        QFETCH(bool, shown);
        const Result r = sh(QStringLiteral("echo out; echo problem >&2; exit $2"), {argument, QString::number(exit)});
        QCOMPARE(r.status, exit);
        QVERIFY(r.output.startsWith(QStringLiteral("out\n")));
        QCOMPARE(r.output.contains(QStringLiteral("problem")), shown);
    }

    void environmentAndInput()
    {
        qputenv("QUELLIX_RUNNER_KEEP", "kept");
        qputenv("QUELLIX_RUNNER_SET", "old");
        const Result r = sh(QStringLiteral("echo $QUELLIX_RUNNER_KEEP $QUELLIX_RUNNER_SET; read x; echo read=$?"), {},
                            {{QStringLiteral("QUELLIX_RUNNER_SET"), QStringLiteral("new")}});
        QCOMPARE(r.output, QStringLiteral("kept new\nread=1\n"));
    }

    void bytes()
    {
        const Result bad = sh(QStringLiteral("printf 'a\\377b'; exit 3"));
        QCOMPARE(bad.status, 3);
        QCOMPARE(bad.output, QStringLiteral("a\uFFFDb"));
        const Result big = sh(QStringLiteral("head -c 5000000 /dev/zero | tr '\\0' x"));
        QCOMPARE(big.output.size(), 5000000);
    }

    void daemonLeftRunning()
    {
        // The daemon keeps the pipe open for far longer than the limit: only
        // the grace after the tool's own exit lets the run end as a success.
        Limits limits;
        limits.seconds = 60;
        limits.grace = 0.5;
        const Result r = sh(QStringLiteral("sleep 300 & echo $!"), {}, {}, limits);
        QCOMPARE(r.status, 0);
        const qint64 daemon = r.output.trimmed().toLongLong();
        QVERIFY(daemon > 0);
        QVERIFY(alive(daemon));
        ::kill(pid_t(daemon), SIGKILL);
    }

    void limitEndsTheGroup()
    {
        Limits limits;
        limits.seconds = 0.5;
        const Result r = sh(QStringLiteral("sleep 300 & echo $!; wait"), {}, {}, limits);
        QCOMPARE(r.status, -2);
        const qint64 child = r.output.trimmed().toLongLong();
        QVERIFY(child > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!alive(child), patience);
    }

    void cancel()
    {
        auto flag = std::make_shared<std::atomic_bool>(false);
        QThread* canceller = QThread::create([flag] {
            QThread::msleep(200);
            flag->store(true);
        });
        canceller->start();
        const Result r = sh(QStringLiteral("sleep 300"), {}, {}, {}, flag);
        canceller->wait();
        delete canceller;
        QCOMPARE(r.status, -3);
    }

    void asynchronous()
    {
        QObject context;
        std::optional<Result> got;
        run(QStringLiteral("/bin/echo"), {QStringLiteral("hi")}, {}, &context, [&got](const Result& r) { got = r; });
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), patience);
        QCOMPARE(got->output, QStringLiteral("hi\n"));
    }
};

QTEST_GUILESS_MAIN(TestMaintenanceCommand)
#include "tst_maintenance_command.moc"
