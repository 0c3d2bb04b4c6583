#include "features/agent/rules/hook_protocol.h"
#include "kit/json_value.h"

#include <QDateTime>
#include <QTest>

Q_DECLARE_METATYPE(JSONValue)
Q_DECLARE_METATYPE(std::optional<QByteArray>)

namespace {

JSONValue json(const char* text)
{
    const auto v = JSONValue::decode(QByteArray(text));
    if (!v)
        qFatal("bad fixture JSON: %s", text);
    return *v;
}

HookEvent hookEvent(const QByteArray& text)
{
    const auto e = HookEvent::decode(QByteArray(text));
    if (!e)
        qFatal("bad fixture event: %s", text.constData());
    return *e;
}

} // namespace

class TestHookProtocol : public QObject {
    Q_OBJECT

private slots:
    void jsonDecodes_data();
    void jsonDecodes();
    void jsonEquality_data();
    void jsonEquality();
    void jsonLookup();
    void jsonFoundation();
    void eventDecodes_data();
    void eventDecodes();
    void eventFlags_data();
    void eventFlags();
    void requestRoundTrip();
    void replyDecodes_data();
    void replyDecodes();
    void replyEncodes_data();
    void replyEncodes();
    void hookOutput_data();
    void hookOutput();
    void questionsParse();
    void questionAnswer_data();
    void questionAnswer();
    void readLine_data();
    void readLine();
};

void TestHookProtocol::jsonDecodes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<JSONValue>("expected");

    using O = JSONValue::Object;
    using A = JSONValue::Array;
    QTest::newRow("mixed object") << QByteArray(R"({"t":true,"n":1,"l":[null,"s"]})") << true
                                  << JSONValue::object(O{{"t", JSONValue::boolean(true)},
                                                         {"n", JSONValue::number(1)},
                                                         {"l", JSONValue::array(A{JSONValue(), JSONValue::string("s")})}});
    QTest::newRow("top-level null") << QByteArray("null") << true << JSONValue();
    QTest::newRow("false is a flag") << QByteArray("false") << true << JSONValue::boolean(false);
    QTest::newRow("fraction") << QByteArray("-2.5e3") << true << JSONValue::number(-2500);
    QTest::newRow("empty list") << QByteArray("[]") << true << JSONValue::array({});
    QTest::newRow("empty object") << QByteArray("{}") << true << JSONValue::object({});
    QTest::newRow("string") << QByteArray(R"("a\/b ü")") << true << JSONValue::string(QStringLiteral("a/b ü"));
    QTest::newRow("two values") << QByteArray("1,2") << false << JSONValue();
    QTest::newRow("closing bracket smuggled") << QByteArray("1],[2") << false << JSONValue();
    QTest::newRow("empty") << QByteArray("") << false << JSONValue();
    QTest::newRow("trailing garbage") << QByteArray("{} x") << false << JSONValue();
}

void TestHookProtocol::jsonDecodes()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(JSONValue, expected);
    const auto value = JSONValue::decode(text);
    QCOMPARE(value.has_value(), ok);
    if (ok) {
        QVERIFY(*value == expected);
        // Encoding and decoding again keeps the value.
        QVERIFY(JSONValue::decode(value->encode()) == expected);
    }
}

void TestHookProtocol::jsonEquality_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("key order") << QByteArray(R"({"a":1,"b":[2]})") << QByteArray(R"({"b":[2],"a":1})") << true;
    QTest::newRow("element order") << QByteArray("[1,2]") << QByteArray("[2,1]") << false;
    QTest::newRow("number is no flag") << QByteArray("1") << QByteArray("true") << false;
    QTest::newRow("integral and fraction") << QByteArray("1") << QByteArray("1.0") << true;
    QTest::newRow("null only null") << QByteArray("null") << QByteArray("false") << false;
    QTest::newRow("extra key") << QByteArray(R"({"a":1})") << QByteArray(R"({"a":1,"b":null})") << false;
    QTest::newRow("string and number") << QByteArray(R"("1")") << QByteArray("1") << false;
}

void TestHookProtocol::jsonEquality()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, equal);
    QCOMPARE(json(a) == json(b), equal);
    QCOMPARE(json(b) == json(a), equal);
}

