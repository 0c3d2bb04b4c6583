// The settings window as the program opens it: sidebar, search, page view
// with the module switch, keys, remembered frame, and the menu's ways in.

#include "app/menu_bar_content.h"
#include "app/product_settings_shell.h"
#include "app/windows.h"
#include "core/defaults.h"
#include "core/prefs.h"
#include "core/settings_navigation.h"
#include "kit/module.h"
#include "features/systemtools/focus_mode.h"
#include "features/systemtools/quick_tools_controller.h"
#include "features/today/today_settings.h"
#include "features/usage/agent_usage_extras_settings.h"
#include "settings/settings_page_view.h"
#include "settings/settings_panes.h"
#include "settings/settings_root.h"
#include "settings/settings_search.h"
#include "support/patience.h"


#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

using Kind = Windows::Kind;

namespace {

QStringList names(const QList<SettingsPage>& pages)
{
    QStringList out;
    for (SettingsPage p : pages)
        out << p.rawValue();
    return out;
}

QAction* action(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions()) {
        if (a->text() == text)
            return a;
        if (a->menu())
            if (QAction* inner = action(a->menu(), text))
                return inner;
    }
    return nullptr;
}

SettingsRoot* openRoot()
{
    QWidget* window = Windows::window(Kind::settings);
    return window ? window->findChild<SettingsRoot*>() : nullptr;
}

} // namespace

class TestSettingsWindow final : public QObject {
    Q_OBJECT

    std::unique_ptr<Defaults> m_store;
    std::unique_ptr<Prefs> m_prefs;
    int m_suite = 0;
    // The program's own way from the panes to its windows.
    ProductSettingsShell m_shell;

