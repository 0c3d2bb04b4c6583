#include "core/prefs.h"
#include "features/systemtools/focus_mode.h"
#include "features/systemtools/system_controls.h"
#include "features/systemtools/views/controls_tile.h"
#include "platform/fake/fake_desktop_settings.h"
#include "platform/fake/idle_inhibitor_fake.h"
#include "platform/fake/system_switches_fake.h"
#include "support/patience.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using Switch = SystemSwitches::Switch;
using Action = SystemSwitches::Action;

/// The system controls over fake desktop services, the focus that puts back
/// what it switched, and the controls tile.
class TstSystemControls final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void flagsFollowSuccessOnly();
    void lockWithoutLockerSaysSo();
    void focusPutsBackWhatItSwitched_data();
    void focusPutsBackWhatItSwitched();
    void endBeforeTheStateWasReadSwitchesNothing();
    void tileHidesWhatTheDesktopCannotDo();
    void keepAwakeFailureNamesItsSwitchAndGoes();
    void trashSaysWhatEmptyingDid_data();
    void trashSaysWhatEmptyingDid();

private:
    std::unique_ptr<SystemControls> make()
    {
        return std::make_unique<SystemControls>(SystemControls::Sources{m_desktop, m_switches, m_inhibitor, [] { return true; }});
    }
    FakeDesktopSettings m_desktop;
    FakeSystemSwitches m_switches;
    FakeIdleInhibitor m_inhibitor;
};

void TstSystemControls::init()
{
    m_desktop.setDarkModeValue(false);
    m_desktop.calls.clear();
    m_desktop.darkModeFailure.clear();
    m_switches.state.clear();
    m_switches.calls.clear();
    m_switches.failure.clear();
    m_switches.missingActions.clear();
    m_switches.missingSwitches.clear();
    m_inhibitor.failure.clear();
    m_inhibitor.release();
}

void TstSystemControls::flagsFollowSuccessOnly()
{
    auto controls = make();
    m_switches.failure = QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown");
    controls->setHiddenFilesShown(true);
    QVERIFY(!controls->hiddenFilesShown());
    QVERIFY(controls->message().has_value());
    QVERIFY(!controls->message()->isEmpty());

    m_switches.failure.clear();
    QSignalSpy changed(controls.get(), &SystemControls::hiddenFilesShownChanged);
    controls->setHiddenFilesShown(true);
    QVERIFY(controls->hiddenFilesShown());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(m_switches.state.value(Switch::hiddenFiles), true);

    m_inhibitor.failure = QStringLiteral("no inhibitor");
    controls->setKeepAwake(true);
    QVERIFY(!controls->keepAwake());
    m_inhibitor.failure.clear();
    controls->setKeepAwake(true);
    QVERIFY(controls->keepAwake());
    controls->setKeepAwake(false);
    QVERIFY(!controls->keepAwake());
    QVERIFY(!m_inhibitor.held());
}

void TstSystemControls::lockWithoutLockerSaysSo()
{
    auto controls = make();
    m_switches.failure = QStringLiteral("no locker");
    controls->lockScreen();
    QCOMPARE(m_switches.calls, QStringList{QStringLiteral("run lock")});
    QCOMPARE(controls->message(), std::optional<QString>(SystemControls::lockFailedText()));
    QCOMPARE(SystemControls::lockFailedText(), QStringLiteral("Bildschirm liess sich nicht sperren."));
}

void TstSystemControls::focusPutsBackWhatItSwitched_data()
{
    QTest::addColumn<bool>("dndBefore");
    QTest::addColumn<bool>("darkBefore");
    QTest::addColumn<QStringList>("switchCalls");
    QTest::addColumn<QStringList>("desktopCalls");
    QTest::newRow("all off before") << false << false
                                    << QStringList{QStringLiteral("set doNotDisturb on"), QStringLiteral("set doNotDisturb off")}
                                    << QStringList{QStringLiteral("dark"), QStringLiteral("light")};
    // Do Not Disturb the user had on stays on: the focus never touches it.
    QTest::newRow("Do Not Disturb already on") << true << false << QStringList{}
                                               << QStringList{QStringLiteral("dark"), QStringLiteral("light")};
    QTest::newRow("dark already on") << false << true
                                     << QStringList{QStringLiteral("set doNotDisturb on"), QStringLiteral("set doNotDisturb off")}
                                     << QStringList{};
}

void TstSystemControls::focusPutsBackWhatItSwitched()
{
    QFETCH(bool, dndBefore);
    QFETCH(bool, darkBefore);
    QFETCH(QStringList, switchCalls);
    QFETCH(QStringList, desktopCalls);
    m_switches.state.insert(Switch::doNotDisturb, dndBefore);
    m_desktop.setDarkModeValue(darkBefore);
    auto controls = make();
    Prefs::shared().setFocusRules(FocusRules{true, true, false, true});
    FocusMode mode(*controls, Prefs::shared());
    QSignalSpy applied(&mode, &FocusMode::startApplied);
    mode.began();
    QTRY_COMPARE_WITH_TIMEOUT(applied.size(), 1, patience);
    QVERIFY(controls->doNotDisturb());
    QVERIFY(controls->keepAwake());
    QCOMPARE(mode.before()->doNotDisturb, dndBefore);
    mode.ended();
    QVERIFY(!mode.before());
    QCOMPARE(m_switches.calls, switchCalls);
    QCOMPARE(m_desktop.calls, desktopCalls);
    QCOMPARE(controls->doNotDisturb(), dndBefore);
    QVERIFY(!controls->keepAwake());
    mode.ended(); // a second end does nothing
    QCOMPARE(m_switches.calls, switchCalls);
}

