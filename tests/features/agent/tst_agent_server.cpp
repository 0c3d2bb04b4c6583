#include "core/unix_socket.h"
#include "features/agent/service/agent_server.h"
#include "support/patience.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

QByteArray requestLine(bool wait, const QString& session = QStringLiteral("s"),
                       const QString& name = QStringLiteral("PermissionRequest"))
{
    HookEvent event;
    event.sessionID = session;
    event.eventName = name;
    event.toolName = QStringLiteral("Bash");
    return HookRequest{QStringLiteral("ID-") + session, wait, event}.encode();
}

/// What a client saw after its request: the reply line (if any), and whether
/// the server then closed the connection cleanly.
struct Received {
    std::optional<QByteArray> line;
    bool closedAfter = false;
};

/// Reads everything until end of file; the lines split at line feeds.
Received receive(int fd)
{
    QByteArray all;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        all.append(buffer, n);
    Received r;
    r.closedAfter = n == 0;
    if (!all.isEmpty())
        r.line = all;
    return r;
}

int openDescriptors() { return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size()); }

/// A socket file at the path, as a crashed run leaves it: bound, then closed.
ino_t leaveSocketFile(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const auto addr = UnixSocket::address(path);
    if (fd < 0 || !addr || ::bind(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0)
        qFatal("cannot bind %s", qPrintable(path));
    ::close(fd);
    struct stat info;
    ::stat(path.toUtf8().constData(), &info);
    return info.st_ino;
}

ino_t statOf(const QString& path)
{
    struct stat info {};
    ::stat(path.toUtf8().constData(), &info);
    return info.st_ino;
}

bool exists(const QString& path)
{
    struct stat info;
    return ::lstat(path.toUtf8().constData(), &info) == 0;
}

struct Held {
    HookRequest request;
    HookReplyFunction reply;
};

} // namespace