void TestHookProtocol::jsonLookup()
{
    const JSONValue o = json(R"({"k":null,"s":"x"})");
    QVERIFY(o[QStringLiteral("k")].has_value());
    QVERIFY(o[QStringLiteral("k")]->isNull());
    QCOMPARE(o[QStringLiteral("s")]->stringValue(), std::optional<QString>(QStringLiteral("x")));
    QVERIFY(!o[QStringLiteral("missing")]);
    QVERIFY(!json(R"(["k"])")[QStringLiteral("k")]);
    QVERIFY(!json(R"("k")")[QStringLiteral("k")]);
    // The views answer only for their own case.
    QVERIFY(!json("1").boolValue());
    QVERIFY(!json("true").stringValue());
    QCOMPARE(json("true").boolValue(), std::optional<bool>(true));
}

void TestHookProtocol::jsonFoundation()
{
    const JSONValue value = json(R"({"a":[1,true,"s",null,{"x":-0.5}],"b":{}})");
    QVERIFY(JSONValue::from(value.foundation()) == value);

    QCOMPARE(JSONValue::from(QVariant(true)).kind(), JSONValue::Kind::Bool);
    QCOMPARE(JSONValue::from(QVariant(1)).kind(), JSONValue::Kind::Number);
    QCOMPARE(JSONValue::from(QVariant(1)).numberValue(), 1.0);
    QCOMPARE(JSONValue::from(QVariant(QDateTime::currentDateTimeUtc())).kind(), JSONValue::Kind::Null);
    QCOMPARE(JSONValue::from(QVariant(QByteArray("raw"))).kind(), JSONValue::Kind::Null);
    const QVariant null = value[QStringLiteral("a")]->arrayValue()->at(3).foundation();
    QCOMPARE(null.metaType().id(), int(QMetaType::Nullptr));
}

void TestHookProtocol::eventDecodes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");

    QTest::newRow("minimal") << QByteArray(R"({"session_id":"s","hook_event_name":"Stop"})") << true;
    QTest::newRow("unknown keys ignored") << QByteArray(R"({"session_id":"s","hook_event_name":"Stop","x":[1]})") << true;
    QTest::newRow("null optional is absent") << QByteArray(R"({"session_id":"s","hook_event_name":"Stop","cwd":null,"tool_input":null})") << true;
    QTest::newRow("no session") << QByteArray(R"({"hook_event_name":"Stop"})") << false;
    QTest::newRow("no event name") << QByteArray(R"({"session_id":"s"})") << false;
    QTest::newRow("session null") << QByteArray(R"({"session_id":null,"hook_event_name":"Stop"})") << false;
    QTest::newRow("session a number") << QByteArray(R"({"session_id":1,"hook_event_name":"Stop"})") << false;
    QTest::newRow("cwd a number") << QByteArray(R"({"session_id":"s","hook_event_name":"Stop","cwd":3})") << false;
    QTest::newRow("prompt a list") << QByteArray(R"({"session_id":"s","hook_event_name":"Stop","prompt":[]})") << false;
    QTest::newRow("a list") << QByteArray(R"([{"session_id":"s","hook_event_name":"Stop"}])") << false;
    QTest::newRow("empty input") << QByteArray() << false;
    QTest::newRow("cut off") << QByteArray(R"({"session_id":"s","hook_event_name":"Sto)") << false;
}

void TestHookProtocol::eventDecodes()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QCOMPARE(HookEvent::decode(text).has_value(), ok);
}

void TestHookProtocol::eventFlags_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("question");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("needsAnswer");
    QTest::addColumn<bool>("offersAlways");

    QTest::newRow("permission with suggestions")
        << QByteArray(R"({"session_id":"t","hook_event_name":"PermissionRequest","tool_name":"Bash","permission_suggestions":[{"type":"addRules"}]})")
        << false << false << true << true;
    QTest::newRow("permission, empty suggestions")
        << QByteArray(R"({"session_id":"t","hook_event_name":"PermissionRequest","permission_suggestions":[]})") << false << false << true << false;
    QTest::newRow("permission, suggestions not a list")
        << QByteArray(R"({"session_id":"t","hook_event_name":"PermissionRequest","permission_suggestions":{"a":1}})") << false << false << true << false;
    QTest::newRow("letter case differs") << QByteArray(R"({"session_id":"t","hook_event_name":"permissionRequest"})") << false << false << false << false;
    QTest::newRow("question") << QByteArray(R"({"session_id":"t","hook_event_name":"PreToolUse","tool_name":"AskUserQuestion"})") << true << true << true << false;
    QTest::newRow("question as permission request")
        << QByteArray(R"({"session_id":"t","hook_event_name":"PermissionRequest","tool_name":"AskUserQuestion"})") << false << true << true << false;
    QTest::newRow("other tool") << QByteArray(R"({"session_id":"t","hook_event_name":"PreToolUse","tool_name":"Bash"})") << false << false << false << false;
    QTest::newRow("question tool after use") << QByteArray(R"({"session_id":"t","hook_event_name":"PostToolUse","tool_name":"AskUserQuestion"})") << false << false << false << false;
}

