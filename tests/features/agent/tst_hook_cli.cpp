#include "core/paths.h"
#include "core/unix_socket.h"
#include "features/agent/service/agent_server.h"
#include "support/patience.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

const QString hookBinary = QStringLiteral(QUELLIX_BIN_DIR "/quellix");

struct HookRun {
    QByteArray output;
    QByteArray errors;
    int exitCode = -1;
    bool finished = false;
};

/// Runs "quellix --hook" with the input while the event loop keeps serving
/// the test's socket server.
HookRun runHook(const QByteArray& input)
{
    QProcess process;
    process.start(hookBinary, {QStringLiteral("--hook")});
    HookRun run;
    if (!process.waitForStarted(10000))
        return run;
    process.write(input);
    process.closeWriteChannel();
    QElapsedTimer timer;
    timer.start();
    while (process.state() != QProcess::NotRunning && timer.elapsed() < 30000)
        QTest::qWait(5);
    run.finished = process.state() == QProcess::NotRunning;
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

QString socketPath() { return Paths::dataFile(QStringLiteral("agent.sock")); }

/// A server that answers whatever comes with fixed bytes, for replies the
/// real server would never send.
class RawServer {
public:
    explicit RawServer(QByteArray answer)
        : m_answer(std::move(answer))
    {
        ::unlink(socketPath().toUtf8().constData());
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const auto addr = UnixSocket::address(socketPath());
        ok = m_fd >= 0 && addr && ::bind(m_fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) == 0
            && ::listen(m_fd, 4) == 0;
        if (ok)
            m_thread = std::thread([this] {
                const int c = ::accept(m_fd, nullptr, nullptr);
                if (c < 0)
                    return;
                UnixSocket::readLine(c, 1 << 20);
                ::send(c, m_answer.constData(), size_t(m_answer.size()), MSG_NOSIGNAL);
                ::close(c);
            });
    }
    ~RawServer()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_fd);
        ::unlink(socketPath().toUtf8().constData());
    }
    bool ok = false;

private:
    QByteArray m_answer;
    int m_fd = -1;
    std::thread m_thread;
};

const QByteArray permissionBash = R"({"session_id":"t","hook_event_name":"PermissionRequest","tool_name":"Bash","tool_input":{"command":"ls"}})";
const QByteArray permissionEdit = R"({"session_id":"t","hook_event_name":"PermissionRequest","cwd":"/tmp/p","tool_name":"Edit",)"
                                  R"("tool_input":{"file_path":"/tmp/p/a.cpp","old_string":"a","new_string":"b"},)"
                                  R"("permission_suggestions":[{"type":"setMode","mode":"acceptEdits","destination":"session"}]})";
const QByteArray question = R"({"session_id":"t","hook_event_name":"PreToolUse","tool_name":"AskUserQuestion","tool_input":{"questions":)"
                            R"([{"question":"Welche DB?","header":"DB","options":[{"label":"SQLite"},{"label":"JSON"}],"multiSelect":false}]}})";
const QByteArray prompt = R"({"session_id":"t","hook_event_name":"UserPromptSubmit","prompt":"Schau dir das an"})";
const QByteArray stop = R"({"hook_event_name":"Stop","session_id":"s"})";

} // namespace

class TestHookCli : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void silentWithoutApplication_data();
    void silentWithoutApplication();
    void forwardsWithWaitFlag_data();
    void forwardsWithWaitFlag();
    void printsDecision_data();
    void printsDecision();
    void unansweredPromptGivesUp();
    void closedOutputStillExitsZero();
    void oddReplies_data();
    void oddReplies();
    void loadsNoGuiLibrary();
};

void TestHookCli::initTestCase()
{
    QVERIFY2(QFileInfo::exists(hookBinary), qPrintable(hookBinary));
    QVERIFY(qEnvironmentVariableIsSet("APP_DATA"));
    Paths::ensureDataDirectory();
}

void TestHookCli::silentWithoutApplication_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("stop") << stop;
    QTest::newRow("permission request") << permissionBash;
    QTest::newRow("question") << question;
    QTest::newRow("empty input") << QByteArray();
    QTest::newRow("not JSON") << QByteArray("hallo");
    QTest::newRow("no session") << QByteArray(R"({"hook_event_name":"Stop"})");
}