class TestAgentServer : public QObject {
    Q_OBJECT

private slots:
    void init();
    void pathLimit_data();
    void pathLimit();
    void notWaitingClosesFirst();
    void badLinesAreDropped_data();
    void badLinesAreDropped();
    void replyOnlyOnce();
    void replyOnceDirect();
    void replyToVanishedClientReportsFailure();
    void waitingLimit();
    void staleSocketReplaced();
    void liveSocketIsNotTaken();
    void earlySocketServesWhatCameBeforeTheServer();
    void earlySocketUnusedIsReleased();
    void stopLeavesForeignSocket();
    void stopEndsAcceptAndRemovesFile();
    void flood();
    void silentClientsCannotTakeTheDescriptors();
    void hangUpIsNoticedAtOnce();
    void removedSocketFileIsBoundAgain();
    void replacedByAnotherListenerIsReported();
    void destroyedFromHandler();

private:
    QString socketPath() const { return m_dir->filePath(QStringLiteral("agent.sock")); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QList<Held> m_held;
    QList<HookRequest> m_seen;
    AgentServer::Handler collect()
    {
        return [this](const HookRequest& request, HookReplyFunction reply) {
            m_seen.append(request);
            if (request.wait)
                m_held.append({request, std::move(reply)});
        };
    }
    /// A request sent after the ones in question and awaited at the handler:
    /// the server hands requests on in the order it read them, so whatever
    /// an earlier one would have reached the handler with has come by then.
    bool passedBehind(const QString& tag)
    {
        const int fd = UnixSocket::connect(socketPath(), 5);
        if (fd < 0 || !UnixSocket::writeLine(fd, requestLine(false, tag)))
            return false;
        receive(fd);
        UnixSocket::close(fd);
        const QString id = QStringLiteral("ID-") + tag;
        return QTest::qWaitFor([&] { return !m_seen.isEmpty() && m_seen.last().id == id; }, 10'000);
    }
};

void TestAgentServer::init()
{
    m_dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/qx-XXXXXX"));
    QVERIFY(m_dir->isValid());
    m_held.clear();
    m_seen.clear();
}

void TestAgentServer::pathLimit_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("listens");
    QTest::newRow("103 bytes") << 103 << true;
    QTest::newRow("104 bytes") << 104 << false;
}

void TestAgentServer::pathLimit()
{
    QFETCH(int, length);
    QFETCH(bool, listens);
    const QString base = m_dir->path() + QLatin1Char('/');
    const QString path = base + QString(length - int(base.toUtf8().size()), QLatin1Char('s'));
    QCOMPARE(path.toUtf8().size(), length);
    QCOMPARE(UnixSocket::address(path).has_value(), listens);

    AgentServer server(path, collect());
    QCOMPARE(server.start(), listens);
    QCOMPARE(exists(path), listens);
    const int fd = UnixSocket::connect(path, 2);
    QCOMPARE(fd >= 0, listens);
    if (fd >= 0) {
        QVERIFY(UnixSocket::writeLine(fd, requestLine(false)));
        UnixSocket::close(fd);
        QTRY_COMPARE_WITH_TIMEOUT(m_seen.size(), 1, patience);
    }
}

void TestAgentServer::notWaitingClosesFirst()
{
    AgentServer server(socketPath(), collect());
    QVERIFY(server.start());
    const int fd = UnixSocket::connect(socketPath(), 5);
    QVERIFY(UnixSocket::writeLine(fd, requestLine(false)));
    // No events are processed while we read, so the handler cannot have run:
    // the connection is closed before the request reaches it.
    const Received r = receive(fd);
    UnixSocket::close(fd);
    QVERIFY(!r.line);
    QVERIFY(r.closedAfter);
    QVERIFY(m_seen.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_seen.size(), 1, patience);
    QVERIFY(!m_seen.first().wait);
    QVERIFY(m_held.isEmpty());
    QCOMPARE(server.waitingCount(), 0);
}

void TestAgentServer::badLinesAreDropped_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("empty line") << QByteArray("\n");
    QTest::newRow("not JSON") << QByteArray("hello\n");
    QTest::newRow("no wait key") << QByteArray(R"({"id":"x","event":{"session_id":"s","hook_event_name":"Stop"}})" "\n");
    QTest::newRow("event without name") << QByteArray(R"({"id":"x","wait":true,"event":{"session_id":"s"}})" "\n");
    QTest::newRow("ends without a feed, cut off") << QByteArray(R"({"id":"x","wait":true,"ev)");
}

void TestAgentServer::badLinesAreDropped()
{
    QFETCH(QByteArray, sent);
    AgentServer server(socketPath(), collect());
    QVERIFY(server.start());
    const int fd = UnixSocket::connect(socketPath(), 5);
    QVERIFY(::send(fd, sent.constData(), size_t(sent.size()), MSG_NOSIGNAL) == sent.size());
    ::shutdown(fd, SHUT_WR);
    const Received r = receive(fd);
    UnixSocket::close(fd);
    QVERIFY(!r.line);
    QVERIFY(r.closedAfter);
    QVERIFY2(passedBehind(QStringLiteral("after")), "a good request after the bad one never reached the handler");
    QCOMPARE(m_seen.size(), 1);
    QCOMPARE(server.waitingCount(), 0);
}

void TestAgentServer::replyOnlyOnce()
{
    AgentServer server(socketPath(), collect());
    QVERIFY(server.start());
    const int fd = UnixSocket::connect(socketPath(), 5);
    QVERIFY(UnixSocket::writeLine(fd, requestLine(true)));
    QTRY_COMPARE_WITH_TIMEOUT(m_held.size(), 1, patience);
    QCOMPARE(server.waitingCount(), 1);
    m_held[0].reply(HookReply{HookReply::Action::deny});
    m_held[0].reply(HookReply{HookReply::Action::allow});
    const Received r = receive(fd);
    UnixSocket::close(fd);
    QCOMPARE(r.line, std::optional<QByteArray>(QByteArray(R"({"action":"deny"})" "\n")));
    QVERIFY(r.closedAfter);
    QCOMPARE(server.waitingCount(), 0);
}

