// The hook client's plain path against the hook protocol's Qt form: whatever
// the plain reader takes, it must send byte for byte what HookRequest::encode
// sends, and it must never send an event the Qt reader would drop.

#include "core/paths.h"
#include "features/agent/rules/hook_protocol.h"
#include "features/agent/rules/plain_json.h"
#include "features/agent/service/hook_cli.h"
#include "kit/json_value.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

namespace {

const std::string fixedId = "0F0E0D0C-0B0A-4908-8706-050403020100";

/// What the hook protocol sends for the input, or nothing when it drops it.
std::optional<QByteArray> qtLine(const QByteArray& input)
{
    const auto event = HookEvent::decode(input);
    if (!event)
        return std::nullopt;
    return HookRequest{QString::fromStdString(fixedId), false, *event}.encode();
}

/// Random JSON text, with the characters, numbers and shapes that decide
/// how a document is written: escapes, control characters, non-ASCII keys
/// on both sides of the surrogate range, whole and broken numbers.
class Maker {
public:
    explicit Maker(quint32 seed)
        : m_rng(seed)
    {
    }

    QByteArray text()
    {
        static const char* const pieces[] = {"a", "Z", "é", "ü", "€", "\xef\xbf\xbd", "\xf0\x9f\x98\x80", "\\n", "\\\"",
                                             "\\\\", "\\/", "\\u00e4", "\\u0001", "\\ud83d\\ude00", "\\ufffd", " ",
                                             "\\t", "\x7f", "\\u0000", "\\b"};
        QByteArray out = "\"";
        const int n = int(m_rng.bounded(6));
        for (int i = 0; i < n; ++i)
            out += pieces[m_rng.bounded(int(std::size(pieces)))];
        // Now and then something only the Qt reader takes or refuses.
        const int odd = int(m_rng.bounded(60));
        if (odd == 0)
            out += "\t";
        else if (odd == 1)
            out += "\\ud800";
        else if (odd == 2)
            out += "\xff";
        return out + '"';
    }

    QByteArray number()
    {
        static const char* const numbers[] = {"0", "-0", "7", "-12", "100", "1e2", "1.0", "2.5", "-0.125", "1e15",
                                              "999999999999999", "1000000000000000", "123456789012345678", "1e-7",
                                              "3.0e2", "0.1", "-1E3", "01", "1.", "+1", "1e400"};
        return numbers[m_rng.bounded(int(std::size(numbers)))];
    }

    QByteArray value(int depth)
    {
        switch (m_rng.bounded(depth > 3 ? 5 : 7)) {
        case 0:
            return text();
        case 1:
            return number();
        case 2:
            return m_rng.bounded(2) ? "true" : "false";
        case 3:
            return "null";
        case 4:
            return text();
        case 5: {
            QByteArray out = "[";
            const int n = int(m_rng.bounded(4));
            for (int i = 0; i < n; ++i)
                out += (i ? "," : "") + value(depth + 1);
            return out + ']';
        }
        default:
            return object(depth + 1, {});
        }
    }

    QByteArray object(int depth, const QList<QByteArray>& keys)
    {
        QByteArray out = "{";
        const int n = int(m_rng.bounded(5));
        bool first = true;
        for (int i = 0; i < n + int(keys.size()); ++i) {
            const QByteArray key = i < keys.size() ? '"' + keys[i] + '"' : text();
            out += (first ? "" : ",") + key + (m_rng.bounded(4) == 0 ? " : " : ":") + value(depth);
            first = false;
        }
        return out + '}';
    }

