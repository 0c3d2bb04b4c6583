#include "core/defaults.h"
#include "core/prefs.h"
#include "features/input/cleaning_mode.h"
#include "features/input/cleaning_mode_settings.h"
#include "features/input/views/cleaning_overlay.h"
#include "pane_picture.h"
#include "platform/fake/keyboard_lock_fake.h"
#include "support/patience.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

class TstCleaningMode final : public QObject {
    Q_OBJECT
    std::unique_ptr<Defaults> m_store;
    std::unique_ptr<Prefs> m_prefs;
    FakeKeyboardLock* m_keyboard = nullptr;
    std::unique_ptr<CleaningMode> m_lock;
    double m_now = 1000.0;

    void make(bool grabs = true, bool panels = false)
    {
        m_lock.reset();
        m_now = 1000.0;
        m_store = std::make_unique<Defaults>(QStringLiteral("tst-cleaning"));
        m_prefs = Prefs::makeForTesting(*m_store);
        m_prefs->set(Module::cleaning, true);
        auto keyboard = std::make_unique<FakeKeyboardLock>(grabs);
        m_keyboard = keyboard.get();
        m_lock = std::make_unique<CleaningMode>(*m_prefs, std::move(keyboard), [this] { return m_now; }, panels);
    }

private Q_SLOTS:
    void threeEscapesEndTheLockRepeatsAndOtherKeysDoNot()
    {
        make();
        m_lock->start();
        QVERIFY(m_lock->active());
        QVERIFY(m_keyboard->isGrabbed());
        QCOMPARE(m_lock->deadline().value_or(0), 1060.0);
        // The keyboard comes back by itself two seconds after the deadline.
        QCOMPARE(m_keyboard->lastLimit.count(), 62'000);
        QVERIFY(m_lock->message().isEmpty());

        m_keyboard->press(true);
        m_keyboard->press(true, true);
        m_keyboard->press(true, true);
        m_keyboard->press(false);
        m_now += 2.0;
        // The first press has expired; this one and the next two count.
        m_keyboard->press(true);
        m_now += 0.5;
        m_keyboard->press(true);
        QVERIFY(m_lock->active());
        m_now += 0.5;
        m_keyboard->press(true);
        QVERIFY(!m_lock->active());
        QVERIFY(!m_keyboard->isGrabbed());
        QVERIFY(!m_lock->deadline());
    }

    void refusedStartsOnlySayWhy()
    {
        make(false);
        m_lock->start();
        QVERIFY(!m_lock->active());
        QCOMPARE(m_lock->message(), CleaningMode::grabFailedText());

        make();
        m_prefs->set(Module::cleaning, false);
        m_lock->start();
        QVERIFY(!m_lock->active());
        QCOMPARE(m_lock->message(), CleaningMode::moduleOffText());

        // Started while on: nothing changes but the message.
        m_prefs->set(Module::cleaning, true);
        m_lock->start();
        QVERIFY(m_lock->message().isEmpty());
        m_now += 10;
        m_lock->start();
        QVERIFY(m_lock->active());
        QCOMPARE(m_lock->deadline().value_or(0), 1060.0);
        QCOMPARE(m_lock->message(), CleaningMode::alreadyActiveText());
        // Stopping keeps the message; stopping again is harmless.
        m_lock->stop();
        m_lock->stop();
        QCOMPARE(m_lock->message(), CleaningMode::alreadyActiveText());
    }

    void deadlineEndsTheLockAtTheNextTick()
    {
        make();
        m_lock->start();
        m_now += 0.3;
        QCOMPARE(m_lock->secondsLeft(), 59);
        m_now += 60;
        QCOMPARE(m_lock->secondsLeft(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!m_lock->active(), patience);
        QVERIFY(!m_keyboard->isGrabbed());
    }

    void watchdogExpiryEndsTheLock()
    {
        make();
        m_lock->start();
        Q_EMIT m_keyboard->expired();
        QVERIFY(!m_lock->active());
    }

    void panelsCoverEveryScreenAndTheirButtonEndsTheLock()
    {
        make(true, true);
        m_lock->start();
        const auto panels = m_lock->panels();
        QCOMPARE(panels.size(), QGuiApplication::screens().size());
        QCOMPARE(panels.first()->geometry(), QGuiApplication::primaryScreen()->geometry());
        QCOMPARE(panels.first()->countdown(), QStringLiteral("60 Sekunden"));
        auto* end = panels.first()->findChild<QAbstractButton*>();
        QVERIFY(end);
        QTest::mouseClick(end, Qt::LeftButton);
        QVERIFY(!m_lock->active());
        QTRY_VERIFY_WITH_TIMEOUT(m_lock->panels().isEmpty(), patience);
    }

    void paneStartsTheLockOnlyWithTheModuleOn()
    {
        make(false);
        CleaningModeSettings pane(*m_prefs, *m_lock);
        QVERIFY(pane.startButton()->isEnabled());
        QVERIFY(pane.messageLabel()->isHidden());
        pane.startButton()->click();
        QCOMPARE(pane.messageLabel()->text(), CleaningMode::grabFailedText());
        keepPanePicture(pane, "cleaning-pane.png");
        m_prefs->set(Module::cleaning, false);
        QVERIFY(!pane.startButton()->isEnabled());
    }
};

QTEST_MAIN(TstCleaningMode)
#include "tst_cleaning_mode.moc"
