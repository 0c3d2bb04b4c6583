// The real program held to one processor, as on a machine with a single
// core: a screenshot is saved, the coding agent's turns after it reach the
// history, and the program ends at once when the session tells it to; a
// copy started while one quits in the middle of saving a large screenshot
// runs.

#include "core/single_instance.h"
#include "features/island/island_on_screen.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QRandomGenerator>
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

/// Starts the process as `taskset -c <cpu>` would: it and every thread it makes.
void pinToFirstProcessor(QProcess& process)
{
    const int cpu = firstProcessor();
    process.setChildProcessModifier([cpu] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        ::sched_setaffinity(0, sizeof one, &one);
    });
}

/// The processor time, in clock ticks, the process's pool threads have had:
/// it grows while a screenshot is being encoded.
qint64 poolTicks(qint64 pid)
{
    qint64 ticks = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        QFile stat(tasks.filePath(task + QStringLiteral("/stat")));
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith("Thread (pooled)") || !stat.open(QIODevice::ReadOnly))
            continue;
        // After the name in brackets: the state, …, then utime and stime.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 1).simplified().split(' ');
        if (fields.size() > 12)
            ticks += fields.at(11).toLongLong() + fields.at(12).toLongLong();
    }
    return ticks;
}

} // namespace

class TstOneCoreX11 final : public QObject {
    Q_OBJECT
private:
    Program program;

private Q_SLOTS:
    void aStartDuringAQuitRuns();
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
        const int cpu = firstProcessor();
        pinToFirstProcessor(program.app);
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

void TstOneCoreX11::aStartDuringAQuitRuns()
{
    // The program quits while it saves a screenshot of a large screen full
    // of noise (seconds of work on one processor), and the user starts it
    // again at once: the new copy runs, each of three times.
    X11_TOOLS_REQUIRE("xdotool");
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    if (qint64(screen.width()) * screen.height() < 7680LL * 4320)
        QSKIP("needs the large screen of this test's runner (QUELLIX_X11_SCREEN)");
    QImage noise(screen.size(), QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(noise.scanLine(y)), noise.width());
    QLabel cover;
    cover.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    cover.setPixmap(QPixmap::fromImage(noise));
    cover.setGeometry(screen);
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover));

    Program quitting;
    const QString folder = quitting.data.filePath(QStringLiteral("Ablage"));
    QVERIFY(QDir().mkpath(folder));
    {
        Defaults suite(programSuite());
        suite.set(QStringLiteral("downloads.folder"), folder);
        suite.sync();
    }
    quitting.modules = {QStringLiteral("island"), QStringLiteral("screenshots")};
    pinToFirstProcessor(quitting.app);
    QVERIFY(quitting.start());
    QProcess* holder = &quitting.app;
    std::vector<std::unique_ptr<QProcess>> started;
    for (int round = 1; round <= 3; ++round) {
        QTRY_COMPARE_WITH_TIMEOUT(SingleInstance::sendAction(QStringLiteral("keinName")), SingleInstance::Handed::taken, patience);
        const qint64 before = poolTicks(holder->processId());
        const Finished shot = runQuellix(quitting.env, {QStringLiteral("--action"), QStringLiteral("captureScreen")});
        QVERIFY2(shot.status == 0, qPrintable(shot.err));
        // A few tenths of a second into encoding the picture.
        QTRY_VERIFY_WITH_TIMEOUT(poolTicks(holder->processId()) >= before + 30, patience);
        holder->terminate();
        auto next = std::make_unique<QProcess>();
        next->setProcessEnvironment(quitting.env);
        next->setProcessChannelMode(QProcess::ForwardedOutputChannel);
        pinToFirstProcessor(*next);
        next->start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), QStringList());
        QVERIFY(next->waitForStarted());
        QVERIFY2(holder->waitForFinished(patience), "the quitting copy did not end");
        // The new copy holds the lock and answers as only the holder does;
        // one that gave up has ended and said why.
        QTRY_VERIFY2_WITH_TIMEOUT(next->state() != QProcess::Running
                                      || SingleInstance::sendAction(QStringLiteral("keinName")) == SingleInstance::Handed::taken,
                                  qPrintable(QStringLiteral("round %1").arg(round)), patience);
        QVERIFY2(next->state() == QProcess::Running,
                 qPrintable(QStringLiteral("round %1: %2").arg(round).arg(QString::fromUtf8(next->readAllStandardError()))));
        holder = next.get();
        started.push_back(std::move(next));
    }
    holder->terminate();
    QVERIFY(holder->waitForFinished(patience));
}

QTEST_MAIN(TstOneCoreX11)
#include "tst_one_core_x11.moc"
