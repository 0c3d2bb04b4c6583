#include "features/input/rules/auto_quit_tracker.h"
#include "features/input/rules/cleaning_lock.h"
#include "features/input/rules/input_debounce.h"
#include "features/input/rules/secure_prompt.h"
#include "kit/input_rules.h"

#include <QTest>

#include <limits>

class TstInputRules final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scroll_data()
    {
        QTest::addColumn<double>("multiplier");
        QTest::addColumn<bool>("invertVertical");
        QTest::addColumn<bool>("sideways");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<double>("vertical");
        QTest::addColumn<double>("horizontal");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("zero is the slowest") << 0.0 << false << false << false << 0.3 << 0.1;
        QTest::newRow("negative is the slowest") << -2.0 << false << false << false << 0.3 << 0.1;
        QTest::newRow("in range") << 2.5 << false << false << false << 7.5 << 2.5;
        QTest::newRow("five") << 5.0 << false << false << false << 15.0 << 5.0;
        QTest::newRow("above five") << 7.0 << false << false << false << 15.0 << 5.0;
        QTest::newRow("NaN leaves the deltas") << nan << false << false << false << 3.0 << 1.0;
        QTest::newRow("infinity leaves the deltas") << inf << false << false << false << 3.0 << 1.0;
        QTest::newRow("NaN still inverts") << nan << true << false << false << -3.0 << 1.0;
        QTest::newRow("shift moves the inverted delta sideways") << 1.0 << true << true << true << 0.0 << -2.0;
        QTest::newRow("shift without the switch") << 1.0 << false << false << true << 3.0 << 1.0;
        QTest::newRow("switch without shift") << 1.0 << false << true << false << 3.0 << 1.0;
    }
    void scroll()
    {
        QFETCH(double, multiplier);
        QFETCH(bool, invertVertical);
        QFETCH(bool, sideways);
        QFETCH(bool, shift);
        QFETCH(double, vertical);
        QFETCH(double, horizontal);
        InputRules rules;
        rules.scrollMultiplier = multiplier;
        rules.invertVertical = invertVertical;
        rules.shiftScrollsSideways = sideways;
        const WheelDelta out = rules.scroll(3, 1, shift);
        QVERIFY2(qFuzzyCompare(1 + out.vertical, 1 + vertical), qPrintable(QString::number(out.vertical)));
        QVERIFY2(qFuzzyCompare(1 + out.horizontal, 1 + horizontal), qPrintable(QString::number(out.horizontal)));
    }

    void debounceBlocksAChatteringKeyUntilItRests()
    {
        InputDebounce d;
        QList<bool> got;
        for (double t : {10.00, 10.03, 10.06, 10.11})
            got << d.accept(4, t, false, 0.04);
        QCOMPARE(got, (QList<bool>{true, false, false, true}));
        // Other codes have their own times.
        QVERIFY(d.accept(5, 10.12, false, 0.04));
        // Repeats pass and leave the reference where it was.
        QVERIFY(d.accept(4, 10.12, true, 0.04));
        QCOMPARE(d.last.value(4), 10.11);
        // A time from before the reference (a reset clock) passes and replaces it.
        QVERIFY(d.accept(4, 3.0, false, 0.04));
        QCOMPARE(d.last.value(4), 3.0);
    }

    void tilt_data()
    {
        QTest::addColumn<double>("vertical");
        QTest::addColumn<double>("horizontal");
        QTest::addColumn<bool>("continuous");
        QTest::addColumn<int>("direction");
        QTest::newRow("below one step") << 0.0 << 0.5 << false << 0;
        QTest::newRow("diagonal") << 1.0 << 1.0 << false << 0;
        QTest::newRow("left") << 0.0 << -2.0 << false << -1;
        QTest::newRow("right") << 0.5 << 3.0 << false << 1;
        QTest::newRow("touchpad") << 0.0 << 3.0 << true << 0;
    }
    void tilt()
    {
        QFETCH(double, vertical);
        QFETCH(double, horizontal);
        QFETCH(bool, continuous);
        QFETCH(int, direction);
        QCOMPARE(TiltWheel::direction(vertical, horizontal, continuous), direction);
    }

    void threeEscapesWithinTwoSecondsEndTheLock()
    {
        CleaningLock::Escapes e;
        QVERIFY(!e.press(100.0));
        QVERIFY(!e.press(100.5));
        // The first two have expired (2 s or more before).
        QVERIFY(!e.press(102.5));
        QVERIFY(!e.press(103.0));
        QVERIFY(e.press(104.4));
        e.clear();
        QVERIFY(!e.press(104.5));
    }

    void countdown()
    {
        QCOMPARE(CleaningLock::secondsLeft(160.0, 100.3), 59);
        QCOMPARE(CleaningLock::secondsLeft(160.0, 161.0), 0);
        QCOMPARE(CleaningLock::secondsLeft(std::nullopt, 1.0), 0);
        QCOMPARE(CleaningLock::countdownText(59), QStringLiteral("59 Sekunden"));
        QCOMPARE(CleaningLock::countdownText(1), QStringLiteral("1 Sekunde"));
    }

    void autoQuitAsksOnlyAfterAWindowWasSeenAndGone()
    {
        AutoQuitTracker t;
        using W = AutoQuitTracker::Watched;
        // 1: never had a window; 2: has one; 3: cannot be read.
        QVERIFY(t.pass({W{1, 0}, W{2, 1}, W{3, std::nullopt}}, 0).isEmpty());
        QVERIFY(t.pass({W{1, 0}, W{2, 0}, W{3, std::nullopt}}, 2).isEmpty());
        QVERIFY(t.isWaiting(2));
        // An unreadable pass changes nothing; 1.9 s is too soon.
        QVERIFY(t.pass({W{1, 0}, W{2, std::nullopt}}, 3.9).isEmpty());
        QCOMPARE(t.pass({W{1, 0}, W{2, 0}}, 4.0), QList<qint64>{2});
        // Asked once: it counts as new again.
        QVERIFY(!t.hasSeenWindow(2));
        QVERIFY(t.pass({W{1, 0}, W{2, 0}}, 10).isEmpty());
    }

    void autoQuitWindowComingBackOrAppGoneClearsTheWait()
    {
        AutoQuitTracker t;
        using W = AutoQuitTracker::Watched;
        t.pass({W{7, 2}, W{8, 1}}, 0);
        t.pass({W{7, 0}, W{8, 0}}, 2);
        t.pass({W{7, 1}, W{8, 0}}, 4);
        QVERIFY(!t.isWaiting(7));
        // 8 was dropped from the list (or exited) and comes back under watch.
        t.pass({W{7, 1}}, 5);
        QVERIFY(!t.hasSeenWindow(8));
        QVERIFY(t.pass({W{7, 0}, W{8, 0}}, 6).isEmpty());
        QCOMPARE(t.pass({W{7, 0}, W{8, 0}}, 8), QList<qint64>{7});
    }

    void securePrompt_data()
    {
        QTest::addColumn<QString>("wmClass");
        QTest::addColumn<QString>("wmInstance");
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("prompt");
        QTest::newRow("pinentry-gtk-2 by class") << "Pinentry-gtk-2" << "pinentry-gtk-2" << "" << true;
        QTest::newRow("pinentry-qt by program only") << "" << "" << "pinentry-qt" << true;
        QTest::newRow("bare pinentry") << "" << "" << "pinentry" << true;
        QTest::newRow("gcr prompter") << "Gcr-prompter" << "gcr-prompter" << "gcr-prompter" << true;
        QTest::newRow("polkit gnome") << "Polkit-gnome-authentication-agent-1" << "" << "" << true;
        QTest::newRow("polkit kde, reverse domain")
            << "org.kde.polkit-kde-authentication-agent-1" << "" << "" << true;
        QTest::newRow("lxpolkit by program") << "Lxpolkit" << "lxpolkit" << "lxpolkit" << true;
        QTest::newRow("ssh-askpass") << "Ssh-askpass" << "" << "" << true;
        QTest::newRow("ksshaskpass") << "" << "" << "ksshaskpass" << true;
        QTest::newRow("xscreensaver unlock") << "" << "" << "xscreensaver-auth" << true;
        QTest::newRow("i3lock, padded") << "" << " i3lock " << "" << true;
        // Names that only look alike must not switch the tweaks off.
        QTest::newRow("terminal") << "XTerm" << "xterm" << "xterm" << false;
        QTest::newRow("polkit settings tool") << "" << "" << "polkit-explorer" << false;
        QTest::newRow("askpass in the middle") << "" << "" << "askpass-config" << false;
        QTest::newRow("nothing known") << "" << "" << "" << false;
    }

    void securePrompt()
    {
        QFETCH(QString, wmClass);
        QFETCH(QString, wmInstance);
        QFETCH(QString, program);
        QTEST(SecurePrompt::matches(wmClass, wmInstance, program), "prompt");
    }
};

QTEST_GUILESS_MAIN(TstInputRules)
#include "tst_input_rules.moc"