    Prefs& fresh(const ModuleSet& modules)
    {
        m_prefs.reset();
        m_store = std::make_unique<Defaults>(QStringLiteral("settings-window-test-%1").arg(++m_suite));
        m_store->removeAll();
        m_prefs = Prefs::makeForTesting(*m_store);
        m_prefs->setOnboarded(true);
        m_prefs->setModules(modules);
        return *m_prefs;
    }

private Q_SLOTS:
    void cleanup()
    {
        Windows::close(Kind::settings);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void sidebarFollowsModulesAndSearch()
    {
        Prefs& prefs = fresh({Module::island});
        SettingsNavigation& navigation = SettingsNavigation::shared();
        navigation.setPage(SettingsPage::island);
        SettingsRoot root(navigation, prefs, m_shell);
        QCOMPARE(names(root.listedPages()), QStringList({"general", "features", "appearance", "shortcuts", "permissions",
                                                         "about", "island", "brisko", "meeting", "notion"}));
        QCOMPARE(root.selectedPage(), SettingsPage::island);

        // Off in its own switch: the row goes, the page stays with its switch off.
        root.pageView()->moduleSwitch()->click();
        QVERIFY(!prefs.modules().contains(Module::island));
        QVERIFY(!root.listedPages().contains(SettingsPage::island));
        QCOMPARE(root.selectedPage(), std::nullopt);
        QCOMPARE(root.pageView()->page(), SettingsPage::island);
        QVERIFY(!root.pageView()->moduleSwitch()->isChecked());
        prefs.set(Module::island, true); // on again elsewhere: back and selected
        QCOMPARE(root.selectedPage(), SettingsPage::island);
        QVERIFY(root.pageView()->moduleSwitch()->isChecked());

        // A search finds switched-off modules too and shows what it found in
        // place of a page it does not find; nothing found says so and leaves
        // the page alone.
        root.setQuery(QStringLiteral("scroll"));
        QCOMPARE(names(root.listedPages()), QStringList{"mouse"});
        QCOMPARE(root.pageView()->page(), SettingsPage::mouse);
        QCOMPARE(root.selectedPage(), SettingsPage::mouse);
        root.setQuery(QStringLiteral("Lüfter"));
        QVERIFY(root.showsNoResults());
        QVERIFY(root.findChild<QLabel*>(QStringLiteral("noResults"))->text().contains(QStringLiteral("«Lüfter»")));
        QCOMPARE(root.pageView()->page(), SettingsPage::mouse);

        // Return opens the closest page found (nothing without a search); a
        // click on a row opens its page.
        root.setQuery(QString());
        QTest::keyClick(root.searchField(), Qt::Key_Return);
        QCOMPARE(navigation.page(), SettingsPage::mouse);
        // Return prefers the page named so over those whose panes mention it.
        root.setQuery(QStringLiteral("Kurz"));
        QTRY_VERIFY_WITH_TIMEOUT(root.searchComplete(), patience);
        QVERIFY(root.listedPages().first() != SettingsPage::shortcuts);
        QVERIFY(!root.showsNoResults());
        QTest::keyClick(root.searchField(), Qt::Key_Return);
        QCOMPARE(navigation.page(), SettingsPage::shortcuts);
        QCOMPARE(root.pageView()->page(), SettingsPage::shortcuts);
        QCOMPARE(root.windowTitle(), QStringLiteral("Kurzbefehle – Quellix-Einstellungen"));
        root.setQuery(QString());
        QListWidget* list = root.sidebar();
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->text() == QStringLiteral("Notion"))
                list->setCurrentItem(list->item(i));
        }
        QCOMPARE(navigation.page(), SettingsPage::notion);
        QCOMPARE(root.windowTitle(), QStringLiteral("Notion – Quellix-Einstellungen"));
    }

    void pageView_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("switchText");
        QTest::addColumn<bool>("pane");
        QTest::newRow("zeru") << "zeru" << "Zeru einschalten" << true;
        QTest::newRow("app updates") << "appUpdates" << "App-Updates einschalten" << true;
        QTest::newRow("voice") << "voice" << "Stimme einschalten" << true;
        QTest::newRow("today") << "today" << "Heute einschalten" << true;
        QTest::newRow("module with pane") << "clipboard" << "Zwischenablage einschalten" << true;
        QTest::newRow("island navigation") << "island" << "Insel einschalten" << true;
        QTest::newRow("app grid") << "appGrid" << "App-Raster einschalten" << true;
        QTest::newRow("developer bar") << "devBar" << "Entwicklerleiste einschalten" << true;
        QTest::newRow("module manager, no switch") << "features" << QString() << true;
        QTest::newRow("no module, own pane") << "about" << QString() << true;
        QTest::newRow("shortcuts") << "shortcuts" << QString() << true;
        QTest::newRow("coding agent") << "agent" << "Claude Code einschalten" << true;
    }
    void pageView()
    {
        QFETCH(QString, page);
        QFETCH(QString, switchText);
        QFETCH(bool, pane);
        Prefs& prefs = fresh({Module::today, Module::clipboard});
        const SettingsPage p = *SettingsPage::fromRawValue(page);
        SettingsPageView view(p, prefs, m_shell);
        QCOMPARE(view.pane() != nullptr, pane);
        QCOMPARE(view.findChild<QLabel*>(QStringLiteral("pageTitle"))->text(), p.title());
        QCheckBox* toggle = view.moduleSwitch();
        QCOMPARE(toggle ? toggle->text() : QString(), switchText);
        if (!toggle)
            return;
        const Module m = *p.module();
        bool subtitleShown = false;
        for (QLabel* label : view.findChildren<QLabel*>())
            subtitleShown |= label->text() == m.subtitle();
        QVERIFY(subtitleShown);
        QCOMPARE(toggle->isChecked(), prefs.modules().contains(m));

        // The switch writes the set; a change elsewhere moves it without
        // being written back.
        const bool was = toggle->isChecked();
        toggle->click();
        QCOMPARE(prefs.modules().contains(m), !was);
        QSignalSpy writes(&prefs, &Prefs::modulesChanged);
        prefs.set(m, was);
        QCOMPARE(toggle->isChecked(), was);
        QCOMPARE(writes.count(), 1);
    }

    void everyPageShowsItsPane()
    {
        // The page table the window builds from: no page in the sidebar may
        // come up with its module switch alone.
        Prefs& prefs = fresh({});
        for (SettingsPage p : SettingsPage::allCases()) {
            QVERIFY2(paneFactories().contains(p), qPrintable(p.rawValue()));
            SettingsPageView view(p, prefs, m_shell);
            QVERIFY2(view.pane(), qPrintable(p.rawValue()));
        }
    }

    void panesOpenTheirWindows_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("opensPage");
        QTest::newRow("general: the module manager") << "general" << "Funktionen verwalten…" << int(Kind::settings) << "features";
        QTest::newRow("module manager: a module's page")
            << "features" << "App-Raster konfigurieren…" << int(Kind::settings) << "appGrid";
        QTest::newRow("general: the setup again") << "general" << "Ersteinrichtung erneut öffnen…" << int(Kind::welcome) << QString();
        QTest::newRow("clipboard: its history") << "clipboard" << "Zwischenablage öffnen…" << int(Kind::clipboard) << QString();
        QTest::newRow("scratchpad: its window") << "scratchpad" << "Notizblock öffnen…" << int(Kind::scratchpad) << QString();
    }
    void panesOpenTheirWindows()
    {
        QFETCH(QString, page);
        QFETCH(QString, button);
        QFETCH(int, kind);
        QFETCH(QString, opensPage);
        Prefs& prefs = fresh({Module::clipboard, Module::scratchpad, Module::appGrid});
        SettingsNavigation::shared().setPage(SettingsPage::links);
        SettingsPageView view(*SettingsPage::fromRawValue(page), prefs, m_shell);
        QPushButton* found = nullptr;
        for (QPushButton* b : view.findChildren<QPushButton*>())
            if (b->text() == button)
                found = b;
        QVERIFY2(found, qPrintable(button));
        found->click();
        QVERIFY(Windows::isOpen(Kind(kind)));
        if (!opensPage.isEmpty()) {
            QVERIFY(openRoot());
            QCOMPARE(openRoot()->pageView()->page().rawValue(), opensPage);
        }
        Windows::close(Kind(kind));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void returnOpensTheClosestPage_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("page");
        // "Reinigungsmodus" comes first in the sidebar and cleans the keyboard.
        QTest::newRow("named so") << "Tastatur" << "keys";
        QTest::newRow("named so, folded") << "uber" << "about";
        QTest::newRow("title begins") << "Kurz" << "shortcuts";
        QTest::newRow("title holds") << "Beenden" << "quitProtection";
    }
    void returnOpensTheClosestPage()
    {
        QFETCH(QString, query);
        QFETCH(QString, page);
        Prefs& prefs = fresh({});
        SettingsNavigation& navigation = SettingsNavigation::shared();
        navigation.setPage(SettingsPage::general);
        SettingsRoot root(navigation, prefs, m_shell);
        root.setQuery(query);
        QTRY_VERIFY_WITH_TIMEOUT(root.searchComplete(), patience);
        QTest::keyClick(root.searchField(), Qt::Key_Return);
        QCOMPARE(navigation.page().rawValue(), page);
        QCOMPARE(root.pageView()->page().rawValue(), page);
    }

    void wheelScrollsThePageNotTheControl_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("kind");
        QTest::newRow("a slider (Lautstärke)") << "keys" << "slider";
        QTest::newRow("a choice (Klang)") << "agent" << "choice";
        QTest::newRow("a number field") << "keepAwakeRules" << "number";
        // Panes add rows when what they show changes.
        QTest::newRow("a number field the pane adds once shown") << "keys" << "added";
    }
    void wheelScrollsThePageNotTheControl()
    {
        QFETCH(QString, page);
        QFETCH(QString, kind);
        Prefs& prefs = fresh({});
        SettingsNavigation& navigation = SettingsNavigation::shared();
        navigation.setPage(*SettingsPage::fromRawValue(page));
        SettingsRoot root(navigation, prefs, m_shell);
        root.resize(root.minimumSize());
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QWidget* pane = root.pageView()->pane();
        QWidget* control = kind == QLatin1String("slider") ? static_cast<QWidget*>(pane->findChild<QSlider*>())
            : kind == QLatin1String("choice")             ? static_cast<QWidget*>(pane->findChild<QComboBox*>())
                                                          : static_cast<QWidget*>(pane->findChild<QSpinBox*>());
        if (kind == QLatin1String("added")) {
            auto* box = new QGroupBox;
            new QVBoxLayout(box);
            control = new QSpinBox;
            box->layout()->addWidget(control);
            pane->layout()->addWidget(box);
            QTRY_VERIFY_WITH_TIMEOUT(control->isVisible(), patience);
        }
        QVERIFY(control);
        const auto value = [control]() -> int {
            if (auto* slider = qobject_cast<QSlider*>(control))
                return slider->value();
            if (auto* choice = qobject_cast<QComboBox*>(control))
                return choice->currentIndex();
            return qobject_cast<QSpinBox*>(control)->value();
        };
        // A turn of a real wheel would first give a control of the wheel
        // focus policy the keyboard focus, and the next turns change it.
        QVERIFY(control->focusPolicy() != Qt::WheelFocus);
        QScrollBar* bar = root.pageView()->findChild<QScrollArea*>()->verticalScrollBar();
        QVERIFY2(bar->maximum() > 0, "the page does not scroll at this size");
        const int before = value();
        for (int step = 0; step < 40 && bar->value() < bar->maximum(); ++step) {
            const QPointF at(control->width() / 2.0, control->height() / 2.0);
            QWheelEvent turn(at, control->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                             Qt::NoScrollPhase, false);
            QApplication::sendEvent(control, &turn);
        }
        QCOMPARE(value(), before);
        QVERIFY(bar->value() > 0);
    }

    void searchReadsThePanes_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("page");
        QTest::newRow("a row label of a section") << "Stadt" << "island";
        QTest::newRow("a section of a neighbour") << "Kalender" << "island";
        QTest::newRow("compound of section and row") << "Tastenklang" << "keys";
        QTest::newRow("a switch, folded") << "gerausch bei jedem" << "keys";
        QTest::newRow("a button") << "Wetter laden" << "island";
    }
    void searchReadsThePanes()
    {
        QFETCH(QString, query);
        QFETCH(QString, page);
        Prefs& prefs = fresh({});
        SettingsRoot root(SettingsNavigation::shared(), prefs, m_shell);
        root.setQuery(query);
        // The panes are read in the background, a turn of the event loop each.
        QTRY_VERIFY_WITH_TIMEOUT(root.searchComplete(), patience);
        QVERIFY2(names(root.listedPages()).contains(page), qPrintable(names(root.listedPages()).join(' ')));
        QVERIFY(!root.showsNoResults());
    }

    void searchCompounds_data()
    {
        QTest::addColumn<QString>("texts");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("found");
        QTest::newRow("whole word") << "Tastengeräusche\nKlang" << "geräusche" << true;
        QTest::newRow("two pieces") << "Tastengeräusche\nKlang" << "Tastenklang" << true;
        QTest::newRow("every word") << "Tastengeräusche\nKlang" << "klang tasten" << true;
        QTest::newRow("one word missing") << "Tastengeräusche\nKlang" << "klang maus" << false;
        QTest::newRow("pieces too short") << "Tastengeräusche\nKlang" << "Tasklang" << false;
        QTest::newRow("one piece missing") << "Tastengeräusche\nKlang" << "Tastenlicht" << false;
        QTest::newRow("blank query") << "Klang" << "  " << false;
    }
    void searchCompounds()
    {
        QFETCH(QString, texts);
        QFETCH(QString, query);
        QFETCH(bool, found);
        QCOMPARE(SettingsSearch::found(SearchFold::fold(texts), query), found);
    }

    void panesCarryTheirNeighboursParts()
    {
        // The agent's page holds the usage feature's section, which the page
        // table hands in.
        SettingsPageView agent(SettingsPage::agent, fresh({}), m_shell);
        QVERIFY(agent.pane()->findChild<AgentUsageExtrasSettings*>());
        // The Today page offers the focus rules that the system tools can
        // apply on this desktop.
        SettingsPageView today(SettingsPage::today, fresh({}), m_shell);
        auto* pane = qobject_cast<TodaySettings*>(today.pane());
        QVERIFY(pane);
        using Rule = FocusSwitches::Rule;
        const QList<Rule> rules{Rule::doNotDisturb, Rule::darkMode, Rule::hideDesktopIcons, Rule::keepAwake};
        for (int i = 0; i < rules.size(); ++i)
            QCOMPARE(pane->ruleToggle(i)->isVisibleTo(pane), FocusMode::shared().canApply(rules.at(i)));
    }

    void todaySwitchSecondLine()
    {
        SettingsPageView view(SettingsPage::today, fresh({}), m_shell);
        QStringList texts;
        for (QLabel* label : view.findChildren<QLabel*>())
            texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("Aufgaben, Fokus, Notiz und Termine von heute")));
    }

    void windowKeysTitleAndFrame()
    {
        SettingsNavigation::shared().setPage(SettingsPage::appGrid);
        Windows::show(Kind::settings);
        QWidget* window = Windows::window(Kind::settings);
        QVERIFY(window && openRoot());
        QVERIFY(QTest::qWaitForWindowActive(window));
        QCOMPARE(window->windowTitle(), QStringLiteral("App-Raster – Quellix-Einstellungen"));
        QCOMPARE(window->size(), SettingsRoot::defaultSize());

        QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), openRoot()->searchField());
        QTest::keyClicks(openRoot()->searchField(), QStringLiteral("Maus"));
        window->resize(900, 640);
        QTest::keyClick(openRoot()->searchField(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!Windows::isOpen(Kind::settings), patience);

        // Reopened: the page the search showed, the same frame, an empty
        // search. Ctrl+W closes too.
        Windows::show(Kind::settings);
        window = Windows::window(Kind::settings);
        QVERIFY(QTest::qWaitForWindowActive(window));
        QCOMPARE(window->size(), QSize(900, 640));
        QCOMPARE(openRoot()->pageView()->page(), SettingsPage::mouse);
        QVERIFY(openRoot()->searchField()->text().isEmpty());
        QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!Windows::isOpen(Kind::settings), patience);
    }

    void menuEntriesOpenTheirPages_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("page");
        QTest::newRow("settings keep the current page") << "Einstellungen…" << "links";
        QTest::newRow("manage modules") << "Funktionen verwalten…" << "features";
        QTest::newRow("a tool's settings") << "App-Raster…" << "appGrid";
    }
    void menuEntriesOpenTheirPages()
    {
        QFETCH(QString, entry);
        QFETCH(QString, page);
        SettingsNavigation::shared().setPage(SettingsPage::links);
        MenuBarContent content(fresh({Module::appGrid}));
        QMenu menu;
        content.build(&menu);
        QAction* a = action(&menu, entry);
        QVERIFY(a);
        a->trigger();
        QVERIFY(openRoot());
        QCOMPARE(openRoot()->pageView()->page().rawValue(), page);
        QCOMPARE(Windows::window(Kind::settings)->windowTitle(), SettingsPage::fromRawValue(page)->windowTitle());
    }

    void roadsToASettingLandOnIt_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("field");
        QTest::newRow("the menu's link check") << "Link prüfen…" << "links" << "linkInput";
        QTest::newRow("the command bar's favourites") << "Favoriten anpassen…" << "quickTools" << "favorites";
    }
    void roadsToASettingLandOnIt()
    {
        QFETCH(QString, road);
        QFETCH(QString, page);
        QFETCH(QString, field);
        // Shown before at another page, scrolled to its end: the road takes
        // the open window to the field, not to the top of its page.
        SettingsNavigation::shared().setPage(SettingsPage::appearance);
        Windows::show(Kind::settings);
        QWidget* window = Windows::window(Kind::settings);
        QVERIFY(QTest::qWaitForWindowActive(window));
        Prefs& prefs = fresh({Module::links, Module::quickTools});
        if (road == QStringLiteral("Favoriten anpassen…")) {
            QuickToolsController& tools = QuickToolsController::shared();
            tools.setEnabled(true);
            tools.open(QuickToolsController::Mode::command);
            QVERIFY(tools.panel());
            QPushButton* customise = nullptr;
            for (QPushButton* b : tools.panel()->findChildren<QPushButton*>())
                if (b->text() == road)
                    customise = b;
            QVERIFY(customise);
            customise->click();
            QTRY_VERIFY_WITH_TIMEOUT(!tools.panel(), patience);
            tools.setEnabled(false);
        } else {
            MenuBarContent content(prefs);
            QMenu menu;
            content.build(&menu);
            QAction* a = action(&menu, road);
            QVERIFY(a);
            a->trigger();
        }
        QVERIFY(openRoot());
        QCOMPARE(openRoot()->pageView()->page().rawValue(), page);
        auto* target = openRoot()->pageView()->findChild<QWidget*>(field);
        QVERIFY(target);
        QTRY_VERIFY_WITH_TIMEOUT(window->focusWidget() && (window->focusWidget() == target
                                                           || target->isAncestorOf(window->focusWidget())),
                                 patience);
        QVERIFY(!target->visibleRegion().isEmpty());
    }
};

QTEST_MAIN(TestSettingsWindow)
#include "tst_settings_window.moc"