    /// A hook event: the two required keys most of the time, known keys
    /// with values of any type.
    QByteArray event()
    {
        static const char* const names[] = {"PostToolUse", "Stop", "Notification", "PreToolUse", "SessionStart",
                                            "PermissionRequest"};
        QByteArray out = "{";
        const auto add = [&](const QByteArray& key, const QByteArray& value) {
            out += (out.size() > 1 ? "," : "") + ('"' + key + "\":") + value;
        };
        if (m_rng.bounded(20) != 0)
            add("session_id", m_rng.bounded(30) ? text() : number());
        if (m_rng.bounded(20) != 0)
            add("hook_event_name", '"' + QByteArray(names[m_rng.bounded(int(std::size(names)))]) + '"');
        static const char* const known[] = {"cwd", "transcript_path", "tool_name", "tool_input", "tool_response",
                                            "prompt", "message", "permission_suggestions", "extra", "tool_use_id"};
        for (const char* key : known) {
            if (m_rng.bounded(2) == 0)
                continue;
            const bool textKey = std::string_view(key) != "tool_input" && std::string_view(key) != "tool_response"
                && std::string_view(key) != "permission_suggestions";
            add(key, textKey && m_rng.bounded(8) ? (m_rng.bounded(10) ? text() : QByteArray("null")) : value(0));
        }
        return out + '}';
    }

private:
    QRandomGenerator m_rng;
};

} // namespace

class TestHookPlain : public QObject {
    Q_OBJECT

private slots:
    void writesWhatQtWrites()
    {
        // Through JSONValue, as the hook protocol keeps the free-form parts.
        Maker maker(53);
        int taken = 0;
        for (int round = 0; round < 20000; ++round) {
            const QByteArray input = round % 2 ? maker.object(0, {}) : '[' + maker.value(0) + ']';
            const auto plain = PlainJson::parse(input.toStdString());
            QJsonParseError error;
            const QJsonDocument qt = QJsonDocument::fromJson(input, &error);
            if (!plain)
                continue;
            ++taken;
            QVERIFY2(error.error == QJsonParseError::NoError, input.constData());
            const JSONValue kept = qt.isObject() ? JSONValue::fromJson(qt.object()) : JSONValue::fromJson(qt.array());
            std::string written;
            PlainJson::write(*plain, written);
            QCOMPARE(QByteArray::fromStdString(written), kept.encode());
        }
        // The plain reader takes most documents, not only the trivial ones.
        QVERIFY(taken > 5000);
    }

