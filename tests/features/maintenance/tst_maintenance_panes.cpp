// The cleaner, uninstaller and Homebrew pages over their stores: what shows
// when, what is inert with the module off, and that the pages start nothing.

#include "core/defaults.h"
#include "core/prefs.h"
#include "features/maintenance/cleaner_settings.h"
#include "features/maintenance/cleaner_store.h"
#include "features/maintenance/app_update_settings.h"
#include "features/maintenance/homebrew_settings.h"
#include "features/maintenance/homebrew_store.h"
#include "features/maintenance/maintenance_rows.h"
#include "features/maintenance/uninstaller_settings.h"
#include "features/maintenance/uninstaller_store.h"
#include "maintenance_tree.h"
#include "support/patience.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace MaintenanceTree;

class TestMaintenancePanes final : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<Defaults> m_store;
    std::unique_ptr<Prefs> m_prefs;
    int m_suite = 0;

    Prefs& prefs(const ModuleSet& modules)
    {
        m_prefs.reset();
        m_store = std::make_unique<Defaults>(QStringLiteral("maintenance-panes-%1").arg(++m_suite));
        m_store->removeAll();
        m_prefs = Prefs::makeForTesting(*m_store);
        m_prefs->setModules(modules);
        return *m_prefs;
    }

    /// Pictures of the pages for people, written only when asked for.
    static void keep(QWidget& pane, const char* name)
    {
        const QString folder = qEnvironmentVariable("QUELLIX_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        pane.resize(640, pane.sizeHint().height());
        pane.grab().save(QDir(folder).filePath(QLatin1String(name)));
    }

    static QString found(const QWidget& pane)
    {
        QStringList out;
        for (auto* box : pane.findChildren<QCheckBox*>())
            if (box->isVisibleTo(&pane))
                out << box->text();
        return out.join(QLatin1Char('|'));
    }

private Q_SLOTS:
    void init()
    {
        const QString h = m_home.path();
        QDir(h).removeRecursively();
        QDir().mkpath(h);
        qputenv("HOME", QFile::encodeName(h));
        qputenv("XDG_DATA_HOME", QFile::encodeName(h + QStringLiteral("/.local/share")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(h + QStringLiteral("/.cache")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(h + QStringLiteral("/.config")));
        qunsetenv("XDG_STATE_HOME");
    }

    void titles_data()
    {
        QTest::addColumn<bool>("complete");
        QTest::addColumn<bool>("mark");
        QTest::addColumn<QString>("title");
        QTest::newRow("complete") << true << true << "thumbnails \u00b7 12.3 kB";
        QTest::newRow("incomplete, uninstaller") << false << true << "thumbnails \u00b7 12.3 kB (Grösse unvollständig)";
        QTest::newRow("incomplete, cleaner") << false << false << "thumbnails \u00b7 12.3 kB";
    }
    void titles()
    {
        QFETCH(bool, complete);
        QFETCH(bool, mark);
        QFETCH(QString, title);
        QLocale::setDefault(QLocale(QLocale::English));
        MaintenanceFile f;
        f.path = QStringLiteral("/home/u/.cache/thumbnails");
        f.bytes = 12288;
        f.complete = complete;
        QCOMPARE(MaintenanceRows::title(f, mark), title);
        QLocale::setDefault(QLocale::system());
    }

    void cleanerPageFollowsStoreAndSwitch()
    {
        QVERIFY(write(m_home.filePath(QStringLiteral(".cache/old-app/blob")), 30000));
        QVERIFY(write(m_home.filePath(QStringLiteral(".local/state/old.log")), 5000));
        QVERIFY(age(m_home.filePath(QStringLiteral(".cache")), 40) && age(m_home.filePath(QStringLiteral(".local/state")), 40));
        CleanerStore store([](const QString&, const QString&, const QString&) { return true; });
        Prefs& p = prefs({Module::cleaner});
        CleanerSettings pane(p, store);
        // Opening the page starts nothing.
        QVERIFY(!store.busy());
        QVERIFY(!pane.foundBox()->isVisibleTo(&pane));
        QVERIFY(!pane.revealButton()->isVisibleTo(&pane));
        QCOMPARE(pane.daysField()->minimum(), 1);
        QCOMPARE(pane.daysField()->maximum(), 365);
        pane.daysField()->setValue(30);
        QCOMPARE(store.olderThanDays(), 30);

        pane.scanButton()->click();
        QVERIFY(!pane.scanButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!store.busy(), patience);
        QVERIFY(pane.scanButton()->isEnabled());
        QVERIFY(pane.foundBox()->isVisibleTo(&pane));
        QVERIFY(found(pane).startsWith(QStringLiteral("old-app \u00b7 ")));
        QVERIFY(!pane.trashButton()->isEnabled());
        keep(pane, "cleaner.png");

        auto boxes = pane.foundBox()->findChildren<QCheckBox*>();
        QCOMPARE(boxes.size(), 2);
        boxes.first()->click();
        QCOMPARE(store.selected().size(), 1);
        QVERIFY(pane.trashButton()->isEnabled());
        pane.trashButton()->click();
        QVERIFY(!QFileInfo::exists(m_home.filePath(QStringLiteral(".cache/old-app"))));
        QCOMPARE(pane.foundBox()->findChildren<QCheckBox*>().size(), 1);
        QVERIFY(pane.revealButton()->isVisibleTo(&pane));

        // Off: the sections stay in view but are inert; the Trash stays reachable.
        p.set(Module::cleaner, false);
        QVERIFY(!pane.scanButton()->isEnabledTo(&pane) || !pane.scanButton()->parentWidget()->isEnabled());
        QVERIFY(!pane.foundBox()->isEnabled());
        QVERIFY(pane.foundBox()->isVisibleTo(&pane));
        QVERIFY(pane.revealButton()->isEnabled());
    }

    void uninstallerPageShowsPathAndItems()
    {
        const QString app = m_home.filePath(QStringLiteral("Applications/Foo.AppImage"));
        QVERIFY(write(app, 40000));
        QVERIFY(write(m_home.filePath(QStringLiteral(".config/org.example.Foo/a.ini"))));
        QVERIFY(write(m_home.filePath(QStringLiteral(".local/share/applications/org.example.Foo.desktop"))));
        QFile entry(m_home.filePath(QStringLiteral(".local/share/applications/org.example.Foo.desktop")));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Foo\nExec=" + app.toUtf8() + "\n");
        entry.close();
        UninstallerStore::Hooks hooks;
        hooks.confirm = [](const QString&, const QString&, const QString&) { return false; };
        hooks.running = [](const QString&) { return false; };
        hooks.choose = [app]() -> std::optional<QString> { return app; };
        UninstallerStore store(hooks);
        Prefs& p = prefs({Module::uninstaller});
        UninstallerSettings pane(p, store);
        QVERIFY(!pane.itemsBox()->isVisibleTo(&pane));
        pane.chooseButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!store.busy(), patience);
        QCOMPARE(pane.itemsBox()->findChildren<QCheckBox*>().size(), 3);
        QVERIFY(!pane.trashButton()->isEnabled());
        const QList<QLabel*> labels = pane.findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.begin(), labels.end(),
                            [&](QLabel* l) { return l->text() == app && l->isVisibleTo(&pane); }));
        keep(pane, "uninstaller.png");
        p.set(Module::uninstaller, false);
        QVERIFY(!pane.itemsBox()->isEnabled());
        QVERIFY(!pane.chooseButton()->parentWidget()->isEnabled());
    }

    void homebrewPageWithAndWithoutBrew()
    {
        if (HomebrewStore::executable())
            QSKIP("a real Linuxbrew is installed for every user");
        HomebrewStore store([](const QString&, const QString&, const QString&) { return false; });
        {
            // Missing: notice and link only, usable with the module off.
            HomebrewSettings pane(prefs({}), store);
            QVERIFY(pane.missingBox()->isVisibleTo(&pane));
            QVERIFY(pane.missingBox()->isEnabled());
            QVERIFY(!pane.packagesBox()->isVisibleTo(&pane));
            QVERIFY(!pane.logView()->isVisibleTo(&pane));
            QVERIFY(!store.busy());
            keep(pane, "homebrew-missing.png");
        }
        QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral(".linuxbrew/bin"))));
        QVERIFY(QFile::link(QStringLiteral(QUELLIX_TEST_DATA "/maintenance/brew/brew"),
                            m_home.filePath(QStringLiteral(".linuxbrew/bin/brew"))));
        HomebrewSettings pane(prefs({Module::homebrew}), store);
        QVERIFY(!pane.missingBox()->isVisibleTo(&pane));
        QVERIFY(!pane.installedBox()->isVisibleTo(&pane));
        pane.loadButton()->click();
        QVERIFY(!pane.searchButton()->isEnabled());
        QVERIFY(pane.cancelButton()->isVisibleTo(&pane));
        QTRY_VERIFY_WITH_TIMEOUT(!store.busy(), 10000);
        QVERIFY(pane.installedBox()->isVisibleTo(&pane));
        QCOMPARE(pane.installedBox()->findChildren<QPushButton*>().size(), 6);
        QVERIFY(pane.logView()->isVisibleTo(&pane));
        QVERIFY(pane.logView()->text().contains(QStringLiteral("\"formulae\"")));

        pane.queryField()->setText(QStringLiteral("wget"));
        QCOMPARE(store.query(), QString());
        QTest::keyClicks(pane.queryField(), QStringLiteral("2"));
        QCOMPARE(store.query(), QStringLiteral("wget2"));
        QTest::keyClick(pane.queryField(), Qt::Key_Return);
        QVERIFY(store.busy());
        QTRY_VERIFY_WITH_TIMEOUT(!store.busy(), 10000);
        QVERIFY(pane.resultsBox()->isVisibleTo(&pane));
        keep(pane, "homebrew.png");

        // Off: Return does nothing, the lists are inert, the log stays readable.
        m_prefs->set(Module::homebrew, false);
        QTest::keyClick(pane.queryField(), Qt::Key_Return);
        QVERIFY(!store.busy());
        QVERIFY(!pane.installedBox()->isEnabled());
        QVERIFY(pane.logView()->isEnabled());
    }

    void appUpdatesPage()
    {
        if (HomebrewStore::executable())
            QSKIP("a real Linuxbrew is installed for every user");
        HomebrewStore store([](const QString&, const QString&, const QString&) { return true; });
        bool brew = false;
        {
            // No software centre: no button for it; without Homebrew nothing to
            // check. The page says what is missing and what would bring it.
            AppUpdateSettings pane(prefs({Module::appUpdates}), store, std::nullopt, [&] { return brew; });
            QVERIFY(!pane.centreButton()->isVisibleTo(&pane));
            QVERIFY(!pane.checkButton()->isEnabled());
            QVERIFY(!pane.listBox()->isVisibleTo(&pane));
            QVERIFY(pane.missingNote()->isVisibleTo(&pane));
            QVERIFY(pane.missingNote()->text().contains(QStringLiteral("Keine Softwareverwaltung gefunden")));
            QVERIFY(pane.missingNote()->text().contains(QStringLiteral("Homebrew ist nicht installiert")));
        }
        QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral(".linuxbrew/bin"))));
        QVERIFY(QFile::link(QStringLiteral(QUELLIX_TEST_DATA "/maintenance/brew/brew"),
                            m_home.filePath(QStringLiteral(".linuxbrew/bin/brew"))));
        brew = true;
        AppUpdateSettings pane(prefs({Module::appUpdates}), store,
                               AppUpdateSettings::SoftwareCentre{QStringLiteral("/bin/true"), {}}, [&] { return brew; });
        QVERIFY(pane.centreButton()->isVisibleTo(&pane));
        QVERIFY(!pane.missingNote()->isVisibleTo(&pane));
        // Opening the page checks nothing.
        QVERIFY(!store.busy());
        pane.checkButton()->click();
        QVERIFY(!pane.checkButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!store.busy(), 10000);
        QVERIFY(pane.listBox()->isVisibleTo(&pane));
        QCOMPARE(pane.listBox()->findChildren<QPushButton*>(QStringLiteral("upgrade")).size(), 3);
        QStringList versions;
        for (QLabel* label : pane.listBox()->findChildren<QLabel*>())
            if (label->text().contains(QStringLiteral(" → ")))
                versions << label->text();
        QCOMPARE(versions.first(), QStringLiteral("1.7 → 1.7.1"));
        keep(pane, "app-updates.png");

        // Off: the section and the list are inert.
        m_prefs->set(Module::appUpdates, false);
        QVERIFY(!pane.centreButton()->isEnabled());
        QVERIFY(!pane.listBox()->isEnabled());
    }
};

QTEST_MAIN(TestMaintenancePanes)
#include "tst_maintenance_panes.moc"