void TestHookProtocol::eventFlags()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, question);
    QFETCH(bool, shown);
    QFETCH(bool, needsAnswer);
    QFETCH(bool, offersAlways);
    const HookEvent e = hookEvent(text);
    QCOMPARE(e.isQuestion(), question);
    QCOMPARE(e.showsQuestion(), shown);
    QCOMPARE(e.needsAnswer(), needsAnswer);
    QCOMPARE(e.offersAlways(), offersAlways);
}

void TestHookProtocol::requestRoundTrip()
{
    const HookEvent e = hookEvent(R"({"session_id":"t","hook_event_name":"PostToolUse","cwd":"/tmp/p","tool_name":"Edit",)"
                              R"("tool_input":{"file_path":"/tmp/p/a.swift","old_string":"a\nb","new_string":"b"},)"
                              R"("tool_response":[1,2.5,{"x":null}],"prompt":"p","message":"m","transcript_path":"/t",)"
                              R"("permission_suggestions":[]})");
    const HookRequest request{QStringLiteral("0E1A2B3C-0000-4000-8000-000000000000"), true, e};
    const QByteArray line = request.encode();
    QVERIFY(!line.contains('\n'));
    const auto back = HookRequest::decode(line);
    QVERIFY(back);
    QVERIFY(*back == request);

    // Only the ten keys of the event travel, absent ones not at all.
    const QByteArray minimal = HookRequest{QStringLiteral("x"), false, hookEvent(R"({"session_id":"s","hook_event_name":"Stop","extra":1})")}.encode();
    QCOMPARE(minimal, QByteArray(R"({"event":{"hook_event_name":"Stop","session_id":"s"},"id":"x","wait":false})"));

    QVERIFY(!HookRequest::decode(R"({"id":"x","event":{"session_id":"s","hook_event_name":"Stop"}})"));
    QVERIFY(!HookRequest::decode(R"({"id":"x","wait":1,"event":{"session_id":"s","hook_event_name":"Stop"}})"));
    QVERIFY(!HookRequest::decode(R"({"id":"x","wait":true})"));
    QVERIFY(!HookRequest::decode(R"({"id":"x","wait":true,"event":{"session_id":"s"}})"));
}

void TestHookProtocol::replyDecodes_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("action");

    QTest::newRow("none") << QByteArray(R"({"action":"none"})") << true << "none";
    QTest::newRow("answer with answers") << QByteArray(R"({"action":"answer","answers":{"Q?":"A, B"}})") << true << "answer";
    QTest::newRow("context") << QByteArray(R"({"action":"none","context":"c"})") << true << "none";
    QTest::newRow("null answers") << QByteArray(R"({"action":"allow","answers":null})") << true << "allow";
    QTest::newRow("unknown action") << QByteArray(R"({"action":"Allow"})") << false << "";
    QTest::newRow("no action") << QByteArray(R"({"context":"c"})") << false << "";
    QTest::newRow("answers not strings") << QByteArray(R"({"action":"answer","answers":{"Q":1}})") << false << "";
    QTest::newRow("answers a list") << QByteArray(R"({"action":"answer","answers":["a"]})") << false << "";
    QTest::newRow("context a number") << QByteArray(R"({"action":"none","context":2})") << false << "";
    QTest::newRow("empty line") << QByteArray("") << false << "";
}

void TestHookProtocol::replyDecodes()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, ok);
    QFETCH(QString, action);
    const auto reply = HookReply::decode(line);
    QCOMPARE(reply.has_value(), ok);
    if (ok) {
        QCOMPARE(HookReply::actionName(reply->action), action);
        QVERIFY(HookReply::decode(reply->encode()) == reply);
    }
}

