#include "features/usage/rules/codex_home.h"
#include "features/usage/rules/opencode_usage.h"
#include "features/usage/rules/usage_extras_rules.h"
#include "features/usage/rules/usage_merge.h"
#include "features/usage/rules/usage_readers.h"
#include "features/usage/rules/usage_tile_rules.h"

#include <QTest>

#include <limits>

namespace {

const QDateTime t0(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);

QByteArray lines(std::initializer_list<const char*> list)
{
    QByteArray out;
    for (const char* l : list)
        out += QByteArray(l) + '\n';
    return out;
}

QByteArray claudeLine(const char* id, const char* model, int in, int out, const char* stamp = "2026-12-01T10:00:00.000Z")
{
    QByteArray idPart = id ? QByteArray(R"("id":")") + id + "\"," : QByteArray();
    return QByteArray(R"({"type":"assistant","timestamp":")") + stamp + R"(","message":{)" + idPart
        + R"("model":")" + model + R"(","usage":{"input_tokens":)" + QByteArray::number(in)
        + R"(,"output_tokens":)" + QByteArray::number(out) + "}}}\n";
}

ModelUsage model(AIProvider p, const QString& name, qint64 tokens)
{
    return {p, name, tokens, t0};
}

} // namespace

class TestUsageRules : public QObject {
    Q_OBJECT
private slots:
    // What the ring may write of a model, longest first: no release date,
    // the version in dots, then the family alone.
    void ringNames_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("dated") << "claude-sonnet-4-5-20250929" << QStringList{"sonnet-4.5", "sonnet"};
        QTest::newRow("version first") << "claude-3-5-haiku-20241022" << QStringList{"3.5-haiku", "haiku"};
        QTest::newRow("plain version") << "claude-opus-4" << QStringList{"opus-4", "opus"};
        QTest::newRow("another provider's") << "gpt-5-codex" << QStringList{"gpt-5-codex", "gpt"};
        QTest::newRow("a bare name") << "qwen" << QStringList{"qwen"};
    }
    void ringNames()
    {
        QFETCH(QString, model);
        QFETCH(QStringList, names);
        QCOMPARE(UsageTileRules::ringNames(model), names);
    }

