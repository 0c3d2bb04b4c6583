// The rules a listening socket reads its connections under: a cap, a grace
// before a silent connection may be pushed out, writers never pushed out, a
// deadline, and a rest instead of a spin when descriptors run out.

#include "core/line_intake.h"
#include "core/unix_socket.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;
using Clock = LineIntake::Clock;

namespace {

struct Recorder final : LineIntake::Receiver {
    QList<QByteArray> lines;
    QList<int> dropped;
    void lineRead(int fd, QByteArray line) override
    {
        lines.append(line);
        UnixSocket::close(fd);
    }
    void dropping(int fd) override { dropped.append(fd); }
};

/// Whether the server's end of the client's connection is closed (a reset
/// when it left bytes of ours unread).
bool ended(int client)
{
    pollfd p{client, POLLIN, 0};
    char c;
    if (::poll(&p, 1, 0) != 1)
        return false;
    const ssize_t n = ::recv(client, &c, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno == ECONNRESET);
}

} // namespace

class TestLineIntake final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void lines_data();
    void lines();
    void silentOldestGivesWayWritersNever();
    void outOfDescriptorsRestsAndResumes();

private:
    QTemporaryDir m_dir;
    int m_listen = -1;
    QList<int> m_clients;
    LineIntake::Limits limits(int most = 3) const { return {most, 5s, 250ms, 64, ::geteuid()}; }
    int connectClient(const QByteArray& first = {})
    {
        const int fd = UnixSocket::connect(m_dir.filePath(QStringLiteral("s.sock")), 2);
        if (fd >= 0 && !first.isEmpty())
            UnixSocket::writeAll(fd, first.constData(), first.size());
        m_clients.append(fd);
        return fd;
    }
};

void TestLineIntake::init()
{
    const auto address = UnixSocket::address(m_dir.filePath(QStringLiteral("s.sock")));
    QVERIFY(address);
    ::unlink(address->sun_path);
    m_listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    QVERIFY(::bind(m_listen, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0);
    QVERIFY(::listen(m_listen, 16) == 0);
}

void TestLineIntake::cleanup()
{
    for (int fd : std::as_const(m_clients))
        UnixSocket::close(fd);
    m_clients.clear();
    UnixSocket::close(m_listen);
}

void TestLineIntake::lines_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("hangUp");
    QTest::addColumn<QList<QByteArray>>("expected");
    QTest::newRow("line") << QByteArray("activate\nrest") << false << QList<QByteArray>{"activate"};
    QTest::newRow("empty line") << QByteArray("\n") << false << QList<QByteArray>{""};
    QTest::newRow("input ends without a feed") << QByteArray("action x") << true << QList<QByteArray>{"action x"};
    QTest::newRow("nothing, then the end") << QByteArray() << true << QList<QByteArray>{};
    QTest::newRow("longer than the limit") << QByteArray(80, 'a') << false << QList<QByteArray>{};
}

void TestLineIntake::lines()
{
    QFETCH(QByteArray, sent);
    QFETCH(bool, hangUp);
    QFETCH(QList<QByteArray>, expected);
    Recorder recorder;
    LineIntake intake(limits(), recorder);
    const int client = connectClient(sent);
    if (hangUp)
        ::shutdown(client, SHUT_WR);
    intake.acceptFrom(m_listen, Clock::now());
    QCOMPARE(recorder.lines, expected);
    // Whatever it did, it is done with the connection.
    QCOMPARE(intake.count(), 0);
    QCOMPARE(recorder.dropped.size(), expected.isEmpty() ? 1 : 0);
}

void TestLineIntake::silentOldestGivesWayWritersNever()
{
    Recorder recorder;
    LineIntake intake(limits(3), recorder);
    const auto t0 = Clock::now();
    const int oldest = connectClient();
    const int writer = connectClient("half a li"); // still writing its line
    const int silent = connectClient();
    intake.acceptFrom(m_listen, t0);
    QCOMPARE(intake.count(), 3);

    // Full, and every silent one still in its grace: the newcomers wait in
    // the kernel's queue and the listener is not watched.
    const int queued = connectClient();
    connectClient("activate\n");
    QVERIFY(!intake.accepting(t0 + 100ms));
    QCOMPARE(intake.nextDue(t0 + 100ms), std::optional(t0 + 250ms));
    intake.acceptFrom(m_listen, t0 + 100ms);
    QCOMPARE(intake.count(), 3);
    QVERIFY(recorder.dropped.isEmpty());

    // Past the grace the silent ones give way, the oldest first, and only
    // for connections that are there; the writer stays.
    QVERIFY(intake.accepting(t0 + 300ms));
    intake.acceptFrom(m_listen, t0 + 300ms);
    QCOMPARE(recorder.lines, QList<QByteArray>{"activate"});
    QCOMPARE(recorder.dropped.size(), 2);
    QVERIFY(ended(oldest));
    QVERIFY(ended(silent));
    QVERIFY(!ended(writer));
    QVERIFY(!ended(queued));
    QCOMPARE(intake.count(), 2);

    // The one accepted just now has its own grace.
    const int late = connectClient();
    connectClient();
    intake.acceptFrom(m_listen, t0 + 400ms);
    QCOMPARE(intake.count(), 3);
    QVERIFY(!intake.accepting(t0 + 400ms));
    QVERIFY(!ended(queued));
    QVERIFY(!ended(late));

    // The writer finishes its line; at the deadline the rest go, writers
    // or not.
    UnixSocket::writeLine(writer, "ne");
    intake.readFrom(intake.descriptors().front());
    QCOMPARE(recorder.lines.last(), QByteArray("half a line"));
    UnixSocket::writeAll(late, "x", 1);
    intake.expire(t0 + 5s + 400ms);
    QCOMPARE(intake.count(), 0);
    QVERIFY(ended(queued));
    QVERIFY(ended(late));
}

void TestLineIntake::outOfDescriptorsRestsAndResumes()
{
    Recorder recorder;
    LineIntake intake(limits(), recorder);
    connectClient("activate\n");
    rlimit saved{};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    int highest = 0;
    for (const QString& name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System))
        highest = std::max(highest, name.toInt());
    rlimit low = saved;
    low.rlim_cur = rlim_t(highest + 8);
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &low) == 0);
    QList<int> filler;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        filler.append(fd);

    const auto t0 = Clock::now();
    intake.acceptFrom(m_listen, t0);
    QCOMPARE(intake.count(), 0);
    // The connection is still queued, so the listener stays readable: the
    // owner must not watch it until the rest is over.
    QVERIFY(!intake.accepting(t0));
    QCOMPARE(intake.nextDue(t0), std::optional(t0 + LineIntake::exhaustedPause));
    intake.acceptFrom(m_listen, t0 + 50ms);
    QVERIFY(recorder.lines.isEmpty());

    for (int fd : std::as_const(filler))
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    QVERIFY(intake.accepting(t0 + LineIntake::exhaustedPause));
    intake.acceptFrom(m_listen, t0 + LineIntake::exhaustedPause);
    QCOMPARE(recorder.lines, QList<QByteArray>{"activate"});
}

QTEST_GUILESS_MAIN(TestLineIntake)
#include "tst_line_intake.moc"