void TestHookProtocol::replyEncodes_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("withAnswers");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QByteArray>("line");
    using A = HookReply::Action;
    QTest::newRow("none") << int(A::none) << false << QString() << QByteArray(R"({"action":"none"})");
    QTest::newRow("always") << int(A::always) << false << QString() << QByteArray(R"({"action":"always"})");
    QTest::newRow("answer") << int(A::answer) << true << QString() << QByteArray(R"({"action":"answer","answers":{"Welche DB?":"JSON"}})");
    QTest::newRow("context") << int(A::none) << false << QStringLiteral("/tmp/a.png") << QByteArray(R"({"action":"none","context":"/tmp/a.png"})");
}

void TestHookProtocol::replyEncodes()
{
    QFETCH(int, action);
    QFETCH(bool, withAnswers);
    QFETCH(QString, context);
    QFETCH(QByteArray, line);
    HookReply reply;
    reply.action = HookReply::Action(action);
    if (withAnswers)
        reply.answers = QMap<QString, QString>{{QStringLiteral("Welche DB?"), QStringLiteral("JSON")}};
    if (!context.isNull())
        reply.context = context;
    QCOMPARE(reply.encode(), line);
}

void TestHookProtocol::hookOutput_data()
{
    QTest::addColumn<QByteArray>("event");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("output"); // empty: nothing

    const QByteArray bash = R"({"session_id":"t","hook_event_name":"PermissionRequest","tool_name":"Bash","tool_input":{"command":"ls"}})";
    const QByteArray bashSuggesting = R"({"session_id":"t","hook_event_name":"PermissionRequest","tool_name":"Bash",)"
                                      R"("tool_input":{"command":"rm -rf build"},"permission_suggestions":[{"type":"addRules",)"
                                      R"("rules":[{"toolName":"Bash"}],"behavior":"allow","destination":"localSettings"}]})";
    const QByteArray question = R"({"session_id":"t","hook_event_name":"PreToolUse","tool_name":"AskUserQuestion",)"
                                R"("tool_input":{"questions":[{"question":"Welche DB?","header":"DB","options":[{"label":"SQLite"},{"label":"JSON"}]}],"answers":{"old":"x"}}})";
    const QByteArray questionList = R"({"session_id":"t","hook_event_name":"PreToolUse","tool_name":"AskUserQuestion","tool_input":[1]})";
    const QByteArray prompt = R"({"session_id":"t","hook_event_name":"UserPromptSubmit","prompt":"Schau"})";
    const QByteArray allow = R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}})";

    QTest::newRow("allow") << bash << QByteArray(R"({"action":"allow"})") << allow;
    QTest::newRow("always without suggestions is allow") << bash << QByteArray(R"({"action":"always"})") << allow;
    QTest::newRow("always keeps the suggestions")
        << bashSuggesting << QByteArray(R"({"action":"always"})")
        << QByteArray(R"({"hookSpecificOutput":{"decision":{"behavior":"allow","updatedPermissions":[{"behavior":"allow",)"
                      R"("destination":"localSettings","rules":[{"toolName":"Bash"}],"type":"addRules"}]},"hookEventName":"PermissionRequest"}})");
    QTest::newRow("allow ignores the suggestions") << bashSuggesting << QByteArray(R"({"action":"allow"})") << allow;
    QTest::newRow("deny")
        << bash << QByteArray(R"({"action":"deny"})")
        << QByteArray(R"({"hookSpecificOutput":{"decision":{"behavior":"deny","message":"Abgelehnt in Quellix."},"hookEventName":"PermissionRequest"}})");
    QTest::newRow("none on permission") << bash << QByteArray(R"({"action":"none"})") << QByteArray();
    QTest::newRow("answer on permission") << bash << QByteArray(R"({"action":"answer","answers":{"a":"b"}})") << QByteArray();
    QTest::newRow("answer replaces answers, keeps the rest")
        << question << QByteArray(R"({"action":"answer","answers":{"Welche DB?":"JSON"}})")
        << QByteArray(R"({"hookSpecificOutput":{"hookEventName":"PreToolUse","permissionDecision":"allow","updatedInput":{"answers":{"Welche DB?":"JSON"},)"
                      R"("questions":[{"header":"DB","options":[{"label":"SQLite"},{"label":"JSON"}],"question":"Welche DB?"}]}}})");
    QTest::newRow("answer without answers")
        << question << QByteArray(R"({"action":"answer"})")
        << QByteArray(R"({"hookSpecificOutput":{"hookEventName":"PreToolUse","permissionDecision":"allow","updatedInput":{"answers":{},)"
                      R"("questions":[{"header":"DB","options":[{"label":"SQLite"},{"label":"JSON"}],"question":"Welche DB?"}]}}})");
    QTest::newRow("answer, input not an object")
        << questionList << QByteArray(R"({"action":"answer","answers":{"Q":"A"}})")
        << QByteArray(R"({"hookSpecificOutput":{"hookEventName":"PreToolUse","permissionDecision":"allow","updatedInput":{"answers":{"Q":"A"}}}})");
    // The permission request the agent sends for its question tool when the
    // question itself got no answer: the answers travel inside the decision.
    const QByteArray questionPermission = R"({"session_id":"t","hook_event_name":"PermissionRequest","tool_name":"AskUserQuestion",)"
                                          R"("tool_input":{"questions":[{"question":"Welche DB?","options":[{"label":"SQLite"},{"label":"JSON"}],"multiSelect":false}]}})";
    QTest::newRow("answer on the question's permission request")
        << questionPermission << QByteArray(R"({"action":"answer","answers":{"Welche DB?":"JSON"}})")
        << QByteArray(R"({"hookSpecificOutput":{"decision":{"behavior":"allow","updatedInput":{"answers":{"Welche DB?":"JSON"},)"
                      R"("questions":[{"multiSelect":false,"options":[{"label":"SQLite"},{"label":"JSON"}],"question":"Welche DB?"}]}},)"
                      R"("hookEventName":"PermissionRequest"}})");
    QTest::newRow("answer without answers on the question's permission request")
        << questionPermission << QByteArray(R"({"action":"answer"})")
        << QByteArray(R"({"hookSpecificOutput":{"decision":{"behavior":"allow","updatedInput":{"answers":{},)"
                      R"("questions":[{"multiSelect":false,"options":[{"label":"SQLite"},{"label":"JSON"}],"question":"Welche DB?"}]}},)"
                      R"("hookEventName":"PermissionRequest"}})");
    QTest::newRow("terminal on the question's permission request") << questionPermission << QByteArray(R"({"action":"none"})") << QByteArray();
    QTest::newRow("deny on the question's permission request")
        << questionPermission << QByteArray(R"({"action":"deny"})")
        << QByteArray(R"({"hookSpecificOutput":{"decision":{"behavior":"deny","message":"Abgelehnt in Quellix."},"hookEventName":"PermissionRequest"}})");
    QTest::newRow("allow on question") << question << QByteArray(R"({"action":"allow"})") << QByteArray();
    QTest::newRow("deny on question") << question << QByteArray(R"({"action":"deny"})") << QByteArray();
    QTest::newRow("context on prompt")
        << prompt << QByteArray(R"({"action":"none","context":"Dateien: /tmp/Skizze.png"})")
        << QByteArray(R"({"hookSpecificOutput":{"additionalContext":"Dateien: /tmp/Skizze.png","hookEventName":"UserPromptSubmit"}})");
    QTest::newRow("allow with context on prompt")
        << prompt << QByteArray(R"({"action":"allow","context":"c"})")
        << QByteArray(R"({"hookSpecificOutput":{"additionalContext":"c","hookEventName":"UserPromptSubmit"}})");
    QTest::newRow("empty context on prompt") << prompt << QByteArray(R"({"action":"none","context":""})") << QByteArray();
    QTest::newRow("no context on prompt") << prompt << QByteArray(R"({"action":"none"})") << QByteArray();
    QTest::newRow("context on permission is ignored")
        << bash << QByteArray(R"({"action":"none","context":"c"})") << QByteArray();
    QTest::newRow("letter case of the event")
        << QByteArray(R"({"session_id":"t","hook_event_name":"permissionrequest"})") << QByteArray(R"({"action":"allow"})") << QByteArray();
}

