// Folding hook events into sessions.

#include "features/agent/rules/agent_reducer.h"

#include <QFile>
#include <QTest>
#include <QTimeZone>

namespace {

const QString kSession = QStringLiteral("8d1c6a52-3f0e-4b8e-9d7a-1e2f3a4b5c6d");

QDateTime at(double seconds)
{
    return QDateTime(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc()).addMSecs(static_cast<qint64>(seconds * 1000));
}

HookEvent fixtureEvent(const QString& name)
{
    QFile file(QStringLiteral(QUELLIX_TEST_DATA "/agent/events/") + name + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture missing: %s", qPrintable(name));
    auto e = HookEvent::decode(file.readAll());
    if (!e)
        qFatal("fixture does not decode: %s", qPrintable(name));
    return *e;
}

HookEvent made(const QString& name, const QString& tool = {}, const std::optional<JSONValue>& input = std::nullopt)
{
    HookEvent e;
    e.sessionID = QStringLiteral("s");
    e.eventName = name;
    if (!tool.isEmpty())
        e.toolName = tool;
    e.toolInput = input;
    return e;
}

JSONValue json(const char* text)
{
    auto v = JSONValue::decode(QByteArray(text));
    if (!v)
        qFatal("bad JSON in test: %s", text);
    return *v;
}

} // namespace

Q_DECLARE_METATYPE(AgentSession::Status)
Q_DECLARE_METATYPE(AgentStep::Kind)

class TestAgentReducer final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eventsFromTheAgent_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<AgentSession::Status>("status");
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("newSteps");
        QTest::addColumn<AgentStep::Kind>("kind");
        QTest::addColumn<QString>("label");
        using S = AgentSession::Status;
        using K = AgentStep::Kind;
        QTest::newRow("SessionStart") << "session_start" << S::waiting << "Bereit" << 0 << K::other << "";
        QTest::newRow("UserPromptSubmit") << "user_prompt_submit" << S::working << "Denkt nach…" << 1 << K::prompt
                                          << "Der Warenkorb-Test schlägt fehl, bitte reparieren";
        QTest::newRow("PreToolUse Bash") << "pre_bash" << S::working << "Show working tree status" << 0 << K::other << "";
        QTest::newRow("PostToolUse Bash test") << "post_bash" << S::working << "Testet: npm test -- cart" << 1
                                               << K::test << "Testet: npm test -- cart";
        QTest::newRow("PostToolUse Edit") << "post_edit" << S::working << "Bearbeitet cart.ts" << 1 << K::edit
                                          << "Bearbeitet cart.ts";
        QTest::newRow("PostToolUse MultiEdit") << "post_multiedit" << S::working << "Bearbeitet price.ts" << 1
                                               << K::edit << "Bearbeitet price.ts";
        QTest::newRow("PostToolUse Write") << "post_write" << S::working << "Schreibt cart.test.ts" << 1 << K::edit
                                           << "Schreibt cart.test.ts";
        QTest::newRow("PostToolUse Read") << "post_read" << S::working << "Liest cart.ts" << 1 << K::read
                                          << "Liest cart.ts";
        QTest::newRow("PreToolUse Grep") << "pre_grep" << S::working << "Sucht «discount\\s*-»" << 0 << K::other << "";
        QTest::newRow("PreToolUse WebFetch") << "pre_webfetch" << S::working << "Liest docs.example.org" << 0
                                             << K::other << "";
        QTest::newRow("PermissionRequest Bash") << "permission_bash" << S::needsPermission
                                                << "Möchte: Clean and rebuild the bundle" << 0 << K::other << "";
        QTest::newRow("PermissionRequest Edit") << "permission_edit" << S::needsPermission
                                                << "Möchte: Bearbeitet package.json" << 0 << K::other << "";
        QTest::newRow("AskUserQuestion") << "ask_user_question" << S::asking << "Stellt eine Frage" << 0 << K::other
                                         << "";
        QTest::newRow("PermissionRequest AskUserQuestion") << "permission_ask_user_question" << S::asking
                                                           << "Stellt eine Frage" << 0 << K::other << "";
        QTest::newRow("Notification") << "notification" << S::waiting << "Claude needs your permission to use Bash" << 0
                                      << K::other << "";
        QTest::newRow("Stop") << "stop" << S::waiting << "Wartet auf deine nächste Nachricht" << 1 << K::done
                              << "Fertig";
        QTest::newRow("SubagentStop") << "subagent_stop" << S::waiting << "Bereit" << 0 << K::other << "";
        QTest::newRow("SessionEnd") << "session_end" << S::ended << "Beendet" << 0 << K::other << "";
    }
    void eventsFromTheAgent()
    {
        QFETCH(QString, fixture);
        QFETCH(AgentSession::Status, status);
        QFETCH(QString, current);
        QFETCH(int, newSteps);
        QFETCH(AgentStep::Kind, kind);
        QFETCH(QString, label);

        AgentSessions sessions;
        AgentReducer::apply(fixtureEvent(QStringLiteral("session_start")), sessions, at(0));
        AgentReducer::apply(fixtureEvent(fixture), sessions, at(10));
        QCOMPARE(sessions.size(), 1);
        const AgentSession s = sessions.value(kSession);
        QCOMPARE(s.status, status);
        QCOMPARE(s.current, current);
        QCOMPARE(s.steps.size(), newSteps);
        QCOMPARE(s.updated, at(10));
        QCOMPARE(s.started, at(0));
        QCOMPARE(s.cwd, QStringLiteral("/home/anna/shop"));
        QVERIFY(s.transcriptPath && s.transcriptPath->endsWith(QLatin1String(".jsonl")));
        if (newSteps > 0) {
            QCOMPARE(s.steps.last().kind, kind);
            QCOMPARE(s.steps.last().label, label);
            QCOMPARE(s.steps.last().time, at(10));
        }
    }

    void shellStepKeepsCommandAndOutput()
    {
        AgentSessions sessions;
        AgentReducer::apply(fixtureEvent(QStringLiteral("post_bash")), sessions, at(0));
        QCOMPARE(sessions.value(kSession).steps.at(0).detail,
                 QStringLiteral("$ npm test -- cart\nFAIL src/cart.test.ts\n  1 failed, 41 passed"));
    }

    void changedFiles()
    {
        AgentSessions sessions;
        AgentReducer::apply(fixtureEvent(QStringLiteral("post_edit")), sessions, at(0));
        AgentReducer::apply(fixtureEvent(QStringLiteral("post_multiedit")), sessions, at(1));
        AgentReducer::apply(fixtureEvent(QStringLiteral("post_write")), sessions, at(2));
        HookEvent second = fixtureEvent(QStringLiteral("post_edit"));
        second.toolInput = json(R"({"file_path":"/home/anna/shop/src/cart.ts","old_string":"x","new_string":"y"})");
        AgentReducer::apply(second, sessions, at(3));
        // Read, NotebookEdit and an Edit without a path change nothing.
        AgentReducer::apply(fixtureEvent(QStringLiteral("post_read")), sessions, at(4));
        HookEvent notebook = made(QStringLiteral("PostToolUse"), QStringLiteral("NotebookEdit"),
                                  json(R"({"notebook_path":"/n.ipynb","new_source":"x"})"));
        notebook.sessionID = kSession;
        AgentReducer::apply(notebook, sessions, at(5));
        HookEvent pathless = made(QStringLiteral("PostToolUse"), QStringLiteral("Edit"), json(R"({"old_string":"a"})"));
        pathless.sessionID = kSession;
        AgentReducer::apply(pathless, sessions, at(6));

        const QList<FileChange> files = sessions.value(kSession).files;
        QCOMPARE(files.size(), 3);
        QCOMPARE(files.at(0), (FileChange{"/home/anna/shop/src/cart.ts", 2, "x", "y"}));
        QCOMPARE(files.at(1), (FileChange{"/home/anna/shop/src/price.ts", 1, "const rate = 0.08;\nround(x)\n",
                                          "const rate = 0.081;\nroundTo5(x)\n"}));
        QCOMPARE(files.at(2).oldText, QString());
        QCOMPARE(files.at(2).newText, QStringLiteral("import { total } from './cart';\n\ntest('rabatt', () => {});\n"));
        QCOMPARE(files.at(2).fileName(), QStringLiteral("cart.test.ts"));
        const auto steps = sessions.value(kSession).steps;
        QCOMPARE(steps.at(steps.size() - 2).label, QStringLiteral("Bearbeitet n.ipynb"));
    }

    void changedTextIsCapped()
    {
        AgentSessions sessions;
        const QString big(AgentReducer::maxDiffCharacters + 10, QLatin1Char('a'));
        JSONValue::Object input{{"file_path", JSONValue::string("/big.txt")}, {"content", JSONValue::string(big)}};
        AgentReducer::apply(made(QStringLiteral("PostToolUse"), QStringLiteral("Write"), JSONValue::object(input)),
                            sessions, at(0));
        QCOMPARE(sessions.value("s").files.at(0).newText.size(), AgentReducer::maxDiffCharacters);
    }

    void turnTime()
    {
        AgentSessions sessions;
        AgentReducer::apply(made(QStringLiteral("Stop")), sessions, at(0));
        QVERIFY(!sessions.value("s").lastTurn);
        QCOMPARE(sessions.value("s").steps.last().label, QStringLiteral("Fertig"));

        AgentReducer::apply(made(QStringLiteral("UserPromptSubmit")), sessions, at(10));
        QCOMPARE(sessions.value("s").turnStart, at(10));
        AgentReducer::apply(made(QStringLiteral("UserPromptSubmit")), sessions, at(20));
        AgentReducer::apply(made(QStringLiteral("Stop")), sessions, at(115));
        const AgentSession s = sessions.value("s");
        QCOMPARE(s.lastTurn, 95.0);
        QVERIFY(!s.turnStart);
        QCOMPARE(s.turns, 2);
    }

    void pruning()
    {
        AgentSessions sessions;
        HookEvent old = made(QStringLiteral("SessionStart"));
        old.sessionID = QStringLiteral("old");
        HookEvent recent = made(QStringLiteral("SessionStart"));
        recent.sessionID = QStringLiteral("recent");
        AgentReducer::apply(old, sessions, at(0));
        AgentReducer::apply(recent, sessions, at(60));
        AgentReducer::prune(sessions, at(6 * 3600 - 1));
        QCOMPARE(sessions.size(), 2);
        // Exactly six hours after its last event a session goes, also when
        // another session's event is what prunes it.
        AgentReducer::apply(made(QStringLiteral("Notification")), sessions, at(6 * 3600));
        QVERIFY(!sessions.contains("old"));
        QVERIFY(sessions.contains("recent"));
        QVERIFY(sessions.contains("s"));
        AgentReducer::prune(sessions, at(60 + 6 * 3600));
        QVERIFY(!sessions.contains("recent"));
    }

    void stepsKeepTheNewest()
    {
        AgentSessions sessions;
        for (int i = 0; i < 100; ++i) {
            JSONValue::Object input{{"file_path", JSONValue::string(QStringLiteral("/f%1").arg(i))}};
            AgentReducer::apply(made(QStringLiteral("PostToolUse"), QStringLiteral("Read"), JSONValue::object(input)),
                                sessions, at(i));
        }
        const auto steps = sessions.value("s").steps;
        QCOMPARE(steps.size(), AgentReducer::maxSteps);
        QCOMPARE(steps.first().label, QStringLiteral("Liest f40"));
        QCOMPARE(steps.last().label, QStringLiteral("Liest f99"));
    }

    void resolved()
    {
        AgentSessions sessions;
        AgentReducer::apply(fixtureEvent(QStringLiteral("permission_bash")), sessions, at(0));
        AgentReducer::resolved(kSession, sessions, at(5));
        QCOMPARE(sessions.value(kSession).status, AgentSession::Status::working);
        QCOMPARE(sessions.value(kSession).current, QStringLiteral("Weiter…"));
        QCOMPARE(sessions.value(kSession).updated, at(5));

        AgentReducer::apply(fixtureEvent(QStringLiteral("stop")), sessions, at(6));
        const AgentSession before = sessions.value(kSession);
        AgentReducer::resolved(kSession, sessions, at(9));
        QCOMPARE(sessions.value(kSession), before);
        AgentReducer::resolved(QStringLiteral("unknown"), sessions, at(9));
        QCOMPARE(sessions.size(), 1);
    }

    void describe_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("input");
        QTest::addColumn<AgentStep::Kind>("kind");
        QTest::addColumn<QString>("label");
        using K = AgentStep::Kind;
        QTest::newRow("mcp") << "mcp__github__create_issue" << "{}" << K::other << "Werkzeug create_issue";
        QTest::newRow("mcp empty pieces") << "mcp__a____b__" << "{}" << K::other << "Werkzeug b";
        QTest::newRow("grep") << "Grep" << R"({"pattern":"abc"})" << K::search << "Sucht «abc»";
        QTest::newRow("glob") << "Glob" << "{\"pattern\":\"**/*.ts\"}" << K::search << "Sucht Dateien **/*.ts";
        QTest::newRow("web search") << "WebSearch" << R"({"query":"qt6 json"})" << K::web << "Sucht im Web: qt6 json";
        QTest::newRow("fetch without host") << "WebFetch" << R"({"url":"not a link"})" << K::web << "Liest eine Webseite";
        QTest::newRow("fetch file link") << "WebFetch" << R"({"url":"file:///etc/passwd"})" << K::web
                                         << "Liest eine Webseite";
        QTest::newRow("bash empty description wins") << "Bash" << R"({"command":"ls","description":""})" << K::run << "";
        QTest::newRow("bash test beats description")
            << "Bash" << R"({"command":"cargo test --all","description":"Run"})" << K::test << "Testet: cargo test --all";
        QTest::newRow("bash without description") << "Bash" << R"({"command":"ls  -la\n/tmp"})" << K::run
                                                  << "Führt aus: ls -la /tmp";
        QTest::newRow("bash without input") << "Bash" << "" << K::run << "Führt aus: ";
        QTest::newRow("notebook path") << "NotebookEdit" << R"({"notebook_path":"/a/b.ipynb"})" << K::edit
                                       << "Bearbeitet b.ipynb";
        QTest::newRow("read via path key") << "Read" << R"({"path":"/x/y.md"})" << K::read << "Liest y.md";
        QTest::newRow("read mistyped path") << "Read" << R"({"file_path":3})" << K::read << "Liest ";
        QTest::newRow("todo") << "TodoWrite" << R"({"todos":[]})" << K::plan << "Aktualisiert den Plan";
        QTest::newRow("task") << "Task" << R"({"description":"Tests durchsehen"})" << K::agent
                              << "Agent: Tests durchsehen";
        QTest::newRow("question") << "AskUserQuestion" << "{}" << K::other << "Stellt eine Frage";
        QTest::newRow("other") << "KillShell" << "{}" << K::other << "KillShell";
        QTest::newRow("empty") << "" << "" << K::other << "Arbeitet";
    }
    void describe()
    {
        QFETCH(QString, tool);
        QFETCH(QString, input);
        QFETCH(AgentStep::Kind, kind);
        QFETCH(QString, label);
        const std::optional<JSONValue> value =
            input.isEmpty() ? std::nullopt : std::optional<JSONValue>(json(input.toUtf8().constData()));
        const auto [k, l] = AgentReducer::describe(tool, value);
        QCOMPARE(k, kind);
        QCOMPARE(l, label);
    }

    void terminalText()
    {
        const auto input = json(R"({"command":"make"})");
        QCOMPARE(AgentReducer::terminalText("Bash", input, json(R"({"stdout":"ok","stderr":""})")),
                 QStringLiteral("$ make\nok"));
        QCOMPARE(AgentReducer::terminalText("Bash", input, json(R"({"stdout":"a","stderr":"b"})")),
                 QStringLiteral("$ make\na\nb"));
        QCOMPARE(AgentReducer::terminalText("Bash", input, JSONValue::string("plain")), QStringLiteral("$ make\nplain"));
        QCOMPARE(AgentReducer::terminalText("Bash", input, std::nullopt), QStringLiteral("$ make"));
        QCOMPARE(AgentReducer::terminalText("Read", input, std::nullopt), QString());
        QCOMPARE(AgentReducer::terminalText("Bash", json(R"({"cmd":"x"})"), std::nullopt), QString());
        const QString longOut(5000, QLatin1Char('x'));
        QCOMPARE(AgentReducer::terminalText("Bash", input, JSONValue::string(longOut)).size(),
                 AgentReducer::maxDetailCharacters);
    }

    void shortened_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("result");
        QTest::newRow("collapse") << "  zwei  Zeilen\n\tmit   Abstand " << 120 << "zwei Zeilen mit Abstand";
        QTest::newRow("exact limit") << "abcde" << 5 << "abcde";
        QTest::newRow("cut") << "abcdef" << 5 << "abcd…";
        QTest::newRow("300 characters") << QString(300, QLatin1Char('p')) << 120 << QString(119, QLatin1Char('p')) + "…";
        QTest::newRow("emoji counts once") << "👩‍💻👩‍💻👩‍💻" << 3 << "👩‍💻👩‍💻👩‍💻";
        QTest::newRow("emoji not split") << "👩‍💻👩‍💻👩‍💻👩‍💻" << 3 << "👩‍💻👩‍💻…";
        QTest::newRow("only blanks") << " \n " << 10 << "";
    }
    void shortened()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, result);
        QCOMPARE(AgentReducer::shortened(text, limit), result);
    }

    void isTest()
    {
        QVERIFY(AgentReducer::isTest("python -m pytest -q"));
        QVERIFY(AgentReducer::isTest("npx vitest run"));
        QVERIFY(AgentReducer::isTest("make test"));
        QVERIFY(!AgentReducer::isTest("Make Test"));
        QVERIFY(!AgentReducer::isTest("npm install"));
    }
};

QTEST_GUILESS_MAIN(TestAgentReducer)
#include "tst_agent_reducer.moc"
