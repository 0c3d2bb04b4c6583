// The usage readers' line reader against Qt's JSON reader: it must take and
// refuse the same lines, and the Claude reader built on it must count what
// a reader that parses every line in full counts.

#include "features/usage/rules/json_line.h"
#include "features/usage/rules/usage_json.h"
#include "features/usage/rules/usage_readers.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

namespace {

/// Random JSON lines with the faults Qt's reader cares about mixed in.
class Maker {
public:
    explicit Maker(quint32 seed)
        : m_rng(seed)
    {
    }

    int pick(int n) { return int(m_rng.bounded(n)); }

    QByteArray text()
    {
        static const char* const pieces[] = {"a", "ok", "é", "€", "\xf0\x9f\x98\x80", "\\n", "\\\"", "\\\\", "\\/",
                                             "\\u00e4", "\\ud83d\\ude00", "\\ud800", "\\udc00x", "\\a", "\t", "\x01",
                                             "assistant", "\\u0061"};
        QByteArray out = "\"";
        for (int i = pick(5); i > 0; --i)
            out += pieces[pick(int(std::size(pieces)))];
        switch (pick(40)) {
        case 0:
            out += "\\u12";
            break;
        case 1:
            out += "\xc3";
            break;
        case 2:
            out += "\xed\xa0\x80";
            break;
        case 3:
            out += "\\\xc3\xa9";
            break;
        default:
            break;
        }
        return out + '"';
    }

    QByteArray number()
    {
        static const char* const numbers[] = {"0", "-0", "12", "-7", "1.5", "10.0", "1e3", "1.", ".5", "-.5", "01",
                                              "+1", "-", "1e", "1e400", "2.4e-324", "9223372036854775807",
                                              "9223372036854775808", "-9223372036854775809", "1e19", "3"};
        return numbers[pick(int(std::size(numbers)))];
    }

    QByteArray value(int depth)
    {
        switch (pick(depth > 3 ? 5 : 7)) {
        case 0:
        case 4:
            return text();
        case 1:
            return number();
        case 2:
            return pick(2) ? "true" : (pick(8) ? "false" : "fals");
        case 3:
            return pick(10) ? "null" : "nul";
        case 5: {
            QByteArray out = "[";
            for (int i = pick(4); i > 0; --i)
                out += value(depth + 1) + (i > 1 ? "," : "");
            return out + (pick(30) ? "]" : ",]");
        }
        default:
            return object(depth + 1, {});
        }
    }

    QByteArray object(int depth, QList<std::pair<QByteArray, QByteArray>> fixed)
    {
        QList<std::pair<QByteArray, QByteArray>> members = std::move(fixed);
        for (int i = pick(4); i > 0; --i)
            members.insert(pick(int(members.size()) + 1), {text(), value(depth)});
        QByteArray out = pick(10) ? "{" : " { ";
        for (qsizetype i = 0; i < members.size(); ++i)
            out += (i ? (pick(10) ? "," : " , ") : "") + members[i].first + (pick(10) ? ":" : " : ") + members[i].second;
        return out + (pick(40) ? "}" : "");
    }

    /// A transcript line of the kinds the Claude reader looks at.
    QByteArray claudeLine()
    {
        const auto quoted = [](const char* s) -> QByteArray { return '"' + QByteArray(s) + '"'; };
        QList<std::pair<QByteArray, QByteArray>> usage;
        static const char* const keys[] = {"input_tokens", "output_tokens", "cache_read_input_tokens",
                                           "cache_creation_input_tokens"};
        for (const char* key : keys)
            if (pick(4))
                usage.append({quoted(key), pick(6) ? QByteArray::number(pick(5000)) : number()});
        QList<std::pair<QByteArray, QByteArray>> message;
        if (pick(5))
            message.append({quoted("id"), pick(10) ? quoted(pick(2) ? "m1" : "m2") : value(2)});
        if (pick(3))
            message.append({quoted("model"), pick(10) ? quoted(pick(2) ? "opus" : "sonnet") : value(2)});
        if (pick(6))
            message.append({quoted("usage"), pick(10) ? object(2, usage) : value(2)});
        if (pick(3))
            message.append({quoted("content"), value(1)});
        QList<std::pair<QByteArray, QByteArray>> top;
        if (pick(4))
            top.append({quoted("type"), pick(5) ? quoted(pick(3) ? "assistant" : "user") : value(1)});
        if (pick(3))
            top.append({quoted("cwd"), pick(5) ? quoted(pick(2) ? "/work/a" : "") : value(1)});
        if (pick(3))
            top.append({quoted("timestamp"), pick(5) ? quoted(pick(2) ? "2026-12-01T10:00:00.000Z" : "2026-12-02T23:59:59+02:00")
                                                     : value(1)});
        if (pick(5))
            top.append({quoted("message"), pick(10) ? object(1, message) : value(1)});
        if (pick(12) == 0 && !top.isEmpty())
            top.append(top.at(pick(int(top.size())))); // a repeated key
        QByteArray line = object(0, top);
        if (pick(25) == 0)
            line.chop(pick(int(line.size())) + 1); // cut off while written
        if (pick(25) == 0)
            line += pick(2) ? " x" : " \r";
        return line;
    }

private:
    QRandomGenerator m_rng;
};

/// The Claude reader's rules on Qt's full parse of every line.
struct Reference {
    ModelTokens models;
    QString detail;
    std::optional<QDateTime> newest;
    QHash<QString, qint64> messages;