void TestHookProtocol::hookOutput()
{
    QFETCH(QByteArray, event);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, output);
    const auto e = HookEvent::decode(event);
    const auto r = HookReply::decode(reply);
    QVERIFY(e && r);
    const auto text = HookOutput::json(*e, *r);
    if (output.isEmpty()) {
        QVERIFY2(!text, text ? text->constData() : "");
    } else {
        QVERIFY(text);
        QCOMPARE(*text, output);
    }
}

void TestHookProtocol::questionsParse()
{
    const auto input = JSONValue::decode(R"({"questions":[
        {"question":"Welche DB?","header":"DB","multiSelect":true,
         "options":[{"label":"SQLite","description":"klein"},"JSON",{"label":"X","description":""},{"description":"no label"},7,
                    {"label":"SQLite","description":"zweite"}]},
        {"question":3,"options":["a"]},
        {},
        "not an object",
        {"question":"Nur Text","multiSelect":"yes","header":1,"options":{"a":1}}
    ]})");
    QVERIFY(input);
    const QList<AgentQuestion> questions = AgentQuestion::parse(input);
    QCOMPARE(questions.size(), 2);
    QCOMPARE(questions[0].question, QStringLiteral("Welche DB?"));
    QCOMPARE(questions[0].id(), QStringLiteral("Welche DB?"));
    QCOMPARE(questions[0].header, QStringLiteral("DB"));
    QVERIFY(questions[0].multiSelect);
    QCOMPARE(questions[0].options, (QStringList{"SQLite", "JSON", "X", "SQLite"}));
    QCOMPARE(questions[0].descriptions, (QMap<QString, QString>{{"SQLite", "zweite"}}));
    QCOMPARE(questions[1].question, QStringLiteral("Nur Text"));
    QCOMPARE(questions[1].header, QString());
    QVERIFY(!questions[1].multiSelect);
    QVERIFY(questions[1].options.isEmpty());

    QVERIFY(AgentQuestion::parse(std::nullopt).isEmpty());
    QVERIFY(AgentQuestion::parse(JSONValue::decode(R"({"questions":{}})")).isEmpty());
    QVERIFY(AgentQuestion::parse(JSONValue::decode(R"(["questions"])")).isEmpty());
}

