#include "app/coordinator.h"
#include "app/welcome_window.h"
#include "app/windows.h"
#include "core/defaults.h"
#include "core/hot_keys.h"
#include "core/prefs.h"
#include "kit/module_profile.h"
#include "platform/fake/hot_key_grabber_fake.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

namespace {

QLabel* findText(QWidget* root, const QString& text)
{
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

QPushButton* button(QWidget* root, const QString& text)
{
    for (QPushButton* b : root->findChildren<QPushButton*>()) {
        if (b->text() == text || b->accessibleName() == text)
            return b;
    }
    return nullptr;
}

} // namespace

class TestWelcome final : public QObject {
    Q_OBJECT

    Prefs& prefs = Prefs::shared();
    bool m_loginOn = false;
    std::optional<QString> m_loginFailure;
    int m_loginCalls = 0;
    std::function<void()> m_openIsland;
    // The grabber outlives the shortcuts that use it.
    std::unique_ptr<FakeHotKeyGrabber> m_grabber;
    std::unique_ptr<Defaults> m_keyStore;
    std::unique_ptr<HotKeys> m_keys;
    int m_suite = 0;

    /// The shortcuts of this session, through `grabber`.
    void useGrabber(std::unique_ptr<FakeHotKeyGrabber> grabber)
    {
        // The shortcuts leave the last grabber while it still lives.
        grabber->labels = {{34, QStringLiteral("i")}};
        m_keys->setRegistrar(grabber.get());
        m_grabber = std::move(grabber);
    }

    WelcomeView::Actions actions()
    {
        WelcomeView::Actions a;
        a.loginStatus = [this] { return m_loginOn; };
        a.setLogin = [this](bool on) -> std::optional<QString> {
            ++m_loginCalls;
            if (m_loginFailure)
                return m_loginFailure;
            m_loginOn = on;
            return std::nullopt;
        };
        a.openIsland = [this] {
            if (m_openIsland)
                m_openIsland();
        };
        return a;
    }

private Q_SLOTS:
    void init()
    {
        prefs.setOnboarded(false);
        prefs.setModules({});
        prefs.setSetupStep(0);
        prefs.setSetupSelection(Module::defaultsOn());
        m_loginOn = false;
        m_loginFailure.reset();
        m_loginCalls = 0;
        m_openIsland = {};
        if (m_keys)
            m_keys->setRegistrar(nullptr);
        m_keyStore = std::make_unique<Defaults>(QStringLiteral("welcome-keys-test-%1").arg(++m_suite));
        m_keyStore->removeAll();
        m_keys = std::make_unique<HotKeys>(*m_keyStore);
        m_keys->setEnabledRule([](HotKeyAction) { return false; });
        // An X11 session by default: the keys are grabbed ourselves.
        useGrabber(std::make_unique<FakeHotKeyGrabber>());
    }

    void stepsAndCounter()
    {
        WelcomeView view(prefs, *m_keys, actions());
        QCOMPARE(findText(&view, QStringLiteral("Schritt 1 von 4")) != nullptr, true);
        // Linux key names, never the glyphs of another keyboard.
        bool named = false;
        for (QLabel* label : view.findChildren<QLabel*>()) {
            QVERIFY2(!label->text().contains(QRegularExpression(QStringLiteral("[⌃⌥⌘⇧]"))), qPrintable(label->text()));
            named = named || label->text().contains(QStringLiteral("oder Strg+Alt+Super+I."));
        }
        QVERIFY(named);
        QVERIFY(!button(&view, QStringLiteral("Zurück"))->isEnabled());
        for (int step = 1; step <= 3; ++step) {
            view.advance();
            QCOMPARE(prefs.setupStep(), step);
            QVERIFY(findText(&view, WelcomeView::counter(step)));
            QVERIFY(findText(&view, WelcomeView::titles().at(step)));
        }
        QVERIFY(button(&view, QStringLiteral("Quellix starten")));
        view.back();
        view.back();
        view.back();
        view.back();
        QCOMPARE(prefs.setupStep(), 0);
        QVERIFY(!prefs.onboarded());
    }

