// The real program held to one processor, as on a machine with a single
// core: a screenshot is saved, the coding agent's turns after it reach the
// history, and the program ends at once when the session tells it to.

#include "features/island/island_on_screen.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include <sched.h>

using namespace IslandOnScreen;

namespace {

QByteArray hookEvent(const char* name, const QByteArray& session)
{
    return QByteArray(R"({"session_id":")") + session + R"(","hook_event_name":")" + name
        + R"(","cwd":"/tmp/einkern","prompt":"weiter"})";
}

/// The first processor this test may run on.
int firstProcessor()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
            return cpu;
    return 0;
}

} // namespace

class TstOneCoreX11 final : public QObject {
    Q_OBJECT
private:
    Program program;

private Q_SLOTS:
    void screenshotTurnsAndQuitOnOneCore()
    {
        X11_TOOLS_REQUIRE("xdotool");
        const QString folder = program.data.filePath(QStringLiteral("Ablage"));
        QVERIFY(QDir().mkpath(folder));
        {
            Defaults suite(programSuite());
            suite.set(QStringLiteral("downloads.folder"), folder);
            suite.sync();
        }
        program.modules = {QStringLiteral("island"), QStringLiteral("agent"), QStringLiteral("screenshots")};
        // As `taskset -c <cpu>` would start it: the program and every thread it makes.
        const int cpu = firstProcessor();
        program.app.setChildProcessModifier([cpu] {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            ::sched_setaffinity(0, sizeof one, &one);
        });
        QVERIFY(program.start());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(program.appData(QStringLiteral("agent.sock"))), patience);
        QFile status(QStringLiteral("/proc/%1/status").arg(program.app.processId()));
        QVERIFY(status.open(QIODevice::ReadOnly));
        const QByteArray pinned = "Cpus_allowed_list:\t" + QByteArray::number(cpu) + '\n';
        QVERIFY(status.readAll().contains(pinned));

        const Finished shot = runQuellix(program.env, {QStringLiteral("--action"), QStringLiteral("captureScreen")});
        QVERIFY2(shot.status == 0, qPrintable(shot.err));
        const auto shots = [&folder] { return QDir(folder).entryList({QStringLiteral("Bildschirmfoto *.png")}, QDir::Files); };
        QTRY_COMPARE_WITH_TIMEOUT(shots().size(), 1, patience);
        const QImage saved(QDir(folder).filePath(shots().constFirst()));
        QCOMPARE(saved.size(), QGuiApplication::primaryScreen()->geometry().size());

        // Each turn is recorded when it ends, after its usage was read.
        const QList<QByteArray> sessions{"einkern-1", "einkern-2", "einkern-3"};
        for (const QByteArray& session : sessions)
            for (const char* name : {"UserPromptSubmit", "Stop"})
                QCOMPARE(runQuellix(program.env, {QStringLiteral("--hook")}, hookEvent(name, session)).status, 0);
        const QString history = program.appData(QStringLiteral("agent-history.json"));
        const auto recorded = [&] {
            QFile file(history);
            if (!file.open(QIODevice::ReadOnly))
                return 0;
            const QByteArray text = file.readAll();
            return int(std::count_if(sessions.begin(), sessions.end(), [&](const QByteArray& s) {
                const QByteArray quoted = '"' + s + '"';
                return text.contains(quoted);
            }));
        };
        QTRY_COMPARE_WITH_TIMEOUT(recorded(), 3, patience);

        program.app.terminate();
        QVERIFY2(program.app.waitForFinished(5000), "still running 5 s after SIGTERM");
        QCOMPARE(program.app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.app.exitCode(), 0);
    }
};

QTEST_MAIN(TstOneCoreX11)
#include "tst_one_core_x11.moc"