void TestAgentServer::replyOnceDirect()
{
    // send twice: one line; dropped unsent: closed without a word. finished
    // runs exactly once either way.
    for (bool sends : {true, false}) {
        int pair[2];
        QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0);
        int finished = 0;
        {
            ReplyOnce once(pair[0], [&finished] { ++finished; });
            if (sends) {
                QVERIFY(once.send(HookReply::none()));
                QVERIFY(once.isDone());
                QVERIFY(!once.send(HookReply{HookReply::Action::allow}));
            }
        }
        const Received r = receive(pair[1]);
        ::close(pair[1]);
        QCOMPARE(finished, 1);
        QVERIFY(r.closedAfter);
        QCOMPARE(r.line, sends ? std::optional<QByteArray>(QByteArray(R"({"action":"none"})" "\n")) : std::nullopt);
    }
}

void TestAgentServer::replyToVanishedClientReportsFailure()
{
    // The store keeps dropped files queued unless the reply line was written;
    // a client that is gone must therefore read as "not delivered".
    int pair[2];
    QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0);
    ::close(pair[1]);
    ReplyOnce once(pair[0], {});
    QVERIFY(!once.send(HookReply::none()));
}

void TestAgentServer::waitingLimit()
{
    AgentServer server(socketPath(), collect());
    QVERIFY(server.start());
    QList<int> clients;
    auto connectWaiting = [&](const QString& session) {
        const int fd = UnixSocket::connect(socketPath(), 5);
        if (fd >= 0)
            UnixSocket::writeLine(fd, requestLine(true, session));
        clients.append(fd);
        return fd;
    };
    for (int i = 0; i < AgentServer::mostWaiting; ++i) {
        QVERIFY(connectWaiting(QString::number(i)) >= 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_held.size(), i + 1, patience);
    }
    QCOMPARE(server.waitingCount(), 32);

    // The 33rd gets "none" at once and never reaches the handler.
    const int over = connectWaiting(QStringLiteral("over"));
    Received r = receive(over);
    QCOMPARE(r.line, std::optional<QByteArray>(QByteArray(R"({"action":"none"})" "\n")));
    QVERIFY(r.closedAfter);
    QVERIFY2(passedBehind(QStringLiteral("behind")), "a request after the 33rd never reached the handler");
    QCOMPARE(m_held.size(), 32);

    // Answering one frees its slot for the next.
    m_held[0].reply(HookReply{HookReply::Action::allow});
    r = receive(clients[0]);
    QCOMPARE(r.line, std::optional<QByteArray>(QByteArray(R"({"action":"allow"})" "\n")));
    QCOMPARE(server.waitingCount(), 31);
    connectWaiting(QStringLiteral("next"));
    QTRY_COMPARE_WITH_TIMEOUT(m_held.size(), 33, patience);
    QCOMPARE(m_held.last().request.event.sessionID, QStringLiteral("next"));

    // Dropping a reply unanswered also frees it, and closes without a line.
    const int droppedClient = clients[1];
    m_held.removeAt(1);
    r = receive(droppedClient);
    QVERIFY(!r.line);
    QVERIFY(r.closedAfter);
    QCOMPARE(server.waitingCount(), 31);
    connectWaiting(QStringLiteral("after drop"));
    QTRY_COMPARE_WITH_TIMEOUT(m_held.size(), 33, patience);
    QCOMPARE(server.waitingCount(), 32);

    for (Held& held : m_held)
        held.reply(HookReply::none());
    QCOMPARE(server.waitingCount(), 0);
    for (int fd : clients)
        UnixSocket::close(fd);
}