void TestHookCli::silentWithoutApplication()
{
    QFETCH(QByteArray, input);
    QVERIFY(!QFileInfo::exists(socketPath()));
    const HookRun run = runHook(input);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.output, QByteArray());
    QCOMPARE(run.errors, QByteArray());
}

void TestHookCli::forwardsWithWaitFlag_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("wait");
    QTest::newRow("stop") << stop << false;
    QTest::newRow("after a tool") << QByteArray(R"({"session_id":"t","hook_event_name":"PostToolUse","tool_name":"Bash","tool_response":{"stdout":"x"}})") << false;
    QTest::newRow("notification") << QByteArray(R"({"session_id":"t","hook_event_name":"Notification","message":"Claude wartet"})") << false;
    QTest::newRow("before another tool") << QByteArray(R"({"session_id":"t","hook_event_name":"PreToolUse","tool_name":"Bash"})") << false;
    QTest::newRow("permission request") << permissionBash << true;
    QTest::newRow("question") << question << true;
    QTest::newRow("prompt") << prompt << true;
}

void TestHookCli::forwardsWithWaitFlag()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, wait);
    QList<HookRequest> seen;
    AgentServer server(socketPath(), [&seen](const HookRequest& request, HookReplyFunction reply) {
        seen.append(request);
        reply(HookReply{HookReply::Action::allow}); // ignored for calls that do not wait
    });
    QVERIFY(server.start());
    const HookRun run = runHook(input);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 1, patience);
    QCOMPARE(seen[0].wait, wait);
    QCOMPARE(seen[0].event, *HookEvent::decode(input));
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                .match(seen[0].id).hasMatch());
    if (!wait)
        QCOMPARE(run.output, QByteArray());
}

void TestHookCli::printsDecision_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("output");

    QTest::newRow("allow") << permissionBash << QByteArray(R"({"action":"allow"})")
                           << QByteArray(R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}})" "\n");
    QTest::newRow("always with suggestions")
        << permissionEdit << QByteArray(R"({"action":"always"})")
        << QByteArray(R"({"hookSpecificOutput":{"decision":{"behavior":"allow","updatedPermissions":[{"destination":"session",)"
                      R"("mode":"acceptEdits","type":"setMode"}]},"hookEventName":"PermissionRequest"}})" "\n");
    QTest::newRow("deny") << permissionBash << QByteArray(R"({"action":"deny"})")
                          << QByteArray(R"({"hookSpecificOutput":{"decision":{"behavior":"deny","message":"Abgelehnt in Quellix."},"hookEventName":"PermissionRequest"}})" "\n");
    QTest::newRow("no decision") << permissionBash << QByteArray(R"({"action":"none"})") << QByteArray();
    QTest::newRow("answer")
        << question << QByteArray(R"({"action":"answer","answers":{"Welche DB?":"JSON"}})")
        << QByteArray(R"({"hookSpecificOutput":{"hookEventName":"PreToolUse","permissionDecision":"allow","updatedInput":{"answers":{"Welche DB?":"JSON"},)"
                      R"("questions":[{"header":"DB","multiSelect":false,"options":[{"label":"SQLite"},{"label":"JSON"}],"question":"Welche DB?"}]}}})" "\n");
    QTest::newRow("prompt context") << prompt << QByteArray(R"({"action":"none","context":"/tmp/Skizze.png"})")
                                    << QByteArray(R"({"hookSpecificOutput":{"additionalContext":"/tmp/Skizze.png","hookEventName":"UserPromptSubmit"}})" "\n");
    QTest::newRow("prompt without context") << prompt << QByteArray(R"({"action":"none"})") << QByteArray();
}

void TestHookCli::printsDecision()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, output);
    const HookReply answer = *HookReply::decode(reply);
    AgentServer server(socketPath(), [&answer](const HookRequest&, HookReplyFunction send) { send(answer); });
    QVERIFY(server.start());
    const HookRun run = runHook(input);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.output, output);
    QCOMPARE(run.errors, QByteArray());
}

