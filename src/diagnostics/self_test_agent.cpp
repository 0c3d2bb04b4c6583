#include "diagnostics/self_test.h"

#include "core/paths.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QProcess>
#include <QtConcurrent/QtConcurrentRun>

namespace SelfTest {

namespace {

/// What one run of the hook command gave.
struct HookRun {
    QString output;
    double seconds = 0;
};

/// Starts this executable as the coding agent would ("--hook", the event on
/// standard input, the same environment and so the same data folder) and
/// waits for it on a worker, so that the event loop stays free for the agent
/// socket while the hook waits for an answer.
HookRun runHook(const QByteArray& event)
{
    QFuture<HookRun> future = QtConcurrent::run([event] {
        QElapsedTimer timer;
        timer.start();
        QProcess process;
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(Paths::executable(), {QStringLiteral("--hook")});
        if (!process.waitForStarted(10000))
            return HookRun{};
        process.write(event);
        process.closeWriteChannel();
        QByteArray output;
        // The client gives up after 110 s at the longest; a little more here.
        while (process.state() != QProcess::NotRunning && timer.elapsed() < 130000) {
            process.waitForReadyRead(100);
            output += process.readAllStandardOutput();
        }
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(2000);
        }
        output += process.readAllStandardOutput();
        return HookRun{QString::fromUtf8(output).trimmed(), double(timer.elapsed()) / 1000.0};
    });
    while (!future.isFinished())
        pause(10);
    return future.result();
}

} // namespace

void agent()
{
    const QByteArray e1 = R"({"session_id":"t","hook_event_name":"PermissionRequest","tool_name":"Bash","tool_input":{"command":"ls"}})";

    // Nothing listens on the socket yet.
    const HookRun silent = runHook(e1);
    check(QStringLiteral("Hook ohne laufende App: keine Ausgabe, sofort"), silent.output.isEmpty() && silent.seconds < 2.0,
          QString::number(silent.seconds, 'f', 3) + QStringLiteral(" s"));
}

} // namespace SelfTest
