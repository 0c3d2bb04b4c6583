#include "core/http.h"

#include "support/local_http_server.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>
#include <optional>

using Answer = LocalHttpServer::Answer;

class TestHttp final : public QObject {
    Q_OBJECT

private:
    /// Sends and waits in the test's own event loop (the main thread's path).
    static std::optional<Http::Reply> fetch(Http::Request request, QObject* context = nullptr)
    {
        auto result = std::make_shared<std::optional<Http::Reply>>();
        QObject own;
        Http::send(std::move(request), context ? context : &own, [result](const Http::Reply& reply) { *result = reply; });
        (void)QTest::qWaitFor([&] { return result->has_value(); }, 10'000);
        return *result;
    }

private slots:
    void answersCarryStatusBodyAndHeaders_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("get") << 200 << QByteArray("GET") << QByteArray();
        QTest::newRow("post with body") << 201 << QByteArray("POST") << QByteArray(R"({"a":1})");
        QTest::newRow("patch") << 200 << QByteArray("PATCH") << QByteArray("x");
        // An error status is an answer: the transfer itself worked.
        QTest::newRow("not found") << 404 << QByteArray("GET") << QByteArray();
        QTest::newRow("server error") << 503 << QByteArray("POST") << QByteArray("{}");
    }
    void answersCarryStatusBodyAndHeaders()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        LocalHttpServer server;
        Answer answer{status, "{\"ok\":true}"};
        answer.headers << std::pair<QByteArray, QByteArray>{"X-Request-Id", "abc"};
        server.set(QStringLiteral("/v1/thing"), answer);
        Http::Request request;
        request.method = method;
        request.url = server.url(QStringLiteral("/v1/thing?q=1"));
        request.headers << Http::Header{"Authorization", "Bearer secret"};
        request.body = body;
        const auto reply = fetch(request);
        QVERIFY(reply);
        QCOMPARE(reply->error, Http::Error::None);
        QCOMPARE(reply->status, status);
        QCOMPARE(reply->success(), status < 300);
        QCOMPARE(reply->body, QByteArray("{\"ok\":true}"));
        QCOMPARE(reply->header("x-request-id"), QByteArray("abc"));
        QCOMPARE(server.received.size(), 1);
        QCOMPARE(server.received[0].method, method);
        QCOMPARE(server.received[0].target.query(), QStringLiteral("q=1"));
        QCOMPARE(server.received[0].header("authorization"), QByteArray("Bearer secret"));
        QCOMPARE(server.received[0].body, body);
        QCOMPARE(server.received[0].header("Cookie"), QByteArray());
    }

    void failuresAreNamed_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("toFile");
        // A body kept in memory and one saved to a file take different roads.
        for (const bool toFile : {false, true}) {
            const char* road = toFile ? " into a file" : "";
            QTest::addRow("stalled%s", road) << int(Answer::Kind::stall) << 1000 << int(Http::Error::Timeout) << toFile;
            QTest::addRow("reset%s", road) << int(Answer::Kind::reset) << 1000 << int(Http::Error::Network) << toFile;
            QTest::addRow("announced too large%s", road) << int(Answer::Kind::answer) << 10 << int(Http::Error::TooLarge) << toFile;
            QTest::addRow("streamed too large%s", road) << -1 << 10 << int(Http::Error::TooLarge) << toFile;
            // The server closes after fewer bytes than it announced.
            QTest::addRow("cut short%s", road) << -2 << 1000 << int(Http::Error::Network) << toFile;
            QTest::addRow("refused%s", road) << -3 << 1000 << int(Http::Error::Refused) << toFile;
        }
    }
    void failuresAreNamed()
    {
        QFETCH(int, kind);
        QFETCH(int, maxBytes);
        QFETCH(int, expected);
        QFETCH(bool, toFile);
        QTemporaryDir dir;
        LocalHttpServer server;
        Answer answer{200, QByteArray(100, 'x')};
        if (kind >= 0)
            answer.kind = Answer::Kind(kind);
        else
            answer.pieces = {QByteArray(8, 'x'), QByteArray(8, 'x')};
        if (kind == -2)
            answer.headers << std::pair<QByteArray, QByteArray>{"Content-Length", "100"};
        server.set(QStringLiteral("/a"), answer);
        Http::Request request;
        request.url = server.url(QStringLiteral("/a"));
        if (kind == -3) {
            // A port that was just free: nothing listens there.
            QTcpServer gone;
            QVERIFY(gone.listen(QHostAddress::LocalHost));
            request.url.setPort(gone.serverPort());
            gone.close();
        }
        request.timeoutMs = 300;
        request.maxBytes = maxBytes;
        if (toFile)
            request.saveTo = dir.filePath(QStringLiteral("part"));
        const auto reply = fetch(request);
        QVERIFY(reply);
        QCOMPARE(int(reply->error), expected);
        QVERIFY(!reply->success());
        if (toFile)
            QVERIFY(!QFile::exists(request.saveTo));
    }

    void redirectsFollowThePolicy_data()
    {
        QTest::addColumn<int>("policy");
        QTest::addColumn<bool>("allow");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("toFile");
        for (const bool toFile : {false, true}) {
            const char* road = toFile ? " into a file" : "";
            QTest::addRow("safe follows to another origin%s", road) << int(Http::Redirects::Safe) << true << int(Http::Error::None) << 200 << toFile;
            QTest::addRow("same origin refuses another origin%s", road) << int(Http::Redirects::SameOrigin) << true << int(Http::Error::Redirect) << 302 << toFile;
            QTest::addRow("checked and allowed%s", road) << int(Http::Redirects::Checked) << true << int(Http::Error::None) << 200 << toFile;
            QTest::addRow("checked and refused%s", road) << int(Http::Redirects::Checked) << false << int(Http::Error::Redirect) << 302 << toFile;
            QTest::addRow("none hands back the redirect%s", road) << int(Http::Redirects::None) << true << int(Http::Error::None) << 302 << toFile;
        }
    }
    void redirectsFollowThePolicy()
    {
        QFETCH(int, policy);
        QFETCH(bool, allow);
        QFETCH(int, error);
        QFETCH(int, status);
        QFETCH(bool, toFile);
        QTemporaryDir dir;
        LocalHttpServer target;
        target.set(QStringLiteral("/file"), Answer{200, "there"});
        LocalHttpServer first;
        Answer moved{302, {}};
        moved.headers << std::pair<QByteArray, QByteArray>{"Location", target.url(QStringLiteral("/file")).toEncoded()};
        first.set(QStringLiteral("/start"), moved);
        Http::Request request;
        request.url = first.url(QStringLiteral("/start"));
        request.redirects = Http::Redirects(policy);
        QList<QUrl> asked;
        request.allowRedirect = [&](const QUrl& to) {
            asked << to;
            return allow;
        };
        if (toFile)
            request.saveTo = dir.filePath(QStringLiteral("part"));
        const auto reply = fetch(request);
        QVERIFY(reply);
        QCOMPARE(int(reply->error), error);
        QCOMPARE(reply->status, status);
        if (reply->success()) {
            QFile saved(request.saveTo);
            QCOMPARE(toFile ? (saved.open(QIODevice::ReadOnly), saved.readAll()) : reply->body, QByteArray("there"));
            QCOMPARE(reply->finalUrl, target.url(QStringLiteral("/file")));
        } else if (toFile) {
            QVERIFY(!QFile::exists(request.saveTo));
        }
        if (policy == int(Http::Redirects::Checked))
            QCOMPARE(asked, QList<QUrl>{target.url(QStringLiteral("/file"))});
    }

    void bodyGoesIntoTheFileOnlyOnSuccess()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("part"));
        LocalHttpServer server;
        Answer streamed{200, {}};
        streamed.pieces = {"abc", "def", "ghi"};
        server.set(QStringLiteral("/ok"), streamed);
        server.set(QStringLiteral("/missing"), Answer{404, "nothing here"});
        QList<qint64> progress;
        Http::Request request;
        request.url = server.url(QStringLiteral("/ok"));
        request.saveTo = path;
        request.progress = [&](qint64 received, qint64) { progress << received; };
        auto reply = fetch(request);
        QVERIFY(reply && reply->success());
        QVERIFY(reply->body.isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("abcdefghi"));
        QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last(), 9);

        // A file that held more before keeps only the body, on both ways a
        // body reaches a file (checked redirects go through Qt's stack).
        file.close();
        for (const Http::Redirects redirects : {Http::Redirects::Safe, Http::Redirects::Checked}) {
            QFile before(path);
            QVERIFY(before.open(QIODevice::WriteOnly) && before.write("left over from before, longer than the body") > 9);
            before.close();
            Http::Request again = request;
            again.redirects = redirects;
            again.allowRedirect = [](const QUrl&) { return true; };
            again.progress = nullptr;
            const auto replaced = fetch(again);
            QVERIFY(replaced && replaced->success());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("abcdefghi"));
            file.close();
        }

        // A 404 page is no download: the file is gone, the page is in the reply.
        request.url = server.url(QStringLiteral("/missing"));
        reply = fetch(request);
        QVERIFY(reply && reply->ok());
        QCOMPARE(reply->status, 404);
        QCOMPARE(reply->body, QByteArray("nothing here"));
        QVERIFY(!QFile::exists(path));

        // A file that cannot be written is named as such.
        request.url = server.url(QStringLiteral("/ok"));
        request.saveTo = dir.filePath(QStringLiteral("no/such/folder/part"));
        reply = fetch(request);
        QVERIFY(reply);
        QCOMPARE(reply->error, Http::Error::File);
    }

    void aLargeBodyArrivesWholeInTheFile()
    {
        // Several times the reply's read buffer and the file block: a lost,
        // doubled or reordered block shows in the bytes, a stalled buffer as
        // a timeout.
        QByteArray body(11 * 1024 * 1024 + 517, Qt::Uninitialized);
        for (qsizetype i = 0; i < body.size(); ++i)
            body[i] = char((i * 131 + i / 4093) & 0xff);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("part"));
        LocalHttpServer server;
        server.set(QStringLiteral("/big"), Answer{200, body});
        QList<std::pair<qint64, qint64>> progress;
        Http::Request request;
        request.url = server.url(QStringLiteral("/big"));
        request.saveTo = path;
        request.maxBytes = body.size();
        request.progress = [&](qint64 received, qint64 total) { progress << std::pair{received, total}; };
        const auto reply = fetch(request);
        QVERIFY(reply && reply->success());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == body);
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last(), (std::pair<qint64, qint64>{body.size(), body.size()}));
        for (qsizetype i = 1; i < progress.size(); ++i)
            QVERIFY(progress[i].first > progress[i - 1].first);
    }

    void piecesArriveWhileTheAnswerStreams()
    {
        LocalHttpServer server;
        Answer streamed{200, {}};
        streamed.contentType = "text/event-stream";
        streamed.pieces = {"data: 1\n\n", "data: 2\n\n", "data: [DONE]\n\n"};
        streamed.pieceGapMs = 60;
        server.set(QStringLiteral("/stream"), streamed);
        QList<QByteArray> pieces;
        Http::Request request;
        request.url = server.url(QStringLiteral("/stream"));
        request.piece = [&](const QByteArray& piece) { pieces << piece; };
        const auto reply = fetch(request);
        QVERIFY(reply && reply->success());
        QVERIFY2(pieces.size() >= 2, "the answer arrived in one piece");
        QCOMPARE(pieces.join(), reply->body);
        QCOMPARE(reply->body, QByteArray("data: 1\n\ndata: 2\n\ndata: [DONE]\n\n"));
    }

    void abortedOrOrphanedCallsStaySilent()
    {
        // Each call is checked once its transfer has ended (a copy of the
        // call sees the transfer go): an answer that was still to come would
        // have come by then.
        LocalHttpServer server;
        server.set(QStringLiteral("/slow"), Answer{200, "late", Answer::Kind::answer, 300});
        int answers = 0;
        QList<Http::Call> ended;
        Http::Request request;
        request.url = server.url(QStringLiteral("/slow"));
        Http::Call call = Http::send(request, this, [&](const Http::Reply&) { ++answers; });
        QVERIFY(call.running());
        ended << call;
        call.abort();
        QVERIFY(!call.running());
        {
            QObject context;
            ended << Http::send(request, &context, [&](const Http::Reply&) { ++answers; });
        }
        // The same for a body bound for a file, which leaves no file behind.
        QTemporaryDir dir;
        Http::Request saved = request;
        saved.saveTo = dir.filePath(QStringLiteral("part"));
        Http::Call toFile = Http::send(saved, this, [&](const Http::Reply&) { ++answers; });
        ended << toFile;
        toFile.abort();
        {
            QObject context;
            ended << Http::send(saved, &context, [&](const Http::Reply&) { ++answers; });
        }
        for (qsizetype i = 0; i < ended.size(); ++i)
            QTRY_VERIFY2_WITH_TIMEOUT(!ended.at(i).running(), qPrintable(QStringLiteral("transfer %1 never ended").arg(i)),
                                      30'000);
        QCOMPARE(answers, 0);
        QVERIFY(!QFile::exists(saved.saveTo));
        // The server still answers: the calls above did not stop it.
        const auto reply = fetch(request);
        QVERIFY(reply && reply->success());
        QCOMPARE(answers, 0);
    }

    void waitsOnAWorkerThread()
    {
        LocalHttpServer server;
        server.set(QStringLiteral("/models"), Answer{200, R"({"data":[]})"});
        const QUrl url = server.url(QStringLiteral("/models"));
        Http::Reply reply;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            Http::Request request;
            request.url = url;
            reply = Http::sendAndWait(request);
        }));
        worker->start();
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 10'000);
        QVERIFY(reply.success());
        QCOMPARE(reply.body, QByteArray(R"({"data":[]})"));
    }
};

QTEST_GUILESS_MAIN(TestHttp)
#include "tst_http.moc"