void TestHookCli::unansweredPromptGivesUp()
{
    // A prompt waits a short while only; nobody answering means no output.
    QList<HookReplyFunction> held;
    AgentServer server(socketPath(), [&held](const HookRequest&, HookReplyFunction reply) { held.append(reply); });
    QVERIFY(server.start());
    const HookRun run = runHook(prompt);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.output, QByteArray());
    QCOMPARE(held.size(), 1);
    held.first()(HookReply{HookReply::Action::none, std::nullopt, QStringLiteral("zu spät")}); // peer gone: ignored
}

void TestHookCli::closedOutputStillExitsZero()
{
    // The agent stops reading before the decision comes: the write fails
    // with EPIPE, and the hook still ends with status 0, not by signal.
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("event.json"));
    QFile file(input);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(permissionBash);
    file.close();
    // The decision is sent once the reader has closed its end and said so
    // with a file: the hook's write then has no one to go to.
    const QString readerGone = dir.filePath(QStringLiteral("reader-gone"));
    QList<HookReplyFunction> held;
    AgentServer server(socketPath(), [&held](const HookRequest&, HookReplyFunction send) { held.append(send); });
    QVERIFY(server.start());
    QProcess shell;
    shell.start(QStringLiteral("bash"),
                {QStringLiteral("-c"),
                 QStringLiteral("\"$0\" --hook < \"$1\" | { exec <&-; : > \"$2\"; }; echo \"${PIPESTATUS[0]}\""), hookBinary,
                 input, readerGone});
    QVERIFY(shell.waitForStarted());
    QTRY_VERIFY2_WITH_TIMEOUT(held.size() == 1 && QFileInfo::exists(readerGone),
                              "the request did not reach the agent or the reader did not close its end", 20000);
    held.first()(HookReply{HookReply::Action::allow});
    QTRY_VERIFY_WITH_TIMEOUT(shell.state() == QProcess::NotRunning, 20000);
    QCOMPARE(shell.readAllStandardOutput().trimmed(), QByteArray("0"));
}

void TestHookCli::oddReplies_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("output");
    const QByteArray allowed = R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}})" "\n";
    QTest::newRow("lone line feed") << permissionBash << QByteArray("\n") << QByteArray();
    QTest::newRow("unknown action") << permissionBash << QByteArray(R"({"action":"yes"})" "\n") << QByteArray();
    QTest::newRow("closed without a line") << permissionBash << QByteArray() << QByteArray();
    QTest::newRow("second line ignored") << permissionBash << QByteArray(R"({"action":"allow"})" "\n" R"({"action":"deny"})" "\n") << allowed;
    QTest::newRow("no line feed before close") << permissionBash << QByteArray(R"({"action":"allow"})") << allowed;
    QTest::newRow("answer to a call that does not wait") << stop << QByteArray(R"({"action":"allow"})" "\n") << QByteArray();
}

void TestHookCli::oddReplies()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, output);
    RawServer server(sent);
    QVERIFY(server.ok);
    const HookRun run = runHook(input);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.output, output);
}

void TestHookCli::loadsNoGuiLibrary()
{
    // The agent starts the hook for every tool call: it must stay on the
    // core libraries.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
    process.setProcessEnvironment(env);
    process.start(hookBinary, {QStringLiteral("--hook")});
    QVERIFY(process.waitForStarted(10000));
    process.write(stop);
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(30000));
    const QByteArray trace = process.readAllStandardError();
    QVERIFY2(trace.contains("libc.so"), "LD_DEBUG gave no trace");
    // An event that waits for nothing is sent on the C library alone.
    QVERIFY(!trace.contains("libQt6Core"));
    QVERIFY(!trace.contains("libquellix_core"));
    QVERIFY(!trace.contains("libQt6Gui"));
    QVERIFY(!trace.contains("libQt6Widgets"));
    QVERIFY(!trace.contains("libquellix_gui"));
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
}

QTEST_GUILESS_MAIN(TestHookCli)
#include "tst_hook_cli.moc"
