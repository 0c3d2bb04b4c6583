#include "core/defaults.h"
#include "core/hot_keys.h"
#include "core/prefs.h"
#include "features/input/key_monitor.h"
#include "features/input/key_sounds.h"
#include "features/input/keys_settings.h"
#include "features/input/prompt_focus.h"
#include "features/input/views/key_label_window.h"
#include "pane_picture.h"
#include "platform/fake/key_watch_fake.h"
#include "platform/fake/window_system_fake.h"
#include "support/patience.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QComboBox>
#include <QSlider>
#include <QTest>

namespace {
constexpr quint32 returnKey = 36;
constexpr quint32 leftArrow = 123;
constexpr quint32 ctrl = Shortcut::control;
constexpr quint32 shift = Shortcut::shift;
} // namespace

class TstKeyMonitor final : public QObject {
    Q_OBJECT
    std::unique_ptr<Defaults> m_store;
    std::unique_ptr<Prefs> m_prefs;
    FakeKeyWatch* m_watch = nullptr;
    std::unique_ptr<KeyMonitor> m_monitor;
    bool m_ignore = false;

private Q_SLOTS:
    void init()
    {
        m_monitor.reset();
        m_store = std::make_unique<Defaults>(QStringLiteral("tst-key-monitor"));
        m_store->removeAll();
        m_prefs = Prefs::makeForTesting(*m_store);
        m_prefs->set(Module::keys, true);
        m_prefs->setShowKeys(true);
        auto watch = std::make_unique<FakeKeyWatch>();
        m_watch = watch.get();
        m_ignore = false;
        m_monitor = std::make_unique<KeyMonitor>(*m_prefs, std::move(watch), [this] { return m_ignore; });
        m_monitor->update();
    }

    void labelText_data()
    {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<quint32>("mods");
        QTest::addColumn<bool>("showAll");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain key, shortcuts only") << returnKey << 0u << false << QString();
        QTest::newRow("shift alone is no shortcut") << returnKey << shift << false << QString();
        QTest::newRow("ctrl") << returnKey << ctrl << false << QStringLiteral("Strg+Eingabe");
        QTest::newRow("ctrl shift in order") << leftArrow << (shift | ctrl) << false << QStringLiteral("Strg+Umschalt+←");
        QTest::newRow("all keys") << returnKey << 0u << true << QStringLiteral("Eingabe");
    }
    void labelText()
    {
        QFETCH(quint32, code);
        QFETCH(quint32, mods);
        QFETCH(bool, showAll);
        QFETCH(QString, text);
        QCOMPARE(KeyMonitor::labelText(code, mods, showAll).value_or(QString()), text);
    }

    void labelShowsAboveTheBottomCentreAndClearsAfterTheLastKey()
    {
        m_watch->type(returnKey, ctrl);
        QCOMPARE(m_monitor->shown(), QStringLiteral("Strg+Eingabe"));
        KeyLabelWindow* label = m_monitor->label();
        QVERIFY(label);
        const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(label->geometry().center().x(), free.center().x());
        QCOMPARE(label->geometry().bottom(), free.bottom() - KeyLabelWindow::lift);
        // Releases change nothing; another key restarts the time.
        QElapsedTimer t;
        t.start();
        QTest::qWait(600);
        m_watch->type(returnKey, ctrl, false);
        m_watch->type(leftArrow, ctrl);
        QCOMPARE(m_monitor->shown(), QStringLiteral("Strg+←"));
        QTRY_VERIFY_WITH_TIMEOUT(m_monitor->shown().isEmpty(), patience);
        QVERIFY(t.elapsed() >= 600 + KeyMonitor::hideAfter - 100);
        // Cleared, the window is off the screen, not a clear box on it.
        QVERIFY(!label->isVisible());
    }

    void ownWindowsAndSettingsSilenceTheLabel()
    {
        m_ignore = true;
        m_watch->type(returnKey, ctrl);
        QVERIFY(m_monitor->shown().isEmpty());
        m_ignore = false;
        m_prefs->setShowKeys(false);
        m_watch->type(returnKey, ctrl);
        QVERIFY(m_monitor->shown().isEmpty());
        m_monitor->update();
        QVERIFY(!m_monitor->isWatching());
        m_prefs->setShowKeys(true);
        m_prefs->set(Module::keys, false);
        m_monitor->update();
        QVERIFY(!m_monitor->isWatching());
        m_prefs->set(Module::keys, true);
        m_monitor->update();
        QVERIFY(m_monitor->isWatching());
    }