    void iso_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("msecs"); // -1: none
        const qint64 base = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC).toMSecsSinceEpoch();
        QTest::newRow("millis Z") << "2026-01-02T03:04:05.678Z" << base + 678;
        QTest::newRow("no fraction") << "2026-01-02T03:04:05Z" << base;
        QTest::newRow("offset") << "2026-01-02T05:04:05+02:00" << base;
        QTest::newRow("empty") << "" << qint64(-1);
        QTest::newRow("date only") << "2026-01-02" << qint64(-1);
        QTest::newRow("no zone") << "2026-01-02T03:04:05" << qint64(-1);
        QTest::newRow("bad day") << "2026-02-30T03:04:05Z" << qint64(-1);
        QTest::newRow("leap day") << "2024-02-29T00:00:00Z"
                                  << QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        QTest::newRow("offset without colon") << "2026-01-02T01:34:05-0130" << base;
        QTest::newRow("nine fraction digits") << "2026-01-02T03:04:05.123456789Z" << base + 123;
        QTest::newRow("ten fraction digits") << "2026-01-02T03:04:05.1234567890Z" << qint64(-1);
        QTest::newRow("line feed after") << "2026-01-02T03:04:05Z\n" << base;
        QTest::newRow("year zero") << "0000-01-02T03:04:05Z" << qint64(-1);
        QTest::newRow("hour 24") << "2026-01-02T24:00:00Z" << qint64(-1);
        QTest::newRow("offset hour 24") << "2026-01-02T03:04:05+24:00" << qint64(-1);
        QTest::newRow("space for T") << "2026-01-02 03:04:05Z" << qint64(-1);
    }
    void iso()
    {
        QFETCH(QString, text);
        QFETCH(qint64, msecs);
        const auto parsed = ModelUsageTime::iso(text);
        QCOMPARE(parsed.has_value(), msecs >= 0);
        if (parsed)
            QCOMPARE(parsed->toMSecsSinceEpoch(), msecs);
    }

    void shortNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("dated") << "claude-sonnet-4-5-20250929" << "claude-sonnet-4-5";
        QTest::newRow("seven digits") << "model-2025092" << "model-2025092";
        QTest::newRow("letter") << "model-2025092a" << "model-2025092a";
        QTest::newRow("only date") << "20250929" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("hyphens") << "-a--b-" << "a-b";
        QTest::newRow("arabic digits") << QString("m-") + QString(8, QChar(0x0663)) << "m";
    }
    void shortNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(shortName(name), expected);
    }

    void reportValues()
    {
        const UsageReport empty;
        QCOMPARE(empty.total(), 0);
        QCOMPARE(empty.share(model(AIProvider::claude, "a", 5)), 0.0);
        const UsageReport zero{{model(AIProvider::claude, "a", 0)}, {}, {}};
        QCOMPARE(zero.share(zero.models[0]), 0.0);
        const UsageReport one{{model(AIProvider::codex, "a", 7)}, {}, {}};
        QCOMPARE(one.share(one.models[0]), 1.0);
        const qint64 max = std::numeric_limits<qint64>::max();
        const UsageReport huge{{model(AIProvider::codex, "a", max), model(AIProvider::codex, "b", max)}, {}, {}};
        QCOMPARE(huge.total(), max);
        UsageQuota quota{AIProvider::codex, "7-Tage-Fenster", 1, std::nullopt, QString("Standard")};
        QCOMPARE(quota.id(), QString("codex/Standard/7-Tage-Fenster"));
        quota.account.reset();
        QCOMPARE(quota.id(), QString("codex/7-Tage-Fenster"));
        FileScan a, b;
        QCOMPARE(a, b);
        b.quotaStamp = t0;
        QVERIFY(a != b);
        QCOMPARE(AIProviders::statusText(AIProvider::copilot, false, false),
                 QString("GitHub Copilot ist auf diesem Computer nicht installiert"));
    }

    void claudeReader()
    {
        // One message streamed over three lines: only the last counts.
        QByteArray data = claudeLine("m1", "claude-opus-4", 10, 1) + claudeLine("m1", "claude-opus-4", 10, 5)
            + claudeLine("m1", "claude-opus-4", 10, 9);
        // Two anonymous messages, identical, count twice; missing model is "claude".
        data += lines({R"({"type":"assistant","message":{"usage":{"input_tokens":3}}})",
                       R"({"type":"assistant","message":{"usage":{"input_tokens":3,"output_tokens":1.5}}})",
                       R"({"type":"user","cwd":"/work/p","timestamp":"2026-12-01T11:00:00Z"})",
                       R"({"type":"user","cwd":""})", "not json", "[1,2]",
                       R"({"type":"assistant","message":{"id":"m2","model":"x"}})"});
        const FileScan scan = ClaudeUsage::scan(data);
        QCOMPARE(scan.models.value("claude-opus-4"), 19);
        QCOMPARE(scan.models.value("claude"), 6);
        QVERIFY(!scan.models.contains("x"));
        QCOMPARE(scan.detail, QString("/work/p"));
        QCOMPARE(scan.newest, QDateTime(QDate(2026, 12, 1), QTime(11, 0), Qt::UTC));
        QVERIFY(!scan.activityLive);
        QCOMPARE(scan.messages.size(), 1);
        // CRLF line ends parse too.
        QCOMPARE(ClaudeUsage::scan(claudeLine("a", "m", 1, 1).replace('\n', "\r\n")).models.value("m"), 2);
    }

    void codexReader()
    {
        const QByteArray data = lines({
            R"({"timestamp":"2026-12-01T10:00:00Z","type":"event_msg","payload":{"type":"token_usage_record","usage":{"total_tokens":100}}})",
            R"({"timestamp":"2026-12-01T10:01:00Z","type":"turn_context","payload":{"model":"gpt-5","cwd":"/src"}})",
            R"({"timestamp":"2026-12-01T10:02:00Z","payload":{"type":"token_usage_record","usage":{"total_tokens":40}}})",
            R"({"timestamp":"2026-12-01T10:03:00Z","payload":{"type":"turn_context","model":""}})",
            R"({"timestamp":"2026-12-01T10:09:00Z","payload":{"type":"token_usage_record","usage":{"total_tokens":0}}})",
            R"({"payload":{"type":"token_usage_record","usage":{"total_tokens":2}}})",
            R"({"timestamp":"2026-12-01T10:04:00Z","payload":{"type":"token_count","rate_limits":{"primary":{"used_percent":42.5,"window_minutes":300,"resets_at":1800000000},"secondary":{"used_percent":7,"window_minutes":10080}}}})",
            R"({"timestamp":"2026-12-01T10:04:00Z","payload":{"type":"token_count","rate_limits":{"primary":{"used_percent":99}}}})",
            R"({"timestamp":"2026-12-01T10:05:00Z","payload":{"type":"token_count","rate_limits":"none"}})",
        });
        const QDateTime modified(QDate(2026, 12, 1), QTime(10, 30), Qt::UTC);
        const FileScan scan = CodexUsage::scan(data, modified);
        QCOMPARE(scan.models.value("codex"), 100);
        QCOMPARE(scan.models.value("gpt-5"), 42);
        QCOMPARE(scan.detail, QString("/src"));
        // The line without a time takes the file's date.
        QCOMPARE(scan.newest, modified);
        QCOMPARE(scan.quotas.size(), 2);
        QCOMPARE(scan.quotas[0].window, QString("5-Stunden-Fenster"));
        QCOMPARE(scan.quotas[0].usedPercent, 42.5);
        QCOMPARE(scan.quotas[0].resets, QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC));
        QCOMPARE(scan.quotas[1].window, QString("7-Tage-Fenster"));
        QCOMPARE(scan.quotaStamp, QDateTime(QDate(2026, 12, 1), QTime(10, 4), Qt::UTC));
    }

    void codexWindows_data()
    {
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<QString>("label");
        QTest::newRow("90") << qint64(90) << "1-Stunden-Fenster";
        QTest::newRow("1439") << qint64(1439) << "23-Stunden-Fenster";
        QTest::newRow("1440") << qint64(1440) << "1-Tage-Fenster";
        QTest::newRow("none") << qint64(0) << "0-Stunden-Fenster";
    }
    void codexWindows()
    {
        QFETCH(qint64, minutes);
        QFETCH(QString, label);
        QCOMPARE(CodexUsage::windowLabel(minutes), label);
        const auto only = CodexUsage::quotas(QJsonObject{{"secondary", QJsonObject{{"used_percent", 1}}}});
        QCOMPARE(only.size(), 1);
    }

    void copilotReader()
    {
        const QByteArray data = lines({
            R"({"type":"session.start","id":"e1","timestamp":"2026-12-01T09:00:00Z","data":{"sessionId":"s1","context":{"cwd":"/repo"}}})",
            R"({"type":"assistant.turn_start","id":"e2","data":{}})",
            R"({"type":"assistant.message","id":"e3","data":{"toolRequests":[{"x":1}]}})",
            R"({"type":"assistant.turn_end","id":"e4","data":{}})",
            R"({"type":"session.shutdown","id":"e5","data":{"modelMetrics":{"gpt":{"tokenDetails":{"input":{"tokenCount":10}},"usage":{"inputTokens":20,"outputTokens":990}}}}})",
            R"({"type":"session.shutdown","id":"e5","data":{"modelMetrics":{"gpt":{"usage":{"inputTokens":99999}}}}})",
            R"({"type":"session.shutdown","id":"e6","data":{"modelMetrics":{"gpt":{"usage":{"inputTokens":1500,"outputTokens":-5,"reasoningTokens":3.9}}}}})",
            R"({"type":"assistant.message","id":"e7","timestamp":"2027-01-01T00:00:00Z","data":{"agentId":"sub"}})",
            R"({"type":"assistant.message","id":"e8","data":{"parentToolCallId":null}})",
        });
        const QDateTime modified(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC);
        const FileScan scan = CopilotUsage::scan(data, modified);
        // 1000 then cumulative 1503 in the same session: 1503, the repeated id once.
        QCOMPARE(scan.models.value("gpt"), 1503);
        QCOMPARE(scan.detail, QString("/repo"));
        QCOMPARE(scan.activityLive, std::optional<bool>(false));
        QCOMPARE(scan.newest, modified); // the sub-agent's later time does not count

        // Final answer ends the turn; commentary does not.
        auto live = [&](const char* message) {
            return CopilotUsage::scan(lines({R"({"type":"assistant.turn_start","data":{}})", message,
                                             R"({"type":"assistant.turn_end","data":{}})"}),
                                      modified)
                .activityLive;
        };
        QCOMPARE(live(R"({"type":"assistant.message","data":{"phase":"commentary"}})"), std::optional<bool>(true));
        QCOMPARE(live(R"({"type":"assistant.message","data":{}})"), std::optional<bool>(false));
        QCOMPARE(CopilotUsage::scan(lines({R"({"type":"session.start","data":{}})"}), modified).activityLive,
                 std::nullopt);
    }

    void mergeFiles()
    {
        const QDateTime now = t0;
        QHash<QString, FileScan> scans;
        FileScan a;
        a.models = {{"claude-x-20250101", 10}, {"claude-x-20250202", 5}, {"zero", 0}};
        a.newest = now.addSecs(-119);
        a.detail = "/a";
        a.quotaStamp = now;
        a.quotas = {UsageQuota{AIProvider::codex, "A", 1}};
        FileScan b;
        b.models = {{"claude-x-20250101", 1}};
        b.newest = now.addSecs(-119); // a tie: the first file keeps the activity
        b.detail = "/b";
        b.quotaStamp = now;
        b.quotas = {UsageQuota{AIProvider::codex, "B", 2}};
        FileScan c; // no time: its modification date, no activity
        c.models = {{"claude-x-20250101", 2}};
        scans = {{"a", a}, {"b", b}, {"c", c}};
        const QList<ListedFile> files{{"a", now}, {"b", now.addSecs(-5)}, {"c", now.addSecs(-1)}};
        int calls = 0;
        const UsageReport r = merge(
            AIProvider::claude, files,
            [&](const QString& path, const QDateTime&) {
                ++calls;
                return scans.value(path);
            },
            now);
        QCOMPARE(calls, 3);
        QCOMPARE(r.models.size(), 2);
        for (const ModelUsage& m : r.models)
            QCOMPARE(m.model, QString("claude-x"));
        qint64 sum = 0;
        for (const ModelUsage& m : r.models)
            sum += m.tokens;
        QCOMPARE(sum, 18);
        QCOMPARE(r.activity.size(), 1);
        QCOMPARE(r.activity[0].detail, QString("/a"));
        QVERIFY(r.activity[0].live);
        QCOMPARE(r.quotas[0].window, QString("A"));

        // 121 s ago is no longer live; Codex keeps names as written.
        FileScan old;
        old.models = {{"gpt-20250101", 3}};
        old.newest = now.addSecs(-121);
        const UsageReport codex = merge(AIProvider::codex, {{"x", now}}, [&](auto&&...) { return old; }, now);
        QVERIFY(!codex.activity[0].live);
        QCOMPARE(codex.models[0].model, QString("gpt-20250101"));
        QCOMPARE(merge(AIProvider::codex, {}, [&](auto&&...) { return old; }, now), UsageReport());
    }

    void copiedSessionCountsOnce()
    {
        // A forked session repeats the earlier messages in a file of its own.
        const QByteArray original = claudeLine("m1", "opus", 100, 0) + claudeLine("m2", "opus", 10, 0);
        const QByteArray fork = original + claudeLine("m3", "opus", 1, 0);
        const QHash<QString, QByteArray> files{{"fork", fork}, {"original", original}};
        const UsageReport r = merge(AIProvider::claude, {{"fork", t0}, {"original", t0.addSecs(-60)}},
                                    [&](const QString& path, const QDateTime&) { return ClaudeUsage::scan(files[path]); }, t0);
        QCOMPARE(r.models.size(), 1);
        QCOMPARE(r.models[0].tokens, 111);

        // Two identities are the same only when their hash and their check
        // agree: ids whose 64-bit hashes collide stay two messages.
        const auto oneMessage = [](quint32 check, qint64 input) {
            FileScan s;
            s.models = {{"opus", input}};
            s.days = {{QDate(2026, 11, 30), TokenCounts{input, 0, 0, 0}}};
            s.messageModels = {"opus"};
            s.messages = {{42, check, TokenCounts{input, 0, 0, 0}, QDate(2026, 11, 30), 0}};
            return s;
        };
        const QHash<QString, FileScan> scans{{"a", oneMessage(1, 10)}, {"b", oneMessage(2, 20)}, {"c", oneMessage(1, 10)}};
        const UsageReport collided = merge(AIProvider::claude, {{"a", t0}, {"b", t0.addSecs(-1)}, {"c", t0.addSecs(-2)}},
                                           [&](const QString& path, const QDateTime&) { return scans[path]; }, t0);
        QCOMPARE(collided.total(), 30);
        QCOMPARE(collided.days, (QList<UsageDay>{{AIProvider::claude, QDate(2026, 11, 30), {30, 0, 0, 0}}}));
    }

    void daysAndKinds()
    {
        // Days are the zone's: 23:30 UTC is the next morning in Zurich; a
        // message without a time is counted but on no day.
        const QByteArray data = claudeLine("a", "opus", 10, 1, "2026-12-01T22:30:00Z")
            + claudeLine("b", "opus", 20, 2, "2026-12-01T23:30:00Z")
            + lines({R"({"type":"assistant","message":{"id":"c","usage":{"input_tokens":5,"cache_read_input_tokens":7,"cache_creation_input_tokens":3}}})"});
        ClaudeUsageReader reader(QTimeZone("Europe/Zurich"));
        eachLine(data, [&](QByteArrayView line) { reader.line(line); });
        const FileScan scan = reader.finish();
        QCOMPARE(scan.days.value(QDate(2026, 12, 1)), (TokenCounts{10, 1, 0, 0}));
        QCOMPARE(scan.days.value(QDate(2026, 12, 2)), (TokenCounts{20, 2, 0, 0}));
        QCOMPARE(scan.days.value(QDate()), (TokenCounts{5, 0, 7, 3}));
        QCOMPARE(ClaudeUsage::scan(data).days.value(QDate(2026, 12, 1)), (TokenCounts{30, 3, 0, 0}));

        // A message streamed across midnight counts its last line's figures
        // on the day of the first timed line that carried them: figures that
        // grow after midnight move it to the next day (e, f), figures that
        // are only repeated after midnight leave it on the day before (g, h).
        const FileScan midnight = ClaudeUsage::scan(QByteArray(
            claudeLine("e", "opus", 4, 1, "2026-12-04T23:59:58.500Z") + claudeLine("e", "opus", 4, 6, "2026-12-05T00:00:03.000Z")
            + lines({R"({"type":"assistant","message":{"id":"f","usage":{"input_tokens":2}}})"})
            + claudeLine("f", "opus", 2, 2, "2026-12-05T23:59:59.000Z") + claudeLine("f", "opus", 2, 3, "2026-12-06T00:00:01.000Z")
            + claudeLine("g", "opus", 3, 5, "2026-12-07T23:59:59.000Z") + claudeLine("g", "opus", 3, 5, "2026-12-08T00:00:02.000Z")
            + claudeLine("h", "opus", 1, 1, "2026-12-09T23:59:50.000Z") + claudeLine("h", "opus", 1, 8, "2026-12-09T23:59:59.000Z")
            + claudeLine("h", "opus", 1, 8, "2026-12-10T00:00:05.000Z")));
        QCOMPARE(midnight.days, (QMap<QDate, TokenCounts>{{QDate(2026, 12, 5), {4, 6, 0, 0}},
                                                          {QDate(2026, 12, 6), {2, 3, 0, 0}},
                                                          {QDate(2026, 12, 7), {3, 5, 0, 0}},
                                                          {QDate(2026, 12, 9), {1, 8, 0, 0}}}));
        QCOMPARE(midnight.message(u"g")->day, QDate(2026, 12, 7));

        // A fork's copies leave the days of the original alone; the report
        // lists dated days only.
        const QByteArray fork = data + claudeLine("d", "opus", 1, 1, "2026-12-03T08:00:00Z");
        const QHash<QString, QByteArray> files{{"fork", fork}, {"original", data}};
        const UsageReport r = merge(AIProvider::claude, {{"fork", t0}, {"original", t0.addSecs(-60)}},
                                    [&](const QString& path, const QDateTime&) { return ClaudeUsage::scan(files[path]); }, t0);
        QCOMPARE(r.days, (QList<UsageDay>{{AIProvider::claude, QDate(2026, 12, 1), {30, 3, 0, 0}},
                                          {AIProvider::claude, QDate(2026, 12, 3), {1, 1, 0, 0}}}));
        QCOMPARE(r.total(), 30 + 3 + 15 + 2);

        // Codex splits a record's total by its parts; Copilot by its kinds.
        const FileScan codex = CodexUsage::scan(
            lines({R"({"timestamp":"2026-12-01T10:00:00Z","payload":{"type":"token_usage_record","usage":{"total_tokens":100,"cached_input_tokens":60,"output_tokens":15}}})"}),
            t0);
        QCOMPARE(codex.days.value(QDate(2026, 12, 1)), (TokenCounts{25, 15, 60, 0}));
    }

    void daysToolTip()
    {
        // All agents together per day, newest first, and the window's sum.
        UsageReport r;
        r.days = {{AIProvider::claude, QDate(2026, 12, 1), {1000, 500, 0, 0}},
                  {AIProvider::codex, QDate(2026, 12, 1), {500, 0, 0, 0}},
                  {AIProvider::claude, QDate(2026, 12, 2), {0, 0, 2000000, 300}}};
        QCOMPARE(UsageTileRules::daysToolTip(r),
                 QString("Mi. 2. Dezember: 2.0 Mio. Token: Eingabe 0, Ausgabe 0, Cache gelesen 2.0 Mio., Cache geschrieben 300\n"
                         "Di. 1. Dezember: 2.0 Tsd. Token: Eingabe 1.5 Tsd., Ausgabe 500, Cache gelesen 0, Cache geschrieben 0\n"
                         "Zusammen: 2.0 Mio. Token: Eingabe 1.5 Tsd., Ausgabe 500, Cache gelesen 2.0 Mio., Cache geschrieben 300"));
        QCOMPARE(UsageTileRules::daysToolTip(UsageReport()), QString());
    }

    void localDaysFollowSummerTime()
    {
        // Zurich moves from UTC+1 to UTC+2 at 01:00 UTC on 29 March 2026.
        LocalDays days(QTimeZone("Europe/Zurich"));
        const auto at = [](int day, int hour, int minute) {
            return QDateTime(QDate(2026, 3, day), QTime(hour, minute), Qt::UTC).toMSecsSinceEpoch();
        };
        QCOMPARE(days.of(at(28, 22, 59)), QDate(2026, 3, 28));
        QCOMPARE(days.of(at(28, 23, 0)), QDate(2026, 3, 29));
        QCOMPARE(days.of(at(29, 21, 59)), QDate(2026, 3, 29));
        QCOMPARE(days.of(at(29, 22, 0)), QDate(2026, 3, 30));
        QCOMPARE(LocalDays().of(at(29, 23, 59)), QDate(2026, 3, 29));
        QCOMPARE(LocalDays().of(-1), QDate(1969, 12, 31));
    }

    void codexHomes()
    {
        const CodexHome extra{QUuid::createUuid(), "", "/data/b/sessions"};
        const CodexHome relative{QUuid::createUuid(), "Rel", "~/c"};
        const auto list = CodexHomes::candidates("/home/u", QString("/opt/codex"), {extra, relative});
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[0], (CodexHomes::Candidate{"Standard", "/home/u/.codex/sessions"}));
        QCOMPARE(list[1], (CodexHomes::Candidate{"CODEX_HOME", "/opt/codex/sessions"}));
        QCOMPARE(list[2], (CodexHomes::Candidate{"Codex", "/data/b/sessions"}));
        QCOMPARE(CodexHomes::candidates("/h", QString("rel"), {}).size(), 1);

        const QList<CodexHome> homes{extra, CodexHome{QUuid::createUuid(), "Arbeit", "/w"}};
        const QByteArray encoded = CodexHomes::encode(homes);
        QVERIFY(encoded.contains(extra.id.toString(QUuid::WithoutBraces).toUpper().toLatin1()));
        QCOMPARE(CodexHomes::decode(encoded), homes);
        QVERIFY(!CodexHomes::decode(R"([{"id":"00000000-0000-0000-0000-000000000001","path":"/x"}])"));
        QVERIFY(!CodexHomes::decode(R"({"a":1})"));
        QVERIFY(!CodexHomes::decode(R"([{"id":"nope","label":"a","path":"/x"}])"));
    }

    void openCode()
    {
        const QList<QStringList> rows{{"m", "100", "1700000000000"},
                                      {R"({"id":"m"})", "5", "1700000001000"},
                                      {"", "", "1700000000000"},
                                      {"z", "9", "0"},
                                      {"y", "9", "-1"},
                                      {"w", "9", "x"},
                                      {"v", "9"},
                                      {R"({"id":""})", "1", "1700000000000"}};
        const QList<ModelUsage> models = OpenCodeUsage::parseRows(rows);
        QCOMPARE(models.size(), 3);
        QCOMPARE(models[0].model, QString("m"));
        QCOMPARE(models[0].tokens, 105);
        QCOMPARE(models[0].lastActive, QDateTime::fromSecsSinceEpoch(1700000001, Qt::UTC));
        QCOMPARE(models[1], (ModelUsage{AIProvider::opencode, "opencode", 0, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)}));
        QCOMPARE(models[2].model, QString(R"({"id":""})"));

        const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000060, Qt::UTC);
        // A tab inside a title is a field of its own row here, never a shift.
        const auto a = OpenCodeUsage::parseActivity({{"Titel\tmit Tab", "/dir", "1700000000000"}, {"later", "", "1800000000000"}}, now);
        QCOMPARE(a->detail, QString("Titel\tmit Tab"));
        QVERIFY(a->live);
        QCOMPARE(OpenCodeUsage::parseActivity({{"", "/dir", "1700000000000"}}, now.addSecs(600))->detail, QString("/dir"));
        QVERIFY(!OpenCodeUsage::parseActivity({{"", "/dir", "1700000000000"}}, now.addSecs(600))->live);
        QVERIFY(!OpenCodeUsage::parseActivity({{"a", "b"}}, now));
        QVERIFY(!OpenCodeUsage::parseActivity({}, now));
    }

    void addHomeChecks_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("canonical");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("refusal"); // -1: accepted
        QTest::addColumn<QString>("label");
        const QString long60 = QString(60, 'a');
        QTest::newRow("no sessions") << false << "/n/sessions" << "Neu" << int(UsageExtrasRules::Refusal::noSessions) << "";
        QTest::newRow("included") << true << "/h/.codex/sessions" << "Neu" << int(UsageExtrasRules::Refusal::alreadyIncluded) << "";
        QTest::newRow("blank") << true << "/n/sessions" << "   " << int(UsageExtrasRules::Refusal::labelNotUnique) << "";
        QTest::newRow("Standard") << true << "/n/sessions" << " Standard " << int(UsageExtrasRules::Refusal::labelNotUnique) << "";
        QTest::newRow("used") << true << "/n/sessions" << "Arbeit" << int(UsageExtrasRules::Refusal::labelNotUnique) << "";
        QTest::newRow("same first 60") << true << "/n/sessions" << long60 + "zz" << int(UsageExtrasRules::Refusal::labelNotUnique) << "";
        QTest::newRow("lower case") << true << "/n/sessions" << "standard" << -1 << "standard";
        QTest::newRow("cut") << true << "/n/sessions" << QString(80, 'b') << -1 << QString(60, 'b');
    }
    void addHomeChecks()
    {
        QFETCH(bool, exists);
        QFETCH(QString, canonical);
        QFETCH(QString, name);
        QFETCH(int, refusal);
        QFETCH(QString, label);
        const auto outcome = UsageExtrasRules::check(exists, canonical, {"/h/.codex/sessions", "/w/sessions"},
                                                     {"Arbeit", QString(60, 'a') + "yy"}, name);
        QCOMPARE(outcome.refusal ? int(*outcome.refusal) : -1, refusal);
        QCOMPARE(outcome.label, label);
    }

    void ringSegments()
    {
        UsageReport four{{model(AIProvider::claude, "a", 40), model(AIProvider::claude, "b", 30),
                          model(AIProvider::claude, "c", 20), model(AIProvider::claude, "d", 10)}, {}, {}};
        auto s = UsageTileRules::segments(four);
        QCOMPARE(s.size(), 4);
        QCOMPARE(s[1].start, 0.4);
        QCOMPARE(s[3].end, 1.0);
        four.models.append(model(AIProvider::codex, "e", 100));
        s = UsageTileRules::segments(four);
        QCOMPARE(s.size(), 5);
        QVERIFY(!s[4].model);
        QCOMPARE(s[4].end - s[4].start, 0.5);
        QCOMPARE(UsageTileRules::visibleEnd({std::nullopt, 0.1, 0.12}), 0.12);
        QCOMPARE(UsageTileRules::visibleEnd({std::nullopt, 0.1, 0.1201}), 0.1201 - 0.008);
        QCOMPARE(UsageTileRules::rankOpacity(7), 0.35);
        QCOMPARE(UsageTileRules::rowLabel(model(AIProvider::claude, "claude-opus-4", 1)), QString("opus-4"));
        QCOMPARE(UsageTileRules::rowLabel(model(AIProvider::codex, "gpt-5", 1)), QString("Codex · gpt-5"));
        QCOMPARE(UsageTileRules::accessibleValue(UsageReport()), QString("keine Daten"));
    }

    void footer_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("text");
        QTest::newRow("down") << 42.4 << "Codex 42 % · 5-Stunden-Fenster";
        QTest::newRow("half up") << 42.5 << "Codex 43 % · 5-Stunden-Fenster";
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "Codex – % · 5-Stunden-Fenster";
        QTest::newRow("huge") << 1e300 << "Codex – % · 5-Stunden-Fenster";
    }
    void footer()
    {
        QFETCH(double, percent);
        QFETCH(QString, text);
        auto time = [](const QDateTime& t) { return t.toString("HH:mm"); };
        const ProviderActivity claude{AIProvider::claude, "", t0, false};
        const ProviderActivity codex{AIProvider::codex, "", t0.addSecs(-60), true};
        UsageReport r{{}, {claude, codex}, {UsageQuota{AIProvider::codex, "5-Stunden-Fenster", percent}}};
        QCOMPARE(UsageTileRules::footer(r, time).text, text);
        r.quotas.clear();
        QCOMPARE(UsageTileRules::footer(r, time).text, QString("Codex arbeitet gerade"));
        // The agent monitor's word beats a transcript's age, either way.
        r.activity[1].live = false;
        r.activity[0].live = true;
        QCOMPARE(UsageTileRules::footer(r, time, false).text, QString("Claude Code: zuletzt 12:00"));
        QCOMPARE(UsageTileRules::footer(r, time).text, QString("Claude Code arbeitet gerade"));
        r.activity[0].live = false;
        QCOMPARE(UsageTileRules::footer(r, time, true).text, QString("Claude Code arbeitet gerade"));
        QCOMPARE(UsageTileRules::footer(r, time).text, QString("Claude Code: zuletzt 12:00"));
        QCOMPARE(UsageTileRules::footer(UsageReport(), time).kind, UsageTileRules::Footer::Kind::none);
    }
};

QTEST_GUILESS_MAIN(TestUsageRules)
#include "tst_usage_rules.moc"
