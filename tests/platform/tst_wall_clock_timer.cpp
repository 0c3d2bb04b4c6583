// The timer for a moment of the wall clock: it comes at its moment, a day
// and more ahead in one wait on the wall clock, and a reported wake-up
// (logind, mocked on the test's own bus), a set clock or a new zone end its
// wait at once.
#include "platform/wall_clock_timer.h"

#include "platform/clock_watch.h"
#include "platform/sleep_watch.h"

#include "../dbus_mock.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

/// The "settime flags" of every wall-clock timer this process holds, read
/// from the kernel's description of its descriptors.
QList<int> wallClockTimerFlags()
{
    QList<int> flags;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System)) {
        char target[64] = {};
        const QByteArray link = QFile::encodeName(fds.filePath(fd));
        if (::readlink(link.constData(), target, sizeof target - 1) <= 0 || qstrcmp(target, "anon_inode:[timerfd]") != 0)
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
        if (!info.open(QIODevice::ReadOnly))
            continue;
        bool wallClock = false;
        int setFlags = -1;
        for (const QByteArray& line : info.readAll().split('\n')) {
            const QList<QByteArray> field = line.simplified().split(':');
            if (field.size() != 2)
                continue;
            if (field[0] == "clockid")
                wallClock = field[1].trimmed().toInt() == CLOCK_REALTIME;
            else if (field[0] == "settime flags")
                setFlags = field[1].trimmed().toInt(nullptr, 8);
        }
        if (wallClock)
            flags << setFlags;
    }
    return flags;
}

} // namespace

class TstWallClockTimer final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void comesAtItsMomentAndAfterAWakeUp()
    {
        QString why;
        const QString python = DBusMock::prepare(why);
        if (python.isEmpty())
            QSKIP(qPrintable(why));
        DBusMock::Service logind;
        QVERIFY(logind.start(python, QStringLiteral("org.freedesktop.login1"), QStringLiteral("logind"), true));
        const auto wake = [] {
            DBusMock::call(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                           QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("EmitSignal"),
                           {QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                            QStringLiteral("b"), QVariant::fromValue(QVariantList{false})});
        };

        WallClockTimer timer;
        QSignalSpy came(&timer, &WallClockTimer::timeout);
        QDateTime now = QDateTime::currentDateTime();
        timer.startAt(now.addMSecs(300), now);
        QCOMPARE(timer.moment(), now.addMSecs(300));
        QVERIFY(came.wait());
        // Not before its moment.
        QVERIFY(QDateTime::currentDateTime() >= now.addMSecs(300));
        QVERIFY(!timer.isActive());
        QVERIFY(!timer.moment().isValid());

        // An hour ahead: the system slept past it, or not; on waking the
        // owner looks again.
        now = QDateTime::currentDateTime();
        timer.startAt(now.addSecs(3600), now);
        wake();
        QVERIFY(came.wait());
        QCOMPARE(came.size(), 2);
        QVERIFY(!timer.isActive());
        // A timer that waits for nothing hears nothing of it.
        wake();
        QVERIFY(!came.wait(300));
    }

    /// Two days ahead is one wait for the whole time, not a day's and then a
    /// signal before the moment; on the wall clock, which counts the time
    /// the system sleeps.
    void waitsDaysAheadOnTheWallClock()
    {
        WallClockTimer timer;
        const QDateTime now = QDateTime::currentDateTime();
        timer.startAt(now.addDays(2), now);
        QVERIFY(timer.isActive());
        const qint64 left = timer.remainingMs();
        QVERIFY2(left > 2 * 86400'000LL - 60'000 && left <= 2 * 86400'000LL + 1, qPrintable(QString::number(left)));
        timer.stop();
        QCOMPARE(timer.remainingMs(), -1);
        // A moment already past comes at once.
        QSignalSpy came(&timer, &WallClockTimer::timeout);
        timer.startAt(now.addSecs(-5), now);
        QVERIFY(came.wait());
    }

    /// A set clock or a new zone (the clock watch's report) ends the wait, so
    /// the owner computes its moment again; a reported wake-up does the same.
    void aClockChangeOrAWakeUpEndsTheWait()
    {
        auto clock = std::make_unique<ClockWatch>();
        ClockWatch* clockReports = clock.get();
        WallClockTimer timer(std::move(clock), SleepWatch::create());
        QSignalSpy came(&timer, &WallClockTimer::timeout);
        const QDateTime now = QDateTime::currentDateTime();
        timer.startAt(now.addSecs(3600), now);
        Q_EMIT clockReports->changed();
        QCOMPARE(came.size(), 1);
        QVERIFY(!timer.isActive());
        // Not while it waits for nothing.
        Q_EMIT clockReports->changed();
        QCOMPARE(came.size(), 1);
    }

    /// The kernel's watch: its timer waits on the wall clock and is cancelled
    /// when the clock is set (which only the administrator may do, so the
    /// kernel's own description of the timer is read), and a zone file put
    /// in place by rename, as the system's tools do, is a change; another
    /// file in that folder is not.
    void theKernelWatchHearsASetClockAndANewZone()
    {
        const QList<int> before = wallClockTimerFlags();
        QTemporaryDir etc;
        QVERIFY(etc.isValid());
        const std::unique_ptr<ClockWatch> watch = ClockWatch::create(etc.path());
        QList<int> timers = wallClockTimerFlags();
        for (int flags : before)
            timers.removeOne(flags);
        QCOMPARE(timers.size(), 1);
        QCOMPARE(timers.first(), TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET);

        QSignalSpy changed(watch.get(), &ClockWatch::changed);
        const auto replace = [&](const QString& name) {
            QFile file(etc.filePath(name + QStringLiteral(".new")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("zone");
            file.close();
            QVERIFY(QFile::rename(file.fileName(), etc.filePath(name)));
        };
        replace(QStringLiteral("hostname"));
        QVERIFY(!changed.wait(300));
        replace(QStringLiteral("localtime"));
        QVERIFY(changed.wait());
        QCOMPARE(changed.size(), 1);
        replace(QStringLiteral("timezone"));
        QVERIFY(changed.wait());
    }
};

QTEST_GUILESS_MAIN(TstWallClockTimer)
#include "tst_wall_clock_timer.moc"