void TestAgentServer::staleSocketReplaced()
{
    leaveSocketFile(socketPath());
    QCOMPARE(UnixSocket::connect(socketPath(), 1), -1); // nobody behind it
    AgentServer server(socketPath(), collect());
    QVERIFY(server.start());
    struct stat info;
    QVERIFY(::stat(socketPath().toUtf8().constData(), &info) == 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
    const int fd = UnixSocket::connect(socketPath(), 2);
    QVERIFY(fd >= 0);
    QVERIFY(UnixSocket::writeLine(fd, requestLine(false)));
    UnixSocket::close(fd);
    QTRY_COMPARE_WITH_TIMEOUT(m_seen.size(), 1, patience);
}

void TestAgentServer::liveSocketIsNotTaken()
{
    // Another copy serves the path: it keeps its socket and its hooks.
    AgentServer serving(socketPath(), collect());
    QVERIFY(serving.start());
    struct stat before;
    QVERIFY(::stat(socketPath().toUtf8().constData(), &before) == 0);
    AgentServer second(socketPath(), collect());
    QVERIFY(!second.start());
    struct stat after;
    QVERIFY(::stat(socketPath().toUtf8().constData(), &after) == 0);
    QCOMPARE(after.st_ino, before.st_ino);
    const int fd = UnixSocket::connect(socketPath(), 2);
    QVERIFY(fd >= 0);
    QVERIFY(UnixSocket::writeLine(fd, requestLine(false)));
    UnixSocket::close(fd);
    QTRY_COMPARE_WITH_TIMEOUT(m_seen.size(), 1, patience);
}

void TestAgentServer::earlySocketServesWhatCameBeforeTheServer()
{
    // The program listens before its windows come up: a hook that calls then
    // waits in the queue and gets the answer the server gives later.
    QVERIFY(AgentServer::listenEarly(socketPath()));
    const ino_t bound = ::statOf(socketPath());
    const int waiting = UnixSocket::connect(socketPath(), 5);
    QVERIFY(waiting >= 0);
    QVERIFY(UnixSocket::writeLine(waiting, requestLine(true, QStringLiteral("early"))));
    const int told = UnixSocket::connect(socketPath(), 5);
    QVERIFY(UnixSocket::writeLine(told, requestLine(false, QStringLiteral("told"))));
    UnixSocket::close(told);

    AgentServer server(socketPath(), collect());
    QVERIFY(server.start());
    QCOMPARE(::statOf(socketPath()), bound); // taken over, not bound anew
    QTRY_COMPARE_WITH_TIMEOUT(m_seen.size(), 2, patience);
    QTRY_COMPARE_WITH_TIMEOUT(m_held.size(), 1, patience);
    QCOMPARE(m_held[0].request.id, QStringLiteral("ID-early"));
    m_held[0].reply(HookReply{HookReply::Action::allow});
    const Received r = receive(waiting);
    UnixSocket::close(waiting);
    QCOMPARE(r.line, std::optional<QByteArray>(QByteArray(R"({"action":"allow"})" "\n")));
    AgentServer::releaseEarly(); // nothing left to release: the server keeps it
    QVERIFY(server.isListening());
    QCOMPARE(UnixSocket::probe(socketPath(), 1), UnixSocket::Probe::live);
}

void TestAgentServer::earlySocketUnusedIsReleased()
{
    {
        // A path another copy serves is left to it.
        AgentServer serving(socketPath(), collect());
        QVERIFY(serving.start());
        QVERIFY(!AgentServer::listenEarly(socketPath()));
        QVERIFY(serving.isListening());
    }
    // The agent is off: clients queued meanwhile see the end without a word,
    // and the file goes.
    QVERIFY(AgentServer::listenEarly(socketPath()));
    const int fd = UnixSocket::connect(socketPath(), 5);
    QVERIFY(UnixSocket::writeLine(fd, requestLine(true)));
    AgentServer::releaseEarly();
    const Received r = receive(fd);
    UnixSocket::close(fd);
    QCOMPARE(r.line, std::nullopt);
    QVERIFY(!exists(socketPath()));
    AgentServer::releaseEarly();

    // A later server binds its own socket as usual.
    AgentServer server(socketPath(), collect());
    QVERIFY(server.start());
    QVERIFY(exists(socketPath()));
}

void TestAgentServer::stopLeavesForeignSocket()
{
    AgentServer server(socketPath(), collect());
    QVERIFY(server.start());
    // Another copy took the path over and serves it. It comes in one step
    // (bound beside, renamed over ours): a path left empty for a moment would
    // be bound again by our server, which is what it is for.
    const QString beside = m_dir->filePath(QStringLiteral("other.sock"));
    const int other = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const auto addr = UnixSocket::address(beside);
    QVERIFY(other >= 0 && addr);
    QVERIFY(::bind(other, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) == 0);
    QVERIFY(::listen(other, 4) == 0);
    QVERIFY(::rename(beside.toUtf8().constData(), socketPath().toUtf8().constData()) == 0);
    struct stat taken;
    QVERIFY(::stat(socketPath().toUtf8().constData(), &taken) == 0);
    server.stop();
    struct stat info;
    const bool kept = ::stat(socketPath().toUtf8().constData(), &info) == 0;
    ::close(other);
    QVERIFY(kept);
    QCOMPARE(info.st_ino, taken.st_ino);
}

void TestAgentServer::stopEndsAcceptAndRemovesFile()
{
    const int before = openDescriptors();
    {
        AgentServer server(socketPath(), collect());
        server.stop(); // idle: nothing happens
        for (int round = 0; round < 3; ++round) {
            QVERIFY(server.start());
            QVERIFY(server.start()); // already listening
            QVERIFY(server.isListening());
            server.stop();
            QVERIFY(!server.isListening());
            QVERIFY(!exists(socketPath()));
            QCOMPARE(UnixSocket::connect(socketPath(), 1), -1);
        }
        QVERIFY(server.start());
    } // destroyed while listening
    QVERIFY(!exists(socketPath()));
    QCOMPARE(openDescriptors(), before);
}

void TestAgentServer::flood()
{
    const int before = openDescriptors();
    auto server = std::make_unique<AgentServer>(socketPath(), collect());
    QVERIFY(server->start());
    const QString path = socketPath();

    constexpr int clients = 200;
    struct Outcome {
        bool wait = false;
        bool connected = false;
        Received received;
    };
    std::vector<Outcome> outcomes(clients);
    std::vector<std::thread> threads;
    std::atomic<int> finishedClients{0};
    for (int i = 0; i < clients; ++i) {
        outcomes[i].wait = i % 2 == 0;
        threads.emplace_back([&, i] {
            Outcome& o = outcomes[i];
            const int fd = UnixSocket::connect(path, 30);
            if (fd < 0) {
                ++finishedClients;
                return;
            }
            o.connected = UnixSocket::writeLine(fd, requestLine(o.wait, QString::number(i),
                                                                o.wait ? QStringLiteral("PermissionRequest")
                                                                       : QStringLiteral("PostToolUse")));
            o.received = receive(fd);
            UnixSocket::close(fd);
            ++finishedClients;
        });
    }

    // A client that says nothing, one that sends 5 MiB without a line feed,
    // and one that goes away while its request is held.
    std::atomic<qint64> silentMs{-1};
    std::atomic<bool> silentClosed{false};
    threads.emplace_back([&] {
        const int fd = UnixSocket::connect(path, 30);
        QElapsedTimer t;
        t.start();
        silentClosed = receive(fd).closedAfter;
        silentMs = t.elapsed();
        UnixSocket::close(fd);
    });
    std::atomic<bool> hugeEnded{false};
    std::atomic<bool> hugeGotLine{true};
    threads.emplace_back([&] {
        const int fd = UnixSocket::connect(path, 30);
        const QByteArray huge(5 * 1024 * 1024, 'x');
        ::send(fd, huge.constData(), size_t(huge.size()), MSG_NOSIGNAL); // cut short by the server
        char c;
        hugeGotLine = ::read(fd, &c, 1) > 0;
        hugeEnded = true;
        UnixSocket::close(fd);
    });
    auto sendGone = [&] {
        const int fd = UnixSocket::connect(path, 30);
        UnixSocket::writeLine(fd, requestLine(true, QStringLiteral("gone")));
        return fd;
    };
    int gone = sendGone();
    QVERIFY(gone >= 0);

    // Play the person in the island: answer whatever is held, in bursts, so
    // the limit is reached on the way. The request of the vanished client is
    // answered after it has gone.
    bool goneClosed = false;
    int answered = 0;
    QElapsedTimer deadline;
    deadline.start();
    while (deadline.elapsed() < 60000) {
        QTest::qWait(20);
        if (!goneClosed) {
            // While the server is full it answers "none" at once; then the
            // client tries again until it is held.
            pollfd p{gone, POLLIN, 0};
            if (::poll(&p, 1, 0) == 1) {
                UnixSocket::close(gone);
                gone = sendGone();
            }
            for (const Held& held : std::as_const(m_held)) {
                if (held.request.event.sessionID == QStringLiteral("gone")) {
                    ::close(gone);
                    goneClosed = true;
                }
            }
        }
        for (Held& held : m_held) {
            if (held.reply && (goneClosed || held.request.event.sessionID != QStringLiteral("gone"))) {
                held.reply(HookReply{HookReply::Action::allow});
                held.reply(HookReply{HookReply::Action::deny}); // ignored
                held.reply = nullptr;
                ++answered;
            }
        }
        if (goneClosed && hugeEnded && silentMs >= 0 && finishedClients == clients && server->waitingCount() == 0)
            break;
    }
    for (std::thread& t : threads)
        t.join();

    QVERIFY(goneClosed);
    QVERIFY(hugeEnded);
    QVERIFY(!hugeGotLine);
    QVERIFY(silentClosed);
    QVERIFY2(silentMs >= 4000, qPrintable(QString::number(silentMs)));

    int allowLines = 0;
    int noneLines = 0;
    for (int i = 0; i < clients; ++i) {
        const Outcome& o = outcomes[i];
        QVERIFY2(o.connected, qPrintable(QString::number(i)));
        QVERIFY(o.received.closedAfter);
        if (!o.wait) {
            QVERIFY(!o.received.line);
            continue;
        }
        // Exactly one line per waiting client: the answer or "none".
        QVERIFY(o.received.line);
        if (*o.received.line == R"({"action":"allow"})" "\n")
            ++allowLines;
        else if (*o.received.line == R"({"action":"none"})" "\n")
            ++noneLines;
        else
            QFAIL(o.received.line->constData());
    }
    QCOMPARE(allowLines + noneLines, clients / 2);
    // Every held request was handed out once and answered once; the vanished
    // client's is the one extra.
    QCOMPARE(answered, allowLines + 1);
    int waitingSeen = 0;
    int passingSeen = 0;
    for (const HookRequest& r : std::as_const(m_seen))
        (r.wait ? waitingSeen : passingSeen)++;
    QCOMPARE(waitingSeen, answered);
    QCOMPARE(passingSeen, clients / 2);
    QCOMPARE(server->waitingCount(), 0);

    // It still answers.
    m_held.clear();
    const int fd = UnixSocket::connect(path, 5);
    QVERIFY(UnixSocket::writeLine(fd, requestLine(true, QStringLiteral("later"))));
    QTRY_COMPARE_WITH_TIMEOUT(m_held.size(), 1, patience);
    m_held[0].reply(HookReply{HookReply::Action::deny});
    QCOMPARE(receive(fd).line, std::optional<QByteArray>(QByteArray(R"({"action":"deny"})" "\n")));
    UnixSocket::close(fd);

    m_held.clear();
    server.reset();
    QTRY_COMPARE_WITH_TIMEOUT(openDescriptors(), before, patience);
}

void TestAgentServer::silentClientsCannotTakeTheDescriptors()
{
    // 500 clients connect and say nothing. The server reads at most
    // mostReading connections at once, each newcomer pushing out the one
    // silent longest, so the program keeps its descriptors; a real request
    // that comes meanwhile is still handed on.
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < 1200 && limit.rlim_max >= 1200) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 4096);
        ::setrlimit(RLIMIT_NOFILE, &limit); // both ends live in this process
    }
    if (limit.rlim_cur < 1200)
        QSKIP("needs 1200 descriptors for both ends of 500 connections");
    const int before = openDescriptors();
    AgentServer server(socketPath(), collect());
    QVERIFY(server.start());
    const int serverOwn = openDescriptors() - before;
    QList<int> silent;
    for (int i = 0; i < 500; ++i) {
        const int fd = UnixSocket::connect(socketPath(), 5);
        QVERIFY(fd >= 0);
        silent.append(fd);
    }
    // The ones pushed out see their connection end without a word.
    const auto pushedOut = [&] {
        QList<int> ended;
        for (int i = 0; i < silent.size(); ++i) {
            pollfd p{silent[i], POLLIN, 0};
            char c;
            if (::poll(&p, 1, 0) == 1 && ::read(silent[i], &c, 1) == 0)
                ended.append(i);
        }
        return ended;
    };
    QTRY_COMPARE_WITH_TIMEOUT(pushedOut().size(), 500 - AgentServer::mostReading, patience);
    // The oldest went first.
    QCOMPARE(pushedOut().last(), 500 - AgentServer::mostReading - 1);
    QCOMPARE(server.readingCount(), AgentServer::mostReading);
    // Our 500 ends, and on the server's side only what it reads.
    QCOMPARE(openDescriptors() - before, serverOwn + 500 + AgentServer::mostReading);

    const int fd = UnixSocket::connect(socketPath(), 5);
    QVERIFY(UnixSocket::writeLine(fd, requestLine(true, QStringLiteral("real"))));
    QTRY_COMPARE_WITH_TIMEOUT(m_held.size(), 1, patience);
    m_held[0].reply(HookReply{HookReply::Action::allow});
    QCOMPARE(receive(fd).line, std::optional<QByteArray>(QByteArray(R"({"action":"allow"})" "\n")));
    UnixSocket::close(fd);
    // Accepted before its line came, the real one may have pushed out one more.
    QVERIFY(server.readingCount() <= AgentServer::mostReading);
    // After their 5 s the silent ones are dropped.
    QTRY_COMPARE_WITH_TIMEOUT(server.readingCount(), 0, patience);
    for (int s : silent)
        UnixSocket::close(s);
}

