// The timer for a moment of the wall clock: it comes at its moment, and
// waking from sleep (logind, mocked on the test's own bus) ends its wait at
// once, since a plain timer does not count the time the system slept.
#include "platform/wall_clock_timer.h"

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
};

QTEST_GUILESS_MAIN(TstWallClockTimer)
#include "tst_wall_clock_timer.moc"