    void refusesWhatItCannotWriteAlike_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("repeated key") << QByteArray(R"({"a":1,"a":2})");
        QTest::newRow("fraction") << QByteArray(R"([0.5])");
        QTest::newRow("large whole number") << QByteArray(R"([1e16])");
        QTest::newRow("lone surrogate") << QByteArray(R"(["\ud800"])");
        QTest::newRow("raw tab") << QByteArray("[\"a\tb\"]");
        QTest::newRow("bad UTF-8") << QByteArray("[\"\xc3\"]");
        QTest::newRow("scalar") << QByteArray("5");
        QTest::newRow("trailing text") << QByteArray(R"({} x)");
        QTest::newRow("leading zero") << QByteArray(R"([01])");
        QTest::newRow("deep") << QByteArray(300, '[') + QByteArray(300, ']');
        // Qt drops a byte order mark that opens a string without escapes.
        QTest::newRow("byte order mark opening a string") << QByteArray("[\"\xEF\xBB\xBF" "a\"]");
        QTest::newRow("byte order mark opening a key") << QByteArray("{\"\xEF\xBB\xBF" "a\":1}");
        QTest::newRow("escaped byte above 0x7f") << QByteArray("[\"\\\x80\"]");
    }
    void refusesWhatItCannotWriteAlike()
    {
        QFETCH(QByteArray, input);
        QVERIFY(!PlainJson::parse(input.toStdString()));
    }

    void keysSortAsQtSortsThem()
    {
        // UTF-16 order: a character beyond the BMP sorts before U+FFFD.
        QVERIFY(PlainJson::keyLess("\xf0\x9f\x98\x80", "\xef\xbf\xbd"));
        QVERIFY(!PlainJson::keyLess("\xef\xbf\xbd", "\xf0\x9f\x98\x80"));
        QVERIFY(PlainJson::keyLess("", "a"));
        QVERIFY(PlainJson::keyLess("B", "a"));
        QVERIFY(PlainJson::keyLess("a", "ab"));
        QVERIFY(!PlainJson::keyLess("ab", "ab"));
    }

    void requestLineIsTheProtocols()
    {
        Maker maker(56);
        int sent = 0;
        for (int round = 0; round < 20000; ++round) {
            const QByteArray input = maker.event();
            const std::string plain = HookCLI::requestLine(input.toStdString(), fixedId);
            const auto qt = qtLine(input);
            if (plain.empty()) {
                // Dropped, waiting or left to the full path: never the
                // other way round, a line for an event the protocol drops.
                continue;
            }
            ++sent;
            QVERIFY2(qt, input.constData());
            QCOMPARE(QByteArray::fromStdString(plain), *qt);
        }
        QVERIFY(sent > 2000);
    }

    void requestLineSkipsWhatWaitsOrFails_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("permission request") << QByteArray(R"({"session_id":"s","hook_event_name":"PermissionRequest"})");
        QTest::newRow("prompt") << QByteArray(R"({"session_id":"s","hook_event_name":"UserPromptSubmit","prompt":"x"})");
        QTest::newRow("question")
            << QByteArray(R"({"session_id":"s","hook_event_name":"PreToolUse","tool_name":"AskUserQuestion"})");
        QTest::newRow("no session") << QByteArray(R"({"hook_event_name":"Stop"})");
        QTest::newRow("number as cwd") << QByteArray(R"({"session_id":"s","hook_event_name":"Stop","cwd":5})");
        QTest::newRow("array") << QByteArray(R"([{"session_id":"s","hook_event_name":"Stop"}])");
        QTest::newRow("empty") << QByteArray("  \n");
    }
    void requestLineSkipsWhatWaitsOrFails()
    {
        QFETCH(QByteArray, input);
        QCOMPARE(HookCLI::requestLine(input.toStdString(), fixedId), std::string());
    }

    void socketPathFollowsTheDataFolder_data()
    {
        QTest::addColumn<QByteArray>("appData");
        QTest::addColumn<QByteArray>("xdgDataHome");
        QTest::addColumn<QByteArray>("home");
        QTest::newRow("data folder given") << QByteArray("/tmp/qx-data") << QByteArray("/srv") << QByteArray("/home/a");
        QTest::newRow("XDG data home") << QByteArray() << QByteArray("/srv/data") << QByteArray("/home/a");
        QTest::newRow("relative XDG data home") << QByteArray() << QByteArray("rel") << QByteArray("/home/a");
        QTest::newRow("home only") << QByteArray() << QByteArray() << QByteArray("/home/anna");
        QTest::newRow("no home") << QByteArray() << QByteArray() << QByteArray();
    }
    void socketPathFollowsTheDataFolder()
    {
        QFETCH(QByteArray, appData);
        QFETCH(QByteArray, xdgDataHome);
        QFETCH(QByteArray, home);
        const QByteArray saved[] = {qgetenv("APP_DATA"), qgetenv("XDG_DATA_HOME"), qgetenv("HOME")};
        const char* const names[] = {"APP_DATA", "XDG_DATA_HOME", "HOME"};
        const QByteArray values[] = {appData, xdgDataHome, home};
        for (int i = 0; i < 3; ++i) {
            if (values[i].isEmpty())
                qunsetenv(names[i]);
            else
                qputenv(names[i], values[i]);
        }
        const std::string plain = HookCLI::socketPath();
        const QString qt = Paths::dataFile(QStringLiteral("agent.sock"));
        for (int i = 0; i < 3; ++i)
            qputenv(names[i], saved[i]);
        QCOMPARE(QString::fromStdString(plain), qt);
    }
};

QTEST_GUILESS_MAIN(TestHookPlain)
#include "tst_hook_plain.moc"
