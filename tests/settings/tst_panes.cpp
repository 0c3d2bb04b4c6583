#include "app/product_settings_shell.h"
#include "core/defaults.h"
#include "core/prefs.h"
#include "features/appgrid/app_grid_settings.h"
#include "features/clipboard/clipboard_settings.h"
#include "features/devbar/dev_bar_settings.h"
#include "settings/feature_settings.h"
#include "settings/settings_panes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QTest>

Q_DECLARE_METATYPE(SettingsPage)

class TestPanes final : public QObject {
    Q_OBJECT

    std::unique_ptr<Defaults> m_store;
    std::unique_ptr<Prefs> m_prefs;
    int m_suite = 0;
    ProductSettingsShell m_shell;

    Prefs& fresh(const ModuleSet& modules, const TileSet& tiles = {})
    {
        m_prefs.reset();
        m_store = std::make_unique<Defaults>(QStringLiteral("panes-test-%1").arg(++m_suite));
        m_store->removeAll();
        m_prefs = Prefs::makeForTesting(*m_store);
        m_prefs->setModules(modules);
        m_prefs->setTilesOn(tiles);
        return *m_prefs;
    }

    static int groups(QWidget* pane)
    {
        int n = 0;
        for (QGroupBox* box : pane->findChildren<QGroupBox*>()) {
            if (box->objectName() == QLatin1String("group") && box->isVisibleTo(pane))
                ++n;
        }
        return n;
    }

private Q_SLOTS:
    void searchAndFilter_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("activeOnly");
        QTest::addColumn<int>("listed");
        QTest::addColumn<bool>("profiles");
        QTest::newRow("everything") << QString() << false << Module::count << true;
        QTest::newRow("only blanks lists all, hides profiles") << QStringLiteral("   ") << false << Module::count << false;
        QTest::newRow("nothing matches") << QStringLiteral("Lüfter") << false << 0 << false;
        QTest::newRow("filter with none on") << QString() << true << 0 << false;
    }
    void searchAndFilter()
    {
        QFETCH(QString, query);
        QFETCH(bool, activeOnly);
        QFETCH(int, listed);
        QFETCH(bool, profiles);
        FeatureSettings pane(fresh({}), m_shell);
        pane.setQuery(query);
        pane.setActiveOnly(activeOnly);
        QCOMPARE(pane.modules().size(), listed);
        QCOMPARE(pane.showsProfiles(), profiles);
        QCOMPARE(pane.countLine(), QStringLiteral("0 von 34 Modulen eingeschaltet"));
        QCOMPARE(pane.findChild<QWidget*>(QStringLiteral("emptyState"))->isVisibleTo(&pane), listed == 0);
        QCOMPARE(groups(&pane), listed == 0 ? 0 : 2);
    }

    void profileUndoIsOneStep()
    {
        Prefs& prefs = fresh({Module::zeru});
        FeatureSettings pane(prefs, m_shell);
        pane.applyProfile(ModuleProfile::essentials);
        pane.applyProfile(ModuleProfile::development);
        QCOMPARE(prefs.modules(), ModuleProfile(ModuleProfile::development).modules());
        pane.undoProfile();
        QCOMPARE(prefs.modules(), ModuleProfile(ModuleProfile::essentials).modules());
        QVERIFY(!pane.previous());

        // A hand-made change after a profile is lost by the undo.
        pane.applyProfile(ModuleProfile::all);
        prefs.set(Module::zeru, false);
        pane.undoProfile();
        QCOMPARE(prefs.modules(), ModuleProfile(ModuleProfile::essentials).modules());

        // Applying the current profile still offers the undo.
        pane.applyProfile(ModuleProfile::essentials);
        QVERIFY(pane.previous());
        QCOMPARE(*pane.previous(), ModuleProfile(ModuleProfile::essentials).modules());
    }

    void switchesFollowChangesFromElsewhere()
    {
        Prefs& prefs = fresh({});
        FeatureSettings pane(prefs, m_shell);
        prefs.set(Module::links, true);
        auto* toggle = pane.findChild<QCheckBox*>(QStringLiteral("links"));
        QVERIFY(toggle && toggle->isChecked());
        QCOMPARE(pane.countLine(), QStringLiteral("1 von 34 Modulen eingeschaltet"));
        toggle->click();
        QVERIFY(!prefs.modules().contains(Module::links));
    }

    void focusStaysWhileTypingAndToggling()
    {
        Prefs& prefs = fresh({});
        FeatureSettings pane(prefs, m_shell);
        pane.show();
        QApplication::setActiveWindow(&pane);
        QVERIFY(QTest::qWaitForWindowActive(&pane));
        QLineEdit* search = pane.searchField();
        search->setFocus();
        for (QChar c : QStringLiteral("Zwisch")) {
            QTest::keyClicks(search, QString(c));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCOMPARE(QApplication::focusWidget(), search);
        }
        QCOMPARE(pane.modules(), QList<Module>{Module::clipboard});

        auto* toggle = pane.findChild<QCheckBox*>(QStringLiteral("clipboard"));
        QVERIFY(toggle->isVisibleTo(&pane));
        toggle->setFocus();
        QTest::keyClick(toggle, Qt::Key_Space);
        QVERIFY(prefs.modules().contains(Module::clipboard));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(QApplication::focusWidget(), toggle);
        QCOMPARE(pane.countLine(), QStringLiteral("1 von 34 Modulen eingeschaltet"));
        QTest::keyClick(toggle, Qt::Key_Space);
        QVERIFY(!prefs.modules().contains(Module::clipboard));
        QCOMPARE(QApplication::focusWidget(), toggle);
    }

    void profileMarkAndUndoFollowTheSet()
    {
        Prefs& prefs = fresh({});
        FeatureSettings pane(prefs, m_shell);
        auto marked = [&pane] {
            int n = 0;
            for (QLabel* mark : pane.findChildren<QLabel*>(QStringLiteral("profileMark")))
                n += mark->isVisibleTo(&pane);
            return n;
        };
        auto undo = [&pane] {
            for (QPushButton* b : pane.findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("Profilwechsel rückgängig machen"))
                    return b->isVisibleTo(&pane);
            return false;
        };
        QCOMPARE(marked(), 0);
        QVERIFY(!undo());
        pane.applyProfile(ModuleProfile::essentials);
        QCOMPARE(marked(), 1);
        QVERIFY(undo());
        prefs.set(Module::ocr, true); // a hand-made change no longer is the profile
        QCOMPARE(marked(), 0);
        pane.undoProfile();
        QVERIFY(!undo());
    }

    void clipboardPane()
    {
        Prefs& prefs = fresh({Module::island}, {TileKind::clipboard});
        int opened = 0;
        ClipboardSettings pane(prefs, [&opened] { ++opened; });
        QVERIFY(!pane.openButton()->isEnabled()); // the tile alone does not enable it
        QVERIFY(pane.showsTileHint());
        prefs.setTilesOn({});
        QVERIFY(!pane.showsTileHint());
        prefs.set(Module::clipboard, true);
        QVERIFY(pane.openButton()->isEnabled());
        pane.openButton()->click();
        QCOMPARE(opened, 1);

        QCOMPARE(pane.clearAfter()->count(), ClipboardSettings::clearChoices().size());
        pane.clearAfter()->setCurrentIndex(3);
        Q_EMIT pane.clearAfter()->activated(3);
        QCOMPARE(prefs.clipboardClearAfter(), 300.0);
    }

    // A pane promises only what the session can do: under Wayland the
    // features that need X11 say so, and their controls stay off; under X11
    // the same pane offers them.
    void panesSayWhatTheSessionCannot_data()
    {
        QTest::addColumn<SettingsPage>("page");
        QTest::addColumn<QString>("notice");
        // Controls that keep working without X11, by their text.
        QTest::addColumn<QStringList>("stillWorking");
        QTest::newRow("clipboard") << SettingsPage(SettingsPage::clipboard)
                                   << QStringLiteral("Der Verlauf der Zwischenablage braucht eine X11-Sitzung oder einen Desktop, der die Zwischenablage "
                                                "beobachten lässt (etwa sway oder KDE).")
                                   << QStringList{QStringLiteral("Zwischenablage öffnen…")};
        QTest::newRow("edge dial") << SettingsPage(SettingsPage::dial) << QStringLiteral("Der Rand-Regler braucht eine X11-Sitzung.")
                                   << QStringList{};
        QTest::newRow("key sounds and label")
            << SettingsPage(SettingsPage::keys) << QStringLiteral("Tastengeräusche und Tastenanzeige brauchen eine X11-Sitzung.")
            << QStringList{QStringLiteral("Öffnen…")}; // the permission row's way to the desktop's settings
        QTest::newRow("keyboard cleaning") << SettingsPage(SettingsPage::cleaning)
                                           << QStringLiteral("Das Sperren der Tastatur braucht eine X11-Sitzung.")
                                           << QStringList{QStringLiteral("Öffnen…")};
    }

    void panesSayWhatTheSessionCannot()
    {
        QFETCH(SettingsPage, page);
        QFETCH(QString, notice);
        QFETCH(QStringList, stillWorking);
        const QByteArray session = qgetenv("XDG_SESSION_TYPE");
        const QByteArray display = qgetenv("WAYLAND_DISPLAY");
        const auto restore = qScopeGuard([&] {
            qputenv("XDG_SESSION_TYPE", session);
            if (display.isNull())
                qunsetenv("WAYLAND_DISPLAY");
            else
                qputenv("WAYLAND_DISPLAY", display);
        });
        Prefs& prefs = fresh({Module::clipboard, Module::dial, Module::cleaning});
        MixerMemory memory;
        memory.favorites = {QStringLiteral("org.gnome.Rhythmbox3.desktop")};
        prefs.setMixerMemory(memory);
        prefs.setShowKeys(true); // else "all keys" is off for a reason of its own
        PaneContext context{prefs, m_shell};

        for (const bool wayland : {true, false}) {
            qunsetenv("WAYLAND_DISPLAY");
            qputenv("XDG_SESSION_TYPE", wayland ? "wayland" : "x11");
            std::unique_ptr<QWidget> pane(paneFactories().value(page)(context));
            const QList<QLabel*> labels = pane->findChildren<QLabel*>();
            const bool says = std::any_of(labels.begin(), labels.end(), [&](QLabel* l) {
                return l->text() == notice && !l->isHidden();
            });
            QCOMPARE(says, wayland);
            QStringList controls;
            const auto seen = [&](QWidget* w, const QString& text) {
                if (!stillWorking.contains(text) && w->isEnabled() == wayland)
                    controls << text;
            };
            for (QAbstractButton* b : pane->findChildren<QAbstractButton*>())
                seen(b, b->text());
            for (QComboBox* c : pane->findChildren<QComboBox*>())
                seen(c, c->accessibleName());
            for (QSlider* sl : pane->findChildren<QSlider*>())
                seen(sl, sl->accessibleName());
            QVERIFY2(controls.isEmpty(), qPrintable((wayland ? QStringLiteral("on under Wayland: ")
                                                             : QStringLiteral("off under X11: "))
                                                    + controls.join(QStringLiteral(", "))));
        }
    }

    void appGridButtonFollowsModule()
    {
        Prefs& prefs = fresh({});
        AppGridSettings pane(prefs);
        QVERIFY(!pane.openButton()->isEnabled());
        prefs.set(Module::appGrid, true);
        QVERIFY(pane.openButton()->isEnabled());
    }

    void projectFolderStoredAsTyped()
    {
        Prefs& prefs = fresh({});
        DevBarSettings pane(prefs);
        QTest::keyClicks(pane.projectField(), QStringLiteral(" ~/code "));
        QCOMPARE(prefs.devProject(), std::optional<QString>(QStringLiteral(" ~/code ")));
        pane.projectField()->selectAll();
        QTest::keyClick(pane.projectField(), Qt::Key_Backspace);
        QCOMPARE(prefs.devProject(), std::nullopt);
        QVERIFY(!m_store->contains(QStringLiteral("dev.project")));
    }
};

QTEST_MAIN(TestPanes)
#include "tst_panes.moc"