    void theIslandsShortcutFollowsTheSession_data()
    {
        QTest::addColumn<bool>("portal");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("reach");
        QTest::addColumn<QString>("withTray");
        const QString keys = QStringLiteral("Insel oben am Bildschirm oder Strg+Alt+Super+I.");
        const QString keysWithTray = QStringLiteral("Pulslinie im Infobereich der Leiste, Insel oben am Bildschirm oder Strg+Alt+Super+I.");
        const QString bind = QStringLiteral(" Für ein Tastenkürzel lege in den Tastenkürzeln deines Desktops den Befehl "
                                            "«quellix --action toggleIsland» an.");
        QTest::newRow("X11") << false << QString() << keys << keysWithTray;
        QTest::newRow("Wayland with a shortcuts portal") << true << QString() << keys << keysWithTray;
        QTest::newRow("Wayland without")
            << true << QStringLiteral("Dieser Desktop bietet unter Wayland keine globalen Kurzbefehle für Programme.")
            << QStringLiteral("Insel oben am Bildschirm.") + bind
            << QStringLiteral("Pulslinie im Infobereich der Leiste oder Insel oben am Bildschirm.") + bind;
    }
    void theIslandsShortcutFollowsTheSession()
    {
        QFETCH(bool, portal);
        QFETCH(QString, notice);
        QFETCH(QString, reach);
        QFETCH(QString, withTray);
        if (portal)
            useGrabber(FakeHotKeyGrabber::pending());
        WelcomeView view(prefs, *m_keys, actions());
        const auto* said = view.findChild<QLabel*>(QStringLiteral("reach"));
        QVERIFY(said);
        if (portal) {
            // The portal has yet to answer: no key is promised, no road
            // sent away from.
            QCOMPARE(said->text(), QStringLiteral("Insel oben am Bildschirm."));
            m_grabber->settle(notice);
        }
        QCOMPARE(said->text(), reach);
        // A desktop with a tray names it first.
        QCOMPARE(WelcomeView::reachText(true, m_keys->shortcutsWork(), QStringLiteral("Strg+Alt+Super+I")), withTray);
    }

    void profilesReplaceThePendingSelection()
    {
        prefs.setSetupStep(1);
        WelcomeView view(prefs, *m_keys, actions());
        view.show();
        const ModuleProfile all = ModuleProfile::all;
        button(&view, all.title())->click();
        QCOMPARE(prefs.setupSelection(), all.modules());
        QVERIFY(prefs.modules().isEmpty()); // nothing switched on yet
        // One module off: the selection differs from every profile.
        for (QCheckBox* toggle : view.findChildren<QCheckBox*>()) {
            if (toggle->text() == Module(Module::zeru).title()) {
                QVERIFY(toggle->isChecked());
                toggle->click();
            }
        }
        QVERIFY(!prefs.setupSelection().contains(Module::zeru));
        QCOMPARE(prefs.setupSelection().size(), Module::count - 1);
    }

    void permissionsOfAnEmptySelection()
    {
        prefs.setSetupSelection({});
        prefs.setSetupStep(2);
        WelcomeView view(prefs, *m_keys, actions());
        QVERIFY(findText(&view, QStringLiteral("Deine Auswahl braucht hier keine Freigabe.")));
        prefs.setSetupStep(3);
        QVERIFY(findText(&view, QStringLiteral("0 Werkzeuge ausgewählt")));
    }

    void permissionsFooterSaysOnlyWhatApplies()
    {
        // Away from GNOME nothing is granted: every row says so, and the
        // footer speaks of no grant and no screen share.
        const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
        qputenv("XDG_CURRENT_DESKTOP", "openbox");
        const auto restore = qScopeGuard([&] { qputenv("XDG_CURRENT_DESKTOP", desktop); });
        ModuleSet every;
        for (Module m : Module::allCases())
            every.insert(m);
        prefs.setSetupSelection(every);
        prefs.setSetupStep(2);
        WelcomeView view(prefs, *m_keys, actions());
        QVERIFY(findText(&view, QStringLiteral("Hier ohne Freigabe")));
        const auto* footer = view.findChild<QLabel*>(QStringLiteral("permissionsFooter"));
        QVERIFY(footer);
        QCOMPARE(footer->text(), QStringLiteral("Deine Auswahl und dieser Schritt bleiben gespeichert."));
    }

