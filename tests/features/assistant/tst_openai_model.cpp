#include "features/assistant/service/openai_model.h"
#include "support/local_http_server.h"
#include "support/patience.h"

#include "fixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {


/// The body cut into pieces of `size` bytes, as a server's writes may land.
QList<QByteArray> pieces(const QByteArray& body, int size)
{
    QList<QByteArray> out;
    for (qsizetype i = 0; i < body.size(); i += size)
        out.append(body.mid(i, size));
    return out;
}

LocalHttpServer::Answer stream(const QByteArray& body, int size = 40)
{
    LocalHttpServer::Answer a;
    a.contentType = "text/event-stream";
    a.pieces = pieces(body, size);
    a.pieceGapMs = 2;
    return a;
}

LocalHttpServer::Answer models()
{
    return {200, R"({"object":"list","data":[{"id":"qwen2.5-7b-instruct","object":"model"}]})"};
}

struct Outcome {
    QStringList snapshots;
    bool ended = false;
    std::optional<ModelError> error;
};

void ask(ModelSession& session, const QString& prompt, Outcome& out)
{
    session.respond(prompt, [&out](const QString& text) { out.snapshots.append(text); },
                    [&out](const std::optional<ModelError>& error) {
                        out.ended = true;
                        out.error = error;
                    });
}

} // namespace

class TestOpenAIModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stateFollowsTheServer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason");
        QTest::newRow("ready") << 200 << QString();
        QTest::newRow("loading") << 503 << QStringLiteral("Das Sprachmodell wird noch geladen. Versuch es in ein paar Minuten wieder.");
        QTest::newRow("broken") << 500 << QStringLiteral("Das Sprachmodell ist gerade nicht verfügbar.");
    }
    void stateFollowsTheServer()
    {
        QFETCH(int, status);
        QFETCH(QString, reason);
        LocalHttpServer server;
        server.set(QStringLiteral("/v1/models"), status == 200 ? models() : LocalHttpServer::Answer{status, fixture("llama_503_loading.json")});
        OpenAIModel model([&] { return OpenAIModel::Config{server.url(QStringLiteral("/v1")), {}}; });
        bool done = false;
        model.refresh([&] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, patience);
        QCOMPARE(model.state().isAvailable(), reason.isEmpty());
        QCOMPARE(model.state().reason, reason);
        if (status == 200)
            QCOMPARE(model.modelName(), QStringLiteral("qwen2.5-7b-instruct"));
    }

    void foreignOrMissingAddressSendsNothing_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("reason");
        QTest::newRow("remote") << QStringLiteral("http://example.org")
                                << QStringLiteral("Der Assistent spricht nur mit einem Sprachmodell auf diesem Computer (localhost oder 127.0.0.1).");
        QTest::newRow("empty") << QString() << QStringLiteral("Kein Sprachmodell eingerichtet. Trag in den Einstellungen die Adresse deines lokalen Modell-Servers ein.");
    }
    void foreignOrMissingAddressSendsNothing()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, reason);
        OpenAIModel model([&] { return OpenAIModel::Config{QUrl(endpoint), {}}; });
        bool done = false;
        model.refresh([&] { done = true; });
        QVERIFY(done); // decided at once: no transfer was started
        QCOMPARE(model.state(), AssistantState::unavailable(reason));
        auto session = model.makeSession(QStringLiteral("Du bist …"), {});
        Outcome out;
        ask(*session, QStringLiteral("Hallo"), out);
        QVERIFY(out.ended && out.error);
        QCOMPARE(out.error->detail, reason);
    }

    void toolCallsRunAndTheAnswerStreams()
    {
        LocalHttpServer server;
        int posts = 0;
        server.handler = [&](const QUrl& url) {
            if (url.path() == u"/v1/models")
                return models();
            ++posts;
            // Split mid-argument and inside UTF-8 sequences.
            return stream(fixture(posts == 1 ? "llama_tool_calls.sse" : "ollama_answer.sse"), posts == 1 ? 37 : 5);
        };
        OpenAIModel model([&] { return OpenAIModel::Config{server.url(QStringLiteral("/v1")), {}}; });
        bool probed = false;
        model.refresh([&] { probed = true; });
        QTRY_VERIFY_WITH_TIMEOUT(probed, patience);
        QStringList calls;
        auto session = model.makeSession(QStringLiteral("Anweisung"), [&](const QString& name, const QString& args,
                                                                           ToolReply reply) {
            calls.append(name + u' ' + args);
            if (name == u"addTask")
                return reply(QStringLiteral("Aufgabe «Milch kaufen» hinzugefügt."));
            // This one answers later, as a calendar does.
            QTimer::singleShot(50, [reply] { reply(QStringLiteral("Timer für 10 Minuten läuft.")); });
        });
        Outcome out;
        ask(*session, QStringLiteral("Milch kaufen und Timer 10"), out);
        QVERIFY(session->responding());
        QTRY_VERIFY_WITH_TIMEOUT(out.ended, patience);
        QVERIFY2(!out.error, qPrintable(out.error ? out.error->detail : QString()));
        QCOMPARE(calls, (QStringList{QStringLiteral("addTask {\"title\":\"Milch kaufen\",\"remindInMinutes\":0}"),
                                     QStringLiteral("startTimer {\"minutes\":10}")}));
        QCOMPARE(out.snapshots.constLast(), QStringLiteral("Grüezi! Eine Woche hat 7 Tage – schöne Grüsse."));
        QVERIFY(!session->responding());

        QCOMPARE(server.received.size(), 3);
        const QJsonObject first = QJsonDocument::fromJson(server.received.at(1).body).object();
        QCOMPARE(first.value(QLatin1String("model")).toString(), QStringLiteral("qwen2.5-7b-instruct"));
        QVERIFY(first.value(QLatin1String("stream")).toBool());
        QCOMPARE(first.value(QLatin1String("tools")).toArray().size(), 6);
        const QJsonArray messages = QJsonDocument::fromJson(server.received.at(2).body).object().value(QLatin1String("messages")).toArray();
        QCOMPARE(messages.size(), 5); // system, user, the model's calls, two tool answers
        QCOMPARE(messages.at(2)[QLatin1String("tool_calls")].toArray().size(), 2);
        QCOMPARE(messages.at(3)[QLatin1String("role")].toString(), QStringLiteral("tool"));
        QCOMPARE(messages.at(3)[QLatin1String("tool_call_id")].toString(), QStringLiteral("call_Zk1"));
        QCOMPARE(messages.at(4)[QLatin1String("content")].toString(), QStringLiteral("Timer für 10 Minuten läuft."));

        // The conversation carries on: the next question sends it all again.
        Outcome next;
        ask(*session, QStringLiteral("Danke"), next);
        QTRY_VERIFY_WITH_TIMEOUT(next.ended, patience);
        const QJsonArray again = QJsonDocument::fromJson(server.received.constLast().body).object().value(QLatin1String("messages")).toArray();
        QCOMPARE(again.size(), 7);
    }

    void failuresOfTheServer_data()
    {
        QTest::addColumn<int>("kind"); // 0 context, 1 loading, 2 broken stream, 3 reset
        QTest::addColumn<QString>("detail");
        QTest::newRow("context size") << 0 << QString();
        QTest::newRow("loading") << 1 << QStringLiteral("Das Sprachmodell wird noch geladen. Versuch es in ein paar Minuten wieder.");
        QTest::newRow("stream cut off") << 2 << QStringLiteral("Die Verbindung zum Sprachmodell ist abgebrochen.");
        QTest::newRow("connection reset") << 3 << QStringLiteral("Die Verbindung zum Sprachmodell ist abgebrochen.");
    }
    void failuresOfTheServer()
    {
        QFETCH(int, kind);
        QFETCH(QString, detail);
        LocalHttpServer server;
        server.handler = [&](const QUrl&) -> LocalHttpServer::Answer {
            switch (kind) {
            case 0: return {400, fixture("llama_400_context.json")};
            case 1: return {503, fixture("llama_503_loading.json")};
            case 2: {
                const QByteArray body = fixture("ollama_answer.sse");
                return stream(body.left(body.indexOf("\n\n", 300)));
            }
            default: break;
            }
            LocalHttpServer::Answer reset;
            reset.kind = LocalHttpServer::Answer::Kind::reset;
            return reset;
        };
        OpenAIModel model([&] { return OpenAIModel::Config{server.url(QStringLiteral("/v1")), QStringLiteral("m")}; });
        auto session = model.makeSession(QStringLiteral("Anweisung"), {});
        Outcome out;
        ask(*session, QStringLiteral("Frage"), out);
        QTRY_VERIFY_WITH_TIMEOUT(out.ended, patience);
        QVERIFY(out.error);
        QCOMPARE(out.error->failure,
                 kind == 0 ? AssistantRules::Failure::contextExceeded : AssistantRules::Failure::other);
        QCOMPARE(out.error->detail, detail);
    }

    void cancelEndsSilently()
    {
        LocalHttpServer server;
        LocalHttpServer::Answer stall;
        stall.kind = LocalHttpServer::Answer::Kind::stall;
        server.set(QStringLiteral("/v1/chat/completions"), stall);
        OpenAIModel model([&] { return OpenAIModel::Config{server.url(QStringLiteral("/v1")), QStringLiteral("m")}; });
        auto session = model.makeSession(QStringLiteral("Anweisung"), {});
        Outcome out;
        ask(*session, QStringLiteral("Frage"), out);
        QTRY_COMPARE_WITH_TIMEOUT(server.received.size(), 1, patience);
        session->cancel();
        QVERIFY(!session->responding());
        // A question after it, answered in full: the cancelled one's end
        // would have come by then.
        server.set(QStringLiteral("/v1/chat/completions"), stream(fixture("ollama_answer.sse"), 5));
        auto later = model.makeSession(QStringLiteral("Anweisung"), {});
        Outcome next;
        ask(*later, QStringLiteral("Noch eine Frage"), next);
        QTRY_VERIFY_WITH_TIMEOUT(next.ended, patience);
        QVERIFY(!next.error);
        QVERIFY(!out.ended);
    }
};

QTEST_GUILESS_MAIN(TestOpenAIModel)
#include "tst_openai_model.moc"
