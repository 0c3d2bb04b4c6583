// The timer for a moment of the wall clock: it comes at its moment, a day
// and more ahead in one wait on the wall clock, and a reported wake-up
// (logind, mocked on the test's own bus), a set clock or a new zone end its
// wait at once.
#include "platform/wall_clock_timer.h"

#include "platform/clock_watch.h"
#include "platform/sleep_watch.h"

#include "../dbus_mock.h"

#include <QSignalSpy>
#include <QTest>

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
};

QTEST_GUILESS_MAIN(TstWallClockTimer)
#include "tst_wall_clock_timer.moc"
