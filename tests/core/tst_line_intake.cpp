// The rules a listening socket reads its connections under: a cap, a grace
// before a connection that sends nothing new may be pushed out, whole lines
// that need no place, a deadline, and a rest instead of a spin when
// descriptors run out.

#include "core/line_intake.h"
#include "core/unix_socket.h"

#include <QDir>
#include <QLoggingCategory>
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
    void stalledGiveWayWholeLinesTakeNoPlace();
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

void TestLineIntake::stalledGiveWayWholeLinesTakeNoPlace()
{
    Recorder recorder;
    LineIntake intake(limits(3), recorder);
    const auto t0 = Clock::now();
    const int oldest = connectClient();
    const int writer = connectClient("half a li"); // still writing its line
    const int silent = connectClient();
    intake.acceptFrom(m_listen, t0);
    QCOMPARE(intake.count(), 3);
    const int writerHere = intake.descriptors().at(1);

    // Full, and nobody has stalled for the grace yet: the newcomers wait in
    // the kernel's queue and the listener is not watched.
    const int queued = connectClient();
    connectClient("activate\n");
    QVERIFY(!intake.accepting(t0 + 100ms));
    QCOMPARE(intake.nextDue(t0 + 100ms), std::optional(t0 + 250ms));
    intake.acceptFrom(m_listen, t0 + 100ms);
    QCOMPARE(intake.count(), 3);
    QVERIFY(recorder.dropped.isEmpty());

    // The writer's line grows: its grace begins again.
    UnixSocket::writeAll(writer, "ne", 2);
    intake.readFrom(writerHere, t0 + 200ms);

    // Past the grace the one stalled longest gives way to the silent
    // newcomer; the whole line that follows leaves at once and costs
    // nobody a place.
    QVERIFY(intake.accepting(t0 + 300ms));
    QCOMPARE(intake.nextDue(t0 + 300ms), std::optional(t0 + 5s)); // the listener wakes it now
    intake.acceptFrom(m_listen, t0 + 300ms);
    QCOMPARE(recorder.lines, QList<QByteArray>{"activate"});
    QCOMPARE(recorder.dropped.size(), 1);
    QVERIFY(ended(oldest));
    QVERIFY(!ended(silent));
    QVERIFY(!ended(writer));
    QVERIFY(!ended(queued));
    QCOMPARE(intake.count(), 3);

    // Then the silent one; and a writer whose line has not grown for the
    // grace goes the same way, while the newcomer accepted just now has
    // its own grace.
    const int late = connectClient();
    intake.acceptFrom(m_listen, t0 + 400ms);
    QVERIFY(ended(silent));
    QVERIFY(!ended(writer));
    const int next = connectClient();
    QVERIFY(!intake.accepting(t0 + 440ms));
    QCOMPARE(intake.nextDue(t0 + 440ms), std::optional(t0 + 450ms));
    intake.acceptFrom(m_listen, t0 + 460ms);
    QVERIFY(ended(writer));
    QCOMPARE(intake.count(), 3);
    QVERIFY(!ended(queued));
    QVERIFY(!ended(late));
    QVERIFY(!ended(next));

    // At the deadline the rest go, writers or not.
    UnixSocket::writeAll(late, "x", 1);
    intake.expire(t0 + 5s + 460ms);
    QCOMPARE(intake.count(), 0);
    QVERIFY(ended(queued));
    QVERIFY(ended(late));
    QVERIFY(ended(next));
    QCOMPARE(recorder.lines, QList<QByteArray>{"activate"});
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
    // The warning the socket says when descriptors run out is left unsaid
    // here: under the sanitizers every virtual call it makes is checked
    // through a pipe, which no descriptor is left for.
    QLoggingCategory::setFilterRules(QStringLiteral("ch.tarnwick.quellix.socket.warning=false"));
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
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(intake.accepting(t0 + LineIntake::exhaustedPause));
    intake.acceptFrom(m_listen, t0 + LineIntake::exhaustedPause);
    QCOMPARE(recorder.lines, QList<QByteArray>{"activate"});
}

QTEST_GUILESS_MAIN(TestLineIntake)
#include "tst_line_intake.moc"