    void withoutATrayItSaysWhereTheToolsAre_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("hint");
        QTest::newRow("GNOME") << QStringLiteral("ubuntu:GNOME") << QStringLiteral("Unter GNOME bringt ihn die Erweiterung");
        // No GNOME extension to name where the desktop is another one.
        QTest::newRow("sway") << QStringLiteral("sway")
                              << QStringLiteral("seine Leiste nimmt keine Symbole von Programmen auf. Bietet sie einen als "
                                                "Element an");
    }

    void withoutATrayItSaysWhereTheToolsAre()
    {
        // This test's session has no tray host: no step speaks of one as
        // if it were there, and the last says how this desktop stands.
        QFETCH(QString, desktop);
        QFETCH(QString, hint);
        const QByteArray before = qgetenv("XDG_CURRENT_DESKTOP");
        const auto restore = qScopeGuard([&] { qputenv("XDG_CURRENT_DESKTOP", before); });
        qputenv("XDG_CURRENT_DESKTOP", desktop.toUtf8());
        prefs.setSetupStep(3);
        WelcomeView view(prefs, *m_keys, actions());
        const auto* shown = view.findChild<QLabel*>(QStringLiteral("trayHint"));
        QVERIFY(shown);
        QVERIFY2(shown->text().contains(hint), qPrintable(shown->text()));
        // The menu it names is named, with what it holds.
        QVERIFY2(shown->text().endsWith(QStringLiteral("das Quellix-Menü mit «Einstellungen…» und «Quellix beenden».")),
                 qPrintable(shown->text()));
        QVERIFY(!shown->text().contains(desktop == u"sway" ? QStringLiteral("GNOME") : QStringLiteral("Symbole von Programmen")));
        for (int step = 0; step <= 3; ++step) {
            prefs.setSetupStep(step);
            WelcomeView at(prefs, *m_keys, actions());
            for (QLabel* label : at.findChildren<QLabel*>())
                QVERIFY2(label == at.findChild<QLabel*>(QStringLiteral("trayHint")) || !label->text().contains(QStringLiteral("im Infobereich der Leiste")),
                         qPrintable(label->text()));
        }
    }

    void finishingSwitchesTheSelectionOn()
    {
        prefs.setModules({Module::agent});
        prefs.setSetupSelection({Module::today, Module::links});
        prefs.setSetupStep(3);
        bool islandOpened = false;
        m_openIsland = [&] { islandOpened = true; };
        Windows::show(Windows::Kind::welcome);
        WelcomeView view(prefs, *m_keys, actions());
        view.advance();
        QCOMPARE(prefs.modules(), (ModuleSet{Module::today, Module::links}));
        QVERIFY(prefs.onboarded());
        QCOMPARE(prefs.setupStep(), 0);
        QCOMPARE(m_loginCalls, 0); // the switch starts as the status, so no call
        QVERIFY(Coordinator::shared().running().contains(Module::today));
        QVERIFY(!Windows::isOpen(Windows::Kind::welcome));
        QVERIFY(!islandOpened); // no island in the selection
    }

    void failedLoginItemKeepsEverything()
    {
        prefs.setSetupSelection({Module::island});
        prefs.setSetupStep(3);
        m_loginFailure = QStringLiteral("Anmeldeobjekt konnte nicht geändert werden: kein Platz");
        WelcomeView view(prefs, *m_keys, actions());
        view.setLaunchAtLogin(true);
        view.advance();
        QCOMPARE(view.loginError(), m_loginFailure);
        QVERIFY(!prefs.onboarded());
        QVERIFY(prefs.modules().isEmpty());
        QCOMPARE(prefs.setupStep(), 3);
        QVERIFY(findText(&view, *m_loginFailure));

        // A matching switch makes no call and keeps the text until the next try.
        m_loginFailure.reset();
        view.setLaunchAtLogin(false);
        bool opened = false;
        m_openIsland = [&] { opened = true; };
        view.advance();
        QCOMPARE(m_loginCalls, 1);
        QVERIFY(prefs.onboarded());
        QVERIFY(opened);
    }
};

QTEST_MAIN(TestWelcome)
#include "tst_welcome.moc"