void TestAgentServer::hangUpIsNoticedAtOnce()
{
    QStringList gone;
    AgentServer server(socketPath(), collect(), [&gone](const QString& id) { gone << id; });
    QVERIFY(server.start());
    const int fd = UnixSocket::connect(socketPath(), 5);
    QVERIFY(UnixSocket::writeLine(fd, requestLine(true, QStringLiteral("leaves"))));
    QTRY_COMPARE_WITH_TIMEOUT(m_held.size(), 1, patience);
    QCOMPARE(server.waitingCount(), 1);
    UnixSocket::close(fd);
    // Well before the held timeout of two minutes.
    QTRY_COMPARE_WITH_TIMEOUT(gone, QStringList{QStringLiteral("ID-leaves")}, 15000);
    QCOMPARE(server.waitingCount(), 0);
    // Its reply function reaches no one now.
    QVERIFY(!m_held[0].reply(HookReply{HookReply::Action::allow}));

    // A client that is answered is not reported gone.
    const int answered = UnixSocket::connect(socketPath(), 5);
    QVERIFY(UnixSocket::writeLine(answered, requestLine(true, QStringLiteral("stays"))));
    QTRY_COMPARE_WITH_TIMEOUT(m_held.size(), 2, patience);
    m_held[1].reply(HookReply::none());
    QVERIFY(receive(answered).closedAfter);
    UnixSocket::close(answered);
    QVERIFY2(passedBehind(QStringLiteral("behind")), "a request after the answered one never reached the handler");
    QCOMPARE(gone.size(), 1);

    // Two held requests never share an id: the second gets "none" at once.
    const int a = UnixSocket::connect(socketPath(), 5);
    const int b = UnixSocket::connect(socketPath(), 5);
    QVERIFY(UnixSocket::writeLine(a, requestLine(true, QStringLiteral("twin"))));
    QTRY_COMPARE_WITH_TIMEOUT(m_held.size(), 3, patience);
    QVERIFY(UnixSocket::writeLine(b, requestLine(true, QStringLiteral("twin"))));
    QCOMPARE(receive(b).line, std::optional<QByteArray>(QByteArray(R"({"action":"none"})" "\n")));
    QCOMPARE(m_held.size(), 3);
    m_held[2].reply(HookReply::none());
    UnixSocket::close(a);
    UnixSocket::close(b);
}