void TestHookProtocol::questionAnswer_data()
{
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QString>("answer");
    QTest::newRow("option order") << QStringList{"B", "A"} << "A, B";
    QTest::newRow("unknown ignored") << QStringList{"Z", "C"} << "C";
    QTest::newRow("nothing") << QStringList{} << "";
}

void TestHookProtocol::questionAnswer()
{
    QFETCH(QStringList, chosen);
    QFETCH(QString, answer);
    AgentQuestion q;
    q.options = {"A", "B", "C"};
    QCOMPARE(q.answer(QSet<QString>(chosen.begin(), chosen.end())), answer);
}

void TestHookProtocol::readLine_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks"); // what each read gives, then end of input
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<std::optional<QByteArray>>("line");

    using L = QList<QByteArray>;
    const qint64 big = HookFraming::lineLimit;
    QTest::newRow("rest after the feed dropped") << L{"abc\ndef"} << big << std::optional<QByteArray>("abc");
    QTest::newRow("end without feed") << L{"abc"} << big << std::optional<QByteArray>("abc");
    QTest::newRow("only end") << L{} << big << std::optional<QByteArray>();
    QTest::newRow("lone feed is an empty line") << L{"\n"} << big << std::optional<QByteArray>("");
    QTest::newRow("line over chunks") << L{"ab", "cd", "e\nf", "never read"} << big << std::optional<QByteArray>("abcde");
    QTest::newRow("limit cuts after the crossing chunk") << L{"abc", "def", "ghi\n"} << qint64(4) << std::optional<QByteArray>("abcdef");
    QTest::newRow("feed in the first chunk beats the limit") << L{"abcdefgh\n"} << qint64(4) << std::optional<QByteArray>("abcdefgh");
    QTest::newRow("zero limit reads nothing") << L{"abc\n"} << qint64(0) << std::optional<QByteArray>();
    QTest::newRow("full chunk then feed")
        << L{QByteArray(HookFraming::chunkSize, 'x'), "y\n"} << big << std::optional<QByteArray>(QByteArray(HookFraming::chunkSize, 'x') + 'y');
}

void TestHookProtocol::readLine()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(qint64, limit);
    QFETCH(std::optional<QByteArray>, line);
    int next = 0;
    const auto result = HookFraming::readLine(
        [&](char* buffer, qint64 size) -> qint64 {
            if (next >= chunks.size())
                return 0;
            const QByteArray& chunk = chunks[next++];
            const qint64 n = std::min<qint64>(size, chunk.size());
            std::memcpy(buffer, chunk.constData(), static_cast<size_t>(n));
            return n;
        },
        limit);
    QCOMPARE(result.has_value(), line.has_value());
    if (line)
        QCOMPARE(*result, *line);
}

QTEST_GUILESS_MAIN(TestHookProtocol)
#include "tst_hook_protocol.moc"