    void promptFocusFollowsTheActiveWindow()
    {
        FakeWindowSystem windows;
        const quint32 editor = windows.add(QStringLiteral("Gedit"), QStringLiteral("Notiz"), QRect(0, 0, 400, 300), 10);
        // A prompt told only by its program (an unnamed GTK dialog).
        const quint32 prompt = windows.add(QString(), QStringLiteral("Passphrase"), QRect(0, 0, 300, 200), 20);
        // Another machine's window whose pid happens to be a local pinentry.
        const quint32 remote = windows.add(QStringLiteral("XTerm"), QStringLiteral("ssh"), QRect(0, 0, 300, 200), 20);
        windows.find(remote)->machine = QStringLiteral("anderer-rechner.example");
        QList<qint64> asked;
        PromptFocus focus(windows, [&](qint64 pid) {
            asked << pid;
            return pid == 20 ? QStringLiteral("pinentry-gnome3") : QStringLiteral("gedit");
        });
        QVERIFY(!focus.focused());
        windows.active = editor;
        QVERIFY(!focus.focused());
        windows.active = prompt;
        QVERIFY(focus.focused());
        QVERIFY(focus.focused());
        QCOMPARE(asked, (QList<qint64>{10, 20}));
        windows.active = remote;
        QVERIFY(!focus.focused());
        QCOMPARE(asked.size(), 2);
        // The prompt closed while active: nothing is held.
        windows.active = prompt;
        QVERIFY(focus.focused());
        windows.windows.removeIf([&](const ClientWindow& w) { return w.id == prompt; });
        windows.active = 0x999;
        QVERIFY(!focus.focused());
    }

    void paneGreysOutAllKeysWhileTheLabelIsOff()
    {
        m_prefs->setShowKeys(false);
        m_prefs->setShowAllKeys(true);
        KeysSettings pane(*m_prefs);
        QVERIFY(!pane.showAllBox()->isEnabled());
        QVERIFY(pane.showAllBox()->isChecked());
        pane.showKeysBox()->click();
        QVERIFY(m_prefs->showKeys());
        QVERIFY(pane.showAllBox()->isEnabled());
        keepPanePicture(pane, "keys-pane.png");
    }

    void soundsAloneWatchKeysAndThePaneSetsThem()
    {
        m_prefs->set(Module::keys, true);
        m_prefs->setShowKeys(false);
        KeysSettings pane(*m_prefs);
        pane.soundsBox()->click();
        QVERIFY(m_prefs->keySounds());
        m_monitor->update();
        QVERIFY(m_monitor->isWatching());
        QCOMPARE(m_monitor->sounds().profile(), std::optional(KeySoundProfile::click));
        // All nine profiles, the three shipped sets among them.
        QCOMPARE(pane.profilePicker()->count(), 9);
        QCOMPARE(pane.profilePicker()->itemText(6), QStringLiteral("Cherry (nachgebildet)"));
        QCOMPARE(pane.profilePicker()->itemText(7), QStringLiteral("Klick (Pellwin)"));
        QCOMPARE(pane.profilePicker()->itemText(8), QStringLiteral("Tick (Pellwin)"));
        pane.profilePicker()->setCurrentIndex(8);
        Q_EMIT pane.profilePicker()->activated(8);
        QCOMPARE(m_prefs->keySoundProfile(), KeySoundProfile::pellwinTick);
        pane.profilePicker()->setCurrentIndex(2);
        Q_EMIT pane.profilePicker()->activated(2);
        QCOMPARE(m_prefs->keySoundProfile(), KeySoundProfile::typewriter);
        pane.volumeSlider()->setValue(80);
        QCOMPARE(m_prefs->keySoundVolume(), 0.8);
        m_prefs->setKeySounds(false);
        m_monitor->update();
        QVERIFY(!m_monitor->isWatching());
        QVERIFY(!m_monitor->sounds().profile());
    }
};

QTEST_MAIN(TstKeyMonitor)
#include "tst_key_monitor.moc"
