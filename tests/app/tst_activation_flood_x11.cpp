// The real program while 1,000 idle clients of the same user flood its
// activation socket: it keeps most of its descriptors, the coding agent's
// hooks still reach it, a permission request does not end it, and a task
// added from outside is confirmed and on disk.

#include "../support/idle_clients.h"
#include "features/island/island_on_screen.h"

#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <sys/resource.h>
#include <thread>

using namespace IslandOnScreen;

namespace {

int descriptorsOf(qint64 pid)
{
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::Files | QDir::System).size());
}

QByteArray hookEvent(const char* name, const char* session)
{
    return QByteArray(R"({"session_id":")") + session + R"(","hook_event_name":")" + name
        + R"(","cwd":"/tmp/flutprobe","prompt":"weiter"})";
}

} // namespace

class TstActivationFloodX11 final : public QObject {
    Q_OBJECT
private:
    Program program;

private Q_SLOTS:
    void floodedActivationLeavesTheProgramWorking()
    {
        program.modules = {QStringLiteral("island"), QStringLiteral("agent"), QStringLiteral("today")};
        QVERIFY(program.start());
        const qint64 pid = program.app.processId();
        // The usual soft limit of a desktop session.
        rlimit limit{};
        QVERIFY(::prlimit(pid_t(pid), RLIMIT_NOFILE, nullptr, &limit) == 0);
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 1024);
        QVERIFY(::prlimit(pid_t(pid), RLIMIT_NOFILE, &limit, nullptr) == 0);
        const QString runtime = program.env.value(QStringLiteral("XDG_RUNTIME_DIR"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
        const QString socket = runtime + QStringLiteral("/ch.tarnwick.quellix/activate.sock");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(program.appData(QStringLiteral("agent.sock"))), patience);
        QVERIFY(QFileInfo::exists(socket));

        std::atomic<bool> stop{false};
        std::atomic<int> made{0};
        std::thread flood([&] { holdIdleClients(socket, 1000, stop, &made); });
        const auto endFlood = qScopeGuard([&] {
            stop = true;
            flood.join();
        });
        // The program meets 1,000 clients that say nothing (one that keeps
        // them all runs out of descriptors on the way).
        const bool met = QTest::qWaitFor([&] { return made >= 1000; }, 60'000);
        const int open = descriptorsOf(pid);
        qInfo("the program holds %d of its %d descriptors", open, int(limit.rlim_cur));
        QVERIFY2(open < int(limit.rlim_cur) / 2, qPrintable(QString::number(open)));
        QVERIFY2(met, qPrintable(QStringLiteral("only %1 connections were taken").arg(int(made))));

        // A permission request that waits for the user, and meanwhile a turn
        // of another session, which the program records when it ends.
        QProcess permission;
        permission.setProcessEnvironment(program.env);
        permission.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), {QStringLiteral("--hook")});
        QVERIFY(permission.waitForStarted());
        QFile request(QStringLiteral(QUELLIX_TEST_DATA "/content/requests/bash_dangerous.json"));
        QVERIFY(request.open(QIODevice::ReadOnly));
        permission.write(request.readAll());
        permission.closeWriteChannel();
        for (const char* name : {"UserPromptSubmit", "Stop"})
            QCOMPARE(runQuellix(program.env, {QStringLiteral("--hook")}, hookEvent(name, "flut-session")).status, 0);
        const QString history = program.appData(QStringLiteral("agent-history.json"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(history), patience);
        QFile recorded(history);
        QVERIFY(recorded.open(QIODevice::ReadOnly));
        QVERIFY(recorded.readAll().contains("flut-session"));

        // A task from outside is confirmed only once it is saved.
        const Finished task = runQuellix(program.env, {QStringLiteral("--intent"), QStringLiteral("task"),
                                                       QStringLiteral("--title"), QStringLiteral("Flutaufgabe")});
        QCOMPARE(task.status, 0);
        QVERIFY2(task.out.startsWith(QStringLiteral("«Flutaufgabe» ist auf der Liste.")), qPrintable(task.out));
        QFile today(program.appData(QStringLiteral("today.json")));
        QVERIFY(today.open(QIODevice::ReadOnly));
        QVERIFY(today.readAll().contains("Flutaufgabe"));

        QVERIFY(descriptorsOf(pid) < int(limit.rlim_cur) / 2);
        // The waiting request ends as the agent ends it when answered in its
        // terminal; the program is still there.
        permission.kill();
        permission.waitForFinished();
        QCOMPARE(program.app.state(), QProcess::Running);
    }

    void cleanupTestCase() { program.stop(); }
};

QTEST_MAIN(TstActivationFloodX11)
#include "tst_activation_flood_x11.moc"
