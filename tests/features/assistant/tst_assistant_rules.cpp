#include "features/assistant/rules/assistant_rules.h"
#include "features/assistant/rules/chat_protocol.h"
#include "features/assistant/rules/chat_stream.h"
#include "features/assistant/rules/tool_rules.h"

#include "fixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

class TestAssistantRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void goodbye_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("goodbye");
        QTest::newRow("exclamation") << QStringLiteral("Danke!") << true;
        QTest::newRow("spaces and stop") << QStringLiteral("  Tschüss. ") << true;
        QTest::newRow("apostrophe") << QStringLiteral("Das war's") << true;
        QTest::newRow("upper case") << QStringLiteral("STOPP") << true;
        QTest::newRow("more words") << QStringLiteral("Danke vielmals") << false;
        QTest::newRow("stop please") << QStringLiteral("Stopp bitte") << false;
        QTest::newRow("line break") << QStringLiteral("Danke\n") << false;
        QTest::newRow("question") << QStringLiteral("Danke, und wie wird das Wetter?") << false;
    }
    void goodbye()
    {
        QFETCH(QString, text);
        QFETCH(bool, goodbye);
        QCOMPARE(AssistantRules::isGoodbye(text), goodbye);
    }

    void idleLimitIsStrict()
    {
        const QDateTime end(QDate(2026, 3, 5), QTime(10, 0), QTimeZone::utc());
        QVERIFY(!AssistantRules::sessionExpired(end, end.addSecs(300)));
        QVERIFY(AssistantRules::sessionExpired(end, end.addSecs(301)));
        QVERIFY(AssistantRules::sessionExpired(std::nullopt, end));
    }

    void instructionsCarryTheSwissDate()
    {
        const QString text = AssistantRules::instructions(QDateTime(QDate(2026, 3, 5), QTime(14, 7)));
        QVERIFY(text.endsWith(QStringLiteral("\nJetzt ist Donnerstag, 5. März 2026, 14:07.")));
    }

    void endpoint_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("default") << QStringLiteral("http://127.0.0.1:11434/v1") << true;
        QTest::newRow("localhost") << QStringLiteral("http://LOCALHOST:8080/v1") << true;
        QTest::newRow("ipv6") << QStringLiteral("http://[::1]:8080/v1") << true;
        QTest::newRow("other loopback") << QStringLiteral("http://127.8.0.2/v1") << true;
        QTest::newRow("remote") << QStringLiteral("http://example.org") << false;
        QTest::newRow("lookalike") << QStringLiteral("http://127.0.0.1.example.org/v1") << false;
        QTest::newRow("lan") << QStringLiteral("http://192.168.1.5:11434/v1") << false;
        QTest::newRow("file") << QStringLiteral("file:///tmp/x") << false;
        QTest::newRow("credentials") << QStringLiteral("http://user:pw@127.0.0.1/v1") << false;
    }
    void endpoint()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(AssistantRules::endpointAllowed(QUrl(url)), allowed);
    }

    void streamSumsContentAcrossAnySplit_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QStringList>("snapshots");
        const QStringList each{QStringLiteral("Grüezi"), QStringLiteral("Grüezi! Eine Woche hat "),
                               QStringLiteral("Grüezi! Eine Woche hat 7 Tage – schöne Grüsse.")};
        QTest::newRow("whole body") << 100000 << QStringList{each.constLast()};
        QTest::newRow("one byte") << 1 << each;
        QTest::newRow("seven bytes") << 7 << each;
    }
    void streamSumsContentAcrossAnySplit()
    {
        QFETCH(int, step);
        QFETCH(QStringList, snapshots);
        const QByteArray body = fixture("ollama_answer.sse");
        ChatStream stream;
        QStringList seen;
        for (qsizetype i = 0; i < body.size(); i += step) {
            if (stream.feed(body.mid(i, step)))
                seen.append(stream.content());
        }
        stream.finish();
        // Split inside "ü" and "–" as well: only whole lines are decoded.
        QCOMPARE(seen, snapshots);
        QVERIFY(stream.done());
        QCOMPARE(stream.finishReason(), QStringLiteral("stop"));
        QVERIFY(stream.toolCalls().isEmpty());
    }

    void streamJoinsToolCallsPerIndex()
    {
        const QByteArray body = fixture("llama_tool_calls.sse");
        ChatStream stream;
        for (qsizetype i = 0; i < body.size(); i += 5)
            stream.feed(body.mid(i, 5));
        QCOMPARE(stream.toolCalls().size(), 2);
        const ChatStream::ToolCall task = stream.toolCalls().at(0);
        QCOMPARE(task.id, QStringLiteral("call_Zk1"));
        QCOMPARE(task.name, QStringLiteral("addTask"));
        const auto args = ToolRules::arguments(task.arguments);
        QVERIFY(args);
        QCOMPARE(ToolRules::text(*args, QStringLiteral("title")), QStringLiteral("Milch kaufen"));
        QCOMPARE(ToolRules::number(*args, QStringLiteral("remindInMinutes")), qint64(0));
        QCOMPARE(stream.toolCalls().at(1).name, QStringLiteral("startTimer"));
        QCOMPARE(stream.toolCalls().at(1).arguments, QStringLiteral("{\"minutes\":10}"));
        QCOMPARE(stream.finishReason(), QStringLiteral("tool_calls"));
        QVERIFY(stream.content().isEmpty());
    }

    void streamErrorsAndLimits()
    {
        ChatStream error;
        error.feed(QByteArrayLiteral("data: {\"error\":{\"message\":\"the request exceeds the available context size\","
                                     "\"type\":\"exceed_context_size_error\"}}\n\n"));
        QCOMPARE(error.errorType(), QStringLiteral("exceed_context_size_error"));
        QCOMPARE(ChatProtocol::classifyStreamError(error.errorType(), error.error()).kind,
                 ChatProtocol::Outcome::Kind::contextExceeded);

        ChatStream junk;
        QVERIFY(!junk.feed(QByteArrayLiteral(": keep-alive\nevent: ping\ndata: {not json\ndata: [1,2]\n\n")));
        QVERIFY(junk.error().isEmpty());

        ChatStream endless;
        const QByteArray line = "data: " + QByteArray(ChatStream::maxBytes / 4, 'x');
        for (int i = 0; i < 5; ++i)
            endless.feed(line);
        QVERIFY(endless.overflowed());
        QVERIFY(!endless.error().isEmpty());

        ChatStream big;
        const QByteArray chunk = "data: {\"choices\":[{\"delta\":{\"content\":\"" + QByteArray(64 * 1024, 'a') + "\"}}]}\n";
        for (int i = 0; i < 17 && !big.overflowed(); ++i)
            big.feed(chunk);
        QVERIFY(big.overflowed());
        QVERIFY(big.content().size() <= ChatStream::maxBytes);
    }

    void serverErrors_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("kind");
        using K = ChatProtocol::Outcome::Kind;
        QTest::newRow("context") << 400 << fixture("llama_400_context.json") << int(K::contextExceeded);
        QTest::newRow("loading") << 503 << fixture("llama_503_loading.json") << int(K::loading);
        QTest::newRow("503 without body") << 503 << QByteArray() << int(K::loading);
        QTest::newRow("ollama 404") << 404 << QByteArray("{\"error\":\"model \\\"x\\\" not found\"}") << int(K::other);
    }
    void serverErrors()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        const ChatProtocol::Outcome outcome = ChatProtocol::classify(status, body);
        QCOMPARE(int(outcome.kind), kind);
        QVERIFY(!outcome.detail.isEmpty());
    }

    void modelsOfBothServers()
    {
        QCOMPARE(ChatProtocol::modelIds(R"({"object":"list","data":[{"id":"qwen2.5","object":"model"}]})"),
                 QStringList{QStringLiteral("qwen2.5")});
        QCOMPARE(ChatProtocol::modelIds(R"({"models":[{"name":"llama3.1:8b"}]})"),
                 QStringList{QStringLiteral("llama3.1:8b")});
        QVERIFY(ChatProtocol::modelIds("<html>").isEmpty());
        QCOMPARE(ChatProtocol::below(QUrl(QStringLiteral("http://127.0.0.1:11434/v1")), QStringLiteral("models")),
                 QUrl(QStringLiteral("http://127.0.0.1:11434/v1/models")));
    }

    void toolTableReachesTheModel()
    {
        const QJsonArray tools = ChatProtocol::toolsJson(ToolRules::tools());
        QStringList names;
        for (const QJsonValue& v : tools)
            names.append(v[QLatin1String("function")][QLatin1String("name")].toString());
        QCOMPARE(names, (QStringList{QStringLiteral("addTask"), QStringLiteral("addEvent"), QStringLiteral("startTimer"),
                                     QStringLiteral("startFocus"), QStringLiteral("openApp"),
                                     QStringLiteral("todayEvents")}));
        const QJsonObject minutes = tools.at(2)[QLatin1String("function")][QLatin1String("parameters")]
                                        [QLatin1String("properties")][QLatin1String("minutes")].toObject();
        QCOMPARE(minutes.value(QLatin1String("minimum")).toInt(), 1);
        QCOMPARE(minutes.value(QLatin1String("maximum")).toInt(), 600);
    }

    void argumentTypesAreChecked_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("number");
        QTest::newRow("integer") << QStringLiteral("{\"m\":25}") << true;
        QTest::newRow("integral double") << QStringLiteral("{\"m\":25.0}") << true;
        QTest::newRow("fraction") << QStringLiteral("{\"m\":2.5}") << false;
        QTest::newRow("string") << QStringLiteral("{\"m\":\"25\"}") << false;
        QTest::newRow("huge") << QStringLiteral("{\"m\":1e300}") << false;
        QTest::newRow("missing") << QStringLiteral("{}") << false;
    }
    void argumentTypesAreChecked()
    {
        QFETCH(QString, json);
        QFETCH(bool, number);
        const auto args = ToolRules::arguments(json);
        QVERIFY(args);
        QCOMPARE(ToolRules::number(*args, QStringLiteral("m")).has_value(), number);
        QVERIFY(!ToolRules::arguments(QStringLiteral("[1]")));
        QVERIFY(!ToolRules::arguments(QStringLiteral("{\"m\":")));
    }

    void parseDate_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QDateTime>("start");
        const QTimeZone zurich("Europe/Zurich");
        QTest::newRow("timed") << QStringLiteral("2026-03-05") << QStringLiteral("14:30")
                               << QDateTime(QDate(2026, 3, 5), QTime(14, 30), zurich);
        QTest::newRow("all day") << QStringLiteral("2026-03-05") << QString() << QDateTime(QDate(2026, 3, 5), QTime(0, 0), zurich);
        QTest::newRow("blank time") << QStringLiteral(" 2026-03-05\t") << QStringLiteral("  ")
                                    << QDateTime(QDate(2026, 3, 5), QTime(0, 0), zurich);
        QTest::newRow("swiss order") << QStringLiteral("5.3.2026") << QString() << QDateTime();
        QTest::newRow("no such day") << QStringLiteral("2026-02-30") << QString() << QDateTime();
        QTest::newRow("bad time") << QStringLiteral("2026-03-05") << QStringLiteral("25:00") << QDateTime();
        QTest::newRow("relative") << QStringLiteral("morgen") << QStringLiteral("10:00") << QDateTime();
    }
    void parseDate()
    {
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(QDateTime, start);
        const auto parsed = ToolRules::parse(date, time, QTimeZone("Europe/Zurich"));
        QCOMPARE(parsed.value_or(QDateTime()), start);
        if (!parsed)
            QCOMPARE(ToolRules::dateNotUnderstood(date, time), QStringLiteral("Datum «%1 %2» nicht verstanden.").arg(date, time));
    }

    void todayEventsLines()
    {
        const QLocale de(QLocale::German, QLocale::Switzerland);
        const QTimeZone utc = QTimeZone::utc();
        const QList<ToolRules::EventLine> events{{QDateTime(QDate(2026, 3, 5), QTime(0, 0), utc), true, QStringLiteral("Ferien")},
                                                 {QDateTime(QDate(2026, 3, 5), QTime(9, 30), utc), false, QStringLiteral("Zahnarzt")}};
        QCOMPARE(ToolRules::todayEvents(true, QString(), events, {QStringLiteral("A"), QStringLiteral("B")}, de, utc),
                 QStringLiteral("ganztägig: Ferien\n09:30: Zahnarzt\nOffene Aufgaben: A, B"));
        QCOMPARE(ToolRules::todayEvents(true, QString(), {}, {}, de, utc),
                 QStringLiteral("Heute keine Termine.\nKeine offenen Aufgaben."));
        QCOMPARE(ToolRules::todayEvents(false, QStringLiteral("Kein Kalender gefunden."), events, {QStringLiteral("A")}, de, utc),
                 QStringLiteral("Kein Kalender gefunden.\nOffene Aufgaben: A"));
    }
};

QTEST_GUILESS_MAIN(TestAssistantRules)
#include "tst_assistant_rules.moc"
