// The real program while 300 clients of the same user on each of its
// sockets send one byte a second and never end their line: every
// `quellix --action` reaches it, every hook of the coding agent is recorded,
// a permission request opens the island with its card, and a second start
// brings the running copy forward.

#include "../support/slow_writers.h"
#include "features/island/island_on_screen.h"

#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>

#include <atomic>
#include <thread>

using namespace IslandOnScreen;

namespace {

constexpr int writers = 300;

QByteArray hookEvent(const char* name, const QByteArray& session)
{
    return QByteArray(R"({"session_id":")") + session + R"(","hook_event_name":")" + name
        + R"(","cwd":"/tmp/langsam","prompt":"weiter"})";
}

} // namespace

class TstSlowWritersX11 final : public QObject {
    Q_OBJECT
private:
    Program program;
    QRect screen;
    Backdrop backdrop;

    /// Whether the island is open: its dark panel reaches far below the bar.
    bool islandOpen() const
    {
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, screen.center().x() - 30, 149, 61, 3).toImage();
        return X11Tools::panelCovers(shot, QPoint(30, 1));
    }

private Q_SLOTS:
    void slowWritersLeaveBothSocketsWorking()
    {
        X11_TOOLS_REQUIRE("xdotool");
        screen = QGuiApplication::primaryScreen()->geometry();
        QVERIFY(program.start());
        const QString runtime = program.env.value(QStringLiteral("XDG_RUNTIME_DIR"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
        const QString activate = runtime + QStringLiteral("/ch.tarnwick.quellix/activate.sock");
        const QString agent = program.appData(QStringLiteral("agent.sock"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(agent), patience);
        QVERIFY(QFileInfo::exists(activate));
        // A light window below the island shows where it is not.
        backdrop.setGeometry(screen.x(), screen.y(), screen.width(), 400);
        backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&backdrop, patience));
        pointTo(screen.center().x(), 800);
        QTRY_VERIFY_WITH_TIMEOUT(!islandOpen(), patience);

        std::atomic<bool> stop{false};
        std::atomic<int> onAgent{0}, onActivate{0};
        std::thread agentWriters([&] { holdSlowWriters(agent, writers, stop, &onAgent); });
        std::thread activateWriters([&] { holdSlowWriters(activate, writers, stop, &onActivate); });
        const auto endWriters = qScopeGuard([&] {
            stop = true;
            agentWriters.join();
            activateWriters.join();
        });
        // Until every writer has been taken at least once on both sockets.
        QVERIFY2(QTest::qWaitFor([&] { return onAgent >= writers && onActivate >= writers; }, 60'000),
                 qPrintable(QStringLiteral("%1 and %2 connections").arg(int(onAgent)).arg(int(onActivate))));

        // Every action reaches the running copy, and the command says what it
        // answered: Linara is off here, and only the running copy
        // tells so.
        for (int i = 0; i < 20; ++i) {
            const Finished action = runQuellix(program.env, {QStringLiteral("--action"), QStringLiteral("grid")});
            QVERIFY2(action.status == 1 && action.err.contains(QStringLiteral("Aktion «grid» gehört zu einer ausgeschalteten Funktion.")),
                     qPrintable(QStringLiteral("call %1: %2").arg(i + 1).arg(action.err)));
        }

        // Turns of twenty sessions, each recorded when it ends.
        for (int i = 0; i < 20; ++i) {
            const QByteArray session = "langsam-" + QByteArray::number(i);
            for (const char* name : {"UserPromptSubmit", "Stop"})
                QCOMPARE(runQuellix(program.env, {QStringLiteral("--hook")}, hookEvent(name, session)).status, 0);
        }
        const QString history = program.appData(QStringLiteral("agent-history.json"));
        const auto recorded = [&history] {
            QFile file(history);
            if (!file.open(QIODevice::ReadOnly))
                return 0;
            const QByteArray saved = file.readAll();
            int n = 0;
            for (int i = 0; i < 20; ++i)
                n += saved.contains(QByteArray("\"langsam-" + QByteArray::number(i) + '"')) ? 1 : 0;
            return n;
        };
        QTRY_COMPARE_WITH_TIMEOUT(recorded(), 20, patience);

        // A permission request opens the island with its card by itself;
        // ended as the agent ends it when answered in its terminal, the
        // card goes with it.
        QProcess permission;
        permission.setProcessEnvironment(program.env);
        permission.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), {QStringLiteral("--hook")});
        QVERIFY(permission.waitForStarted());
        QFile request(QStringLiteral(QUELLIX_TEST_DATA "/content/requests/bash_dangerous.json"));
        QVERIFY(request.open(QIODevice::ReadOnly));
        permission.write(request.readAll());
        permission.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(islandOpen(), patience);
        permission.kill();
        permission.waitForFinished();
        QTRY_VERIFY_WITH_TIMEOUT(!islandOpen(), patience);

        // A second start hands over: the running copy comes forward.
        const Finished second = runQuellix(program.env, {});
        QVERIFY2(second.status == 0, qPrintable(second.err));
        QVERIFY2(!second.err.contains(QStringLiteral("antwortet gerade nicht")), qPrintable(second.err));
        QTRY_VERIFY_WITH_TIMEOUT(islandOpen(), patience);
        QCOMPARE(program.app.state(), QProcess::Running);
    }

    void cleanupTestCase() { program.stop(); }
};

QTEST_MAIN(TstSlowWritersX11)
#include "tst_slow_writers_x11.moc"