void TstSystemControls::endBeforeTheStateWasReadSwitchesNothing()
{
    auto controls = make();
    Prefs::shared().setFocusRules(FocusRules{true, true, true, true});
    m_switches.holdAnswers = true;
    FocusMode mode(*controls, Prefs::shared());
    mode.began();
    QVERIFY(mode.starting());
    mode.ended();
    m_switches.releaseAnswers();
    m_switches.holdAnswers = false;
    QTest::qWait(0);
    QVERIFY(m_switches.calls.isEmpty());
    QVERIFY(m_desktop.calls.isEmpty());
    QVERIFY(!m_inhibitor.held());
}

void TstSystemControls::tileHidesWhatTheDesktopCannotDo()
{
    auto controls = make();
    m_switches.missingActions = {Action::lock, Action::displayOff};
    m_switches.missingSwitches = {Switch::desktopIcons};
    m_switches.announce();
    ControlsTile tile(*controls, nullptr);
    const QStringList shown = tile.shownLabels();
    QVERIFY(!shown.contains(QStringLiteral("Sperren")));
    QVERIFY(!shown.contains(QStringLiteral("Display")));
    QVERIFY(!shown.contains(QStringLiteral("Desktop")));
    QVERIFY(!shown.contains(QStringLiteral("Aufnahme")));
    QVERIFY(shown.contains(QStringLiteral("Versteckt")));
    QVERIFY(shown.contains(QStringLiteral("Wach")));

    ControlButton* hidden = tile.control(QStringLiteral("Versteckt"));
    QVERIFY(!hidden->on());
    hidden->click();
    QVERIFY(hidden->on());
    QCOMPARE(m_switches.state.value(Switch::hiddenFiles), true);

    m_switches.failure = QStringLiteral("broken");
    hidden->click();
    QVERIFY(hidden->on());
    QVERIFY(!tile.findChild<QLabel*>(QStringLiteral("message"))->text().isEmpty());
}

void TstSystemControls::keepAwakeFailureNamesItsSwitchAndGoes()
{
    auto controls = make();
    ControlsTile tile(*controls, nullptr);
    auto* message = tile.findChild<QLabel*>(QStringLiteral("message"));
    auto* dismiss = tile.findChild<QAbstractButton*>(QStringLiteral("dismissMessage"));
    QVERIFY(message->isHidden() && dismiss->isHidden());
    // A focus session asks to keep awake where nothing can: the text says
    // which switch it is about and why.
    Prefs::shared().setFocusRules(FocusRules{false, false, false, true});
    FocusMode mode(*controls, Prefs::shared());
    m_inhibitor.failure = QStringLiteral("kein Dienst zum Wachhalten");
    QSignalSpy applied(&mode, &FocusMode::startApplied);
    mode.began();
    QTRY_COMPARE_WITH_TIMEOUT(applied.size(), 1, patience);
    QCOMPARE(controls->message(),
             std::optional<QString>(QStringLiteral("«Wach»: Der Computer liess sich nicht wach halten (kein Dienst zum Wachhalten).")));
    QVERIFY(!message->isHidden() && !dismiss->isHidden());
    // The session's end lets it go: nothing is to be held any more.
    mode.ended();
    QVERIFY(!controls->message());
    QVERIFY(message->isHidden());
    // Any message goes when the user dismisses it.
    controls->setMessage(QStringLiteral("Bildschirm liess sich nicht sperren."));
    QVERIFY(!dismiss->isHidden());
    dismiss->click();
    QVERIFY(!controls->message());
    QVERIFY(message->isHidden() && dismiss->isHidden());
    // Where nothing can keep the computer awake, a session does not try.
    m_inhibitor.offered = false;
    const int holds = m_inhibitor.holds;
    mode.began();
    QTRY_COMPARE_WITH_TIMEOUT(applied.size(), 2, patience);
    mode.ended();
    QCOMPARE(m_inhibitor.holds, holds);
    QVERIFY(!controls->message());
    m_inhibitor.offered = true;
}

void TstSystemControls::trashSaysWhatEmptyingDid_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("warns");
    QTest::newRow("emptied") << QString() << QStringLiteral("Papierkorb geleert: 3 Objekte.")
                             << QStringLiteral("Papierkorb geleert: 3 Objekte.") << false;
    QTest::newRow("some stayed") << QStringLiteral("1 Objekt im Papierkorb liess sich nicht löschen.")
                                 << QStringLiteral("1 Objekt im Papierkorb liess sich nicht löschen.")
                                 << QStringLiteral("1 Objekt im Papierkorb liess sich nicht löschen.") << true;
    QTest::newRow("failed, nothing to tell") << QStringLiteral("kaputt") << QString()
                                             << QStringLiteral("Der Papierkorb liess sich nicht leeren.") << true;
}

void TstSystemControls::trashSaysWhatEmptyingDid()
{
    QFETCH(QString, failure);
    QFETCH(QString, report);
    QFETCH(QString, message);
    QFETCH(bool, warns);
    auto controls = make();
    m_switches.failure = failure;
    m_switches.report = report;
    controls->emptyTrash();
    m_switches.report.clear();
    QCOMPARE(m_switches.calls, QStringList{QStringLiteral("run emptyTrash")});
    QCOMPARE(controls->message(), std::optional<QString>(message));
    QCOMPARE(controls->messageWarns(), warns);
}

QTEST_MAIN(TstSystemControls)
#include "tst_system_controls.moc"
