#include "core/thread_priority.h"
#include "dbus_mock.h"

#include <QTest>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using ThreadPriority::Granted;

namespace {

/// A thread that waits until it is let go.
class Parked {
public:
    explicit Parked(const char* name = nullptr)
        : m_thread([this, name] {
              if (name)
                  pthread_setname_np(pthread_self(), name);
              std::unique_lock lock(m_mutex);
              m_tid = ThreadPriority::currentThread();
              m_ready.notify_all();
              m_ready.wait(lock, [this] { return m_go; });
          })
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return m_tid != 0; });
    }
    ~Parked()
    {
        {
            std::lock_guard lock(m_mutex);
            m_go = true;
        }
        m_ready.notify_all();
        m_thread.join();
    }
    pid_t tid() const { return m_tid; }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    pid_t m_tid = 0;
    bool m_go = false;
    std::thread m_thread;
};

} // namespace

class TstThreadPriority : public QObject {
    Q_OBJECT

    QString m_python;

private slots:
    void initTestCase()
    {
        QString why;
        m_python = DBusMock::prepare(why);
        if (m_python.isEmpty())
            qWarning().noquote() << "RealtimeKit cases skipped:" << why;
    }

    // A thread raises itself; of the threads an opener's library starts,
    // those are raised that bear the opener's name, and no other.
    void raisesTheThreadsThatKeepTime()
    {
        if (!ThreadPriority::kernelGrants(ThreadPriority::grabNice))
            QSKIP("the kernel grants no lower nice level to this process");
        Granted granted = Granted::refused;
        std::optional<int> own;
        std::thread([&] {
            granted = ThreadPriority::raise(ThreadPriority::currentThread(), ThreadPriority::grabNice);
            own = ThreadPriority::niceOf(ThreadPriority::currentThread());
        }).join();
        QCOMPARE(granted, Granted::kernel);
        QCOMPARE(own, std::optional(ThreadPriority::grabNice));
        QCOMPARE(ThreadPriority::niceOf(ThreadPriority::currentThread()), std::optional(0));

        // The threads an opening starts take its level and name, and the
        // opener has its own back after.
        std::optional<int> started, opener;
        QByteArray startedName, openerName;
        std::thread([&] {
            pthread_setname_np(pthread_self(), "opener");
            std::optional<Parked> encoder;
            {
                const ThreadPriority::ScopedLevelForNewThreads opening("quellix-encoder", ThreadPriority::encodeNice);
                encoder.emplace();
            }
            started = ThreadPriority::niceOf(encoder->tid());
            startedName = ThreadPriority::nameOf(encoder->tid());
            opener = ThreadPriority::niceOf(ThreadPriority::currentThread());
            openerName = ThreadPriority::nameOf(ThreadPriority::currentThread());
        }).join();
        QCOMPARE(started, std::optional(ThreadPriority::encodeNice));
        QCOMPARE(startedName, QByteArray("quellix-encoder"));
        QCOMPARE(opener, std::optional(0));
        QCOMPARE(openerName, QByteArray("opener"));
    }

    // A program the user started at a raised level keeps it.
    void leavesWhatTheUserLowered()
    {
        Granted granted = Granted::kernel;
        QString why;
        std::optional<int> after;
        int lowered = -1;
        std::thread([&] {
            const pid_t self = ThreadPriority::currentThread();
            lowered = ::setpriority(PRIO_PROCESS, id_t(self), 5);
            granted = ThreadPriority::raise(self, ThreadPriority::grabNice, &why);
            after = ThreadPriority::niceOf(self);
        }).join();
        QCOMPARE(lowered, 0);
        QCOMPARE(granted, Granted::refused);
        QVERIFY(!why.isEmpty());
        QCOMPARE(after, std::optional(5));
    }

    // Work ahead of its use steps back for the calling thread alone, never
    // above a level the thread already had.
    void lowersTheCallingThreadOnly_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("expected");
        QTest::newRow("ordinary") << 0 << ThreadPriority::aheadNice;
        QTest::newRow("already further back") << 15 << 15;
    }
    void lowersTheCallingThreadOnly()
    {
        QFETCH(int, from);
        QFETCH(int, expected);
        std::optional<int> after;
        std::thread([&] {
            const pid_t self = ThreadPriority::currentThread();
            ::setpriority(PRIO_PROCESS, id_t(self), from);
            ThreadPriority::lowerCurrent(ThreadPriority::aheadNice);
            after = ThreadPriority::niceOf(self);
        }).join();
        QCOMPARE(after, std::optional(expected));
        QCOMPARE(ThreadPriority::niceOf(ThreadPriority::currentThread()), std::optional(0));
    }

    void asksRealtimeKit_data()
    {
        QTest::addColumn<QString>("parameters"); // empty: nobody answers
        QTest::addColumn<bool>("grants");
        QTest::addColumn<int>("asked");          // the level RealtimeKit is asked for
        QTest::addColumn<QString>("why");

        QTest::newRow("the level asked for") << QStringLiteral("{\"MinNiceLevel\": -15}") << true << -10 << QString();
        QTest::newRow("no lower than it grants") << QStringLiteral("{\"MinNiceLevel\": -5}") << true << -5 << QString();
        QTest::newRow("refused") << QStringLiteral("{\"refuse\": true}") << false << -10 << QStringLiteral("Operation not permitted");
        QTest::newRow("nobody answers") << QString() << false << 0 << QStringLiteral("RealtimeKit");
    }

    void asksRealtimeKit()
    {
        if (m_python.isEmpty())
            QSKIP("needs python3-dbusmock and a session bus");
        QFETCH(QString, parameters);
        QFETCH(bool, grants);
        QFETCH(int, asked);
        QFETCH(QString, why);
        const QString name = QStringLiteral("org.freedesktop.RealtimeKit1");
        DBusMock::Service rtkit;
        if (!parameters.isEmpty())
            QVERIFY(rtkit.start(m_python, name, QStringLiteral(QUELLIX_TEST_DATA "/../core/rtkit_mock.py"), true, parameters));
        const pid_t tid = ThreadPriority::currentThread();
        QString reason;
        const Granted granted = ThreadPriority::askRealtimeKit(tid, ThreadPriority::grabNice, &reason);
        QCOMPARE(granted, grants ? Granted::realtimeKit : Granted::refused);
        QVERIFY2(reason.contains(why), qPrintable(reason));
        if (parameters.isEmpty())
            return;
        const QList<QVariantList> calls = DBusMock::callsOf(name, QStringLiteral("/org/freedesktop/RealtimeKit1"),
                                                            QStringLiteral("MakeThreadHighPriority"));
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().value(0).toULongLong(), quint64(tid));
        QCOMPARE(calls.first().value(1).toInt(), asked);
    }
};

QTEST_GUILESS_MAIN(TstThreadPriority)
#include "tst_thread_priority.moc"