void TestAgentServer::removedSocketFileIsBoundAgain()
{
    int lost = 0;
    AgentServer server(socketPath(), collect(), {}, [&lost] { ++lost; });
    QVERIFY(server.start());
    for (int round = 0; round < 2; ++round) {
        // Removed by hand, then replaced by a plain file: either way the
        // server takes its path back.
        if (round == 0) {
            QVERIFY(::unlink(socketPath().toUtf8().constData()) == 0);
        } else {
            const QString plainPath = socketPath() + QStringLiteral(".plain");
            QFile plain(plainPath);
            QVERIFY(plain.open(QIODevice::WriteOnly));
            plain.close();
            QVERIFY(::rename(plainPath.toUtf8().constData(), socketPath().toUtf8().constData()) == 0);
        }
        QTRY_VERIFY_WITH_TIMEOUT(UnixSocket::connect(socketPath(), 1) >= 0, patience);
        const int fd = UnixSocket::connect(socketPath(), 2);
        QVERIFY(UnixSocket::writeLine(fd, requestLine(false, QString::number(round))));
        UnixSocket::close(fd);
        QTRY_COMPARE_WITH_TIMEOUT(m_seen.size(), round + 1, patience);
        struct stat info;
        QVERIFY(::stat(socketPath().toUtf8().constData(), &info) == 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
    }
    QCOMPARE(lost, 0);
    QVERIFY(server.isListening());
    server.stop();
    QVERIFY(!exists(socketPath()));
}

void TestAgentServer::replacedByAnotherListenerIsReported()
{
    int lost = 0;
    AgentServer server(socketPath(), collect(), {}, [&lost] { ++lost; });
    QVERIFY(server.start());
    // Another program listens at the path now: it keeps it, and we say so.
    const QString otherPath = socketPath() + QStringLiteral(".other");
    const int other = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const auto addr = UnixSocket::address(otherPath);
    QVERIFY(::bind(other, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) == 0);
    QVERIFY(::listen(other, 4) == 0);
    QVERIFY(::rename(otherPath.toUtf8().constData(), socketPath().toUtf8().constData()) == 0);
    struct stat before;
    QVERIFY(::stat(socketPath().toUtf8().constData(), &before) == 0);
    QTRY_COMPARE_WITH_TIMEOUT(lost, 1, patience);
    QVERIFY(!server.isListening());
    server.stop();
    struct stat after;
    QVERIFY(::stat(socketPath().toUtf8().constData(), &after) == 0);
    QCOMPARE(after.st_ino, before.st_ino);
    ::close(other);
}

void TestAgentServer::destroyedFromHandler()
{
    std::unique_ptr<AgentServer> server;
    int calls = 0;
    server = std::make_unique<AgentServer>(socketPath(), [&](const HookRequest&, HookReplyFunction) {
        ++calls;
        server.reset(); // the store stops while handling a request
    });
    QVERIFY(server->start());
    for (int i = 0; i < 2; ++i) {
        const int fd = UnixSocket::connect(socketPath(), 5);
        QVERIFY(UnixSocket::writeLine(fd, requestLine(false, QString::number(i))));
        QVERIFY(receive(fd).closedAfter);
        UnixSocket::close(fd);
    }
    // The main thread rests so that the server's thread queues both calls
    // before the first is handled; a call posted now runs after both.
    QTest::qSleep(200);
    bool behind = false;
    QMetaObject::invokeMethod(this, [&] { behind = true; }, Qt::QueuedConnection);
    QTRY_VERIFY2_WITH_TIMEOUT(behind, "a call queued after the handler calls never ran", 10'000);
    QCOMPARE(calls, 1);
    QVERIFY(!server);
    QVERIFY(!exists(socketPath()));
}

QTEST_GUILESS_MAIN(TestAgentServer)
#include "tst_agent_server.moc"