    explicit Reference(const QList<QByteArray>& lines)
    {
        QHash<QString, std::pair<QString, qint64>> byId;
        QStringList order;
        int anonymous = 0;
        for (const QByteArray& line : lines) {
            const auto object = UsageJson::object(line);
            if (!object)
                continue;
            if (const auto cwd = UsageJson::text(object->value(u"cwd")); cwd && !cwd->isEmpty())
                detail = *cwd;
            if (const auto stamp = UsageJson::text(object->value(u"timestamp")))
                if (const auto time = ModelUsageTime::iso(*stamp); time && (!newest || *time > *newest))
                    newest = time;
            if (object->value(u"type") != QJsonValue(QStringLiteral("assistant")))
                continue;
            const QJsonValue message = object->value(u"message");
            if (!message.isObject() || !message[u"usage"].isObject())
                continue;
            const auto given = UsageJson::text(message[u"id"]);
            const QString id = given ? QStringLiteral("id:") + *given : QStringLiteral("anon-") + QString::number(++anonymous);
            qint64 tokens = 0;
            for (const char* key : {"input_tokens", "output_tokens", "cache_read_input_tokens", "cache_creation_input_tokens"})
                tokens = saturatingAdd(tokens, UsageJson::integer(message[u"usage"][QLatin1String(key)]).value_or(0));
            if (!byId.contains(id))
                order.append(id);
            byId.insert(id, {UsageJson::text(message[u"model"]).value_or(QStringLiteral("claude")), tokens});
        }
        for (const QString& id : std::as_const(order)) {
            const auto& [model, tokens] = byId[id];
            models[model] = saturatingAdd(models.value(model), tokens);
            if (id.startsWith(u"id:"))
                messages.insert(id, tokens);
        }
    }
};

} // namespace

class TestJsonLine : public QObject {
    Q_OBJECT

private slots:
    void takesWhatQtTakes()
    {
        Maker maker(53);
        int taken = 0;
        for (int round = 0; round < 40000; ++round) {
            const QByteArray line = round % 3 ? maker.object(0, {}) : '[' + maker.value(0) + ']';
            QJsonParseError error;
            QJsonDocument::fromJson(line, &error);
            JsonLine json(std::string_view(line.constData(), size_t(line.size())));
            const bool ours = json.skip() && json.finished();
            taken += ours;
            QVERIFY2(ours == (error.error == QJsonParseError::NoError), line.constData());
        }
        QVERIFY(taken > 10000);
    }

    void integersAsQtGivesThem_data()
    {
        QTest::addColumn<QByteArray>("number");
        for (const char* n : {"0", "-0", "-0.0", "10.0", "1.5", "1e3", "1.e2", "-.5", "9223372036854775807",
                              "9223372036854775808", "-9223372036854775808", "-9223372036854775809", "1e19", "1E-2"})
            QTest::newRow(n) << QByteArray(n);
    }
    void integersAsQtGivesThem()
    {
        QFETCH(QByteArray, number);
        const QByteArray line = R"({"n":)" + number + "}";
        std::optional<std::int64_t> ours;
        JsonLine json(std::string_view(line.constData(), size_t(line.size())));
        QVERIFY(json.object([&](std::string_view, JsonLine& value) { return value.integer(ours); }));
        const auto qt = UsageJson::integer(UsageJson::object(line)->value(u"n"));
        QCOMPARE(ours.has_value(), qt.has_value());
        if (qt)
            QCOMPARE(qint64(*ours), *qt);
    }

    void readsEdgesAsQtReadsThem_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("escaped byte above 0x7f") << QByteArray("{\"type\":\"\\\x80\"}");
        QTest::newRow("escaped lead byte, then a lone tail") << QByteArray("{\"type\":\"\\\xc3\xa9\"}");
        QTest::newRow("byte order mark opening a value") << QByteArray("{\"type\":\"\xEF\xBB\xBF" "assistant\"}");
        QTest::newRow("byte order mark before an escape") << QByteArray("{\"type\":\"\xEF\xBB\xBF\\u0061\"}");
        QTest::newRow("byte order mark opening a key") << QByteArray("{\"\xEF\xBB\xBF" "type\":\"assistant\"}");
    }
    void readsEdgesAsQtReadsThem()
    {
        QFETCH(QByteArray, line);
        const auto qt = UsageJson::object(line);
        std::optional<std::string> type;
        JsonLine json(std::string_view(line.constData(), size_t(line.size())));
        const bool ours = json.object([&](std::string_view key, JsonLine& value) {
            return key == "type" ? value.text(type) : value.skip();
        }) && json.finished();
        QCOMPARE(ours, qt.has_value());
        if (qt)
            QCOMPARE(type ? QByteArray::fromStdString(*type) : QByteArray(), UsageJson::text(qt->value(u"type")).value_or(QString()).toUtf8());
    }

    void claudeReaderCountsWhatAFullParseCounts()
    {
        Maker maker(56);
        for (int file = 0; file < 3000; ++file) {
            QList<QByteArray> lines;
            QByteArray data;
            for (int i = maker.pick(12); i > 0; --i) {
                lines.append(maker.claudeLine());
                data += lines.last() + '\n';
            }
            const Reference expected(lines);
            const FileScan scan = ClaudeUsage::scan(data);
            QCOMPARE(scan.models, expected.models);
            QCOMPARE(scan.detail, expected.detail);
            QCOMPARE(scan.newest, expected.newest);
            QCOMPARE(scan.messages.size(), expected.messages.size());
            for (auto it = expected.messages.constBegin(); it != expected.messages.constEnd(); ++it) {
                const auto message = scan.message(QStringView(it.key()).mid(3));
                QVERIFY2(message, qPrintable(it.key()));
                QCOMPARE(message->counts.total(), it.value());
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestJsonLine)
#include "tst_json_line.moc"
