#include "app/menu_bar_content.h"
#include "features/agent/agent_store.h"
#include "core/defaults.h"
#include "core/prefs.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QUuid>

namespace {

/// The menu as lines: submenus indented, separators as "---", greyed lines
/// in brackets, checked items with a leading "✓ ".
QStringList lines(const QMenu* menu, const QString& indent = {})
{
    QStringList out;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            out << indent + QStringLiteral("---");
            continue;
        }
        QString text = a->text();
        if (!a->isEnabled())
            text = u'[' + text + u']';
        if (a->isChecked())
            text = QStringLiteral("✓ ") + text;
        out << indent + text;
        if (a->menu())
            out << lines(a->menu(), indent + QStringLiteral("  "));
    }
    return out;
}

const QStringList kLowerBlock{QStringLiteral("---"), QStringLiteral("Funktionen verwalten…"),
                              QStringLiteral("Einstellungen…"), QStringLiteral("Über Quellix"), QStringLiteral("---"),
                              QStringLiteral("Quellix beenden")};

} // namespace

class TestMenu final : public QObject {
    Q_OBJECT

    std::unique_ptr<Defaults> m_store;
    std::unique_ptr<Prefs> m_prefs;
    int m_suite = 0;

    QStringList menuFor(bool onboarded, const ModuleSet& modules, const TileSet& tiles = {})
    {
        m_prefs.reset();
        m_store = std::make_unique<Defaults>(QStringLiteral("menu-test-%1").arg(++m_suite));
        m_store->removeAll();
        m_prefs = Prefs::makeForTesting(*m_store);
        m_prefs->setOnboarded(onboarded);
        m_prefs->setModules(modules);
        m_prefs->setTilesOn(tiles);
        MenuBarContent content(*m_prefs);
        QMenu menu;
        content.build(&menu);
        return lines(&menu);
    }

    /// Fresh settings of their own with every module on.
    void everyModule(const QString& name, bool onboarded)
    {
        m_prefs.reset();
        m_store = std::make_unique<Defaults>(name);
        m_store->removeAll();
        m_prefs = Prefs::makeForTesting(*m_store);
        m_prefs->setOnboarded(onboarded);
        const QList<Module>& all = Module::allCases();
        m_prefs->setModules(ModuleSet(all.begin(), all.end()));
    }

private Q_SLOTS:
    void beforeSetupOnlyTheLowerBlock()
    {
        const QList<Module>& all = Module::allCases();
        QCOMPARE(menuFor(false, ModuleSet(all.begin(), all.end())), QStringList{"Quellix einrichten…"} + kLowerBlock);
    }

    void noModuleGivesKeepAwakeAndEmptySettings()
    {
        QCOMPARE(menuFor(true, {}), QStringList({"Computer wach halten", "Werkzeug-Einstellungen"}) + kLowerBlock);
    }

    void modulesInTheirPlaces()
    {
        const QStringList menu = menuFor(true, {Module::island, Module::linara, Module::screenshots, Module::downloads,
                                                Module::scratchpad});
        const QStringList expected{
            "Insel öffnen",
            "Linara",
            "  Fenster in eine Reihe",
            "  Fenster im Raster",
            "  Fenster gestapelt",
            "Bildschirmfoto",
            "  Ganzer Bildschirm",
            "  Fenster",
            "  Ausschnitt",
            "Bildschirm aufnehmen",
            "Computer wach halten",
            "Herunterladen",
            "  Video aus kopiertem Link",
            "  Audio aus kopiertem Link",
            "  Bild aus kopiertem Link",
            "  ---",
            "  Seite «Laden» öffnen",
            "  Download-Ordner zeigen",
            "Ablage am Zeiger…",
            "Kamera-Spiegel…",
            "Notizblock…",
            "Werkzeug-Einstellungen",
            "  Insel…",
        };
        QCOMPARE(menu.mid(0, expected.size() - 1), expected.mid(0, expected.size() - 1));
        // One settings entry per enabled module, in catalogue order.
        const int at = menu.indexOf(QStringLiteral("Werkzeug-Einstellungen"));
        QCOMPARE(menu.mid(at + 1, 5).size(), 5);
        for (int i = 0; i < 5; ++i)
            QVERIFY(menu.at(at + 1 + i).startsWith(QStringLiteral("  ")) && menu.at(at + 1 + i).endsWith(u'…'));
    }

    void clipboardEntry_data()
    {
        QTest::addColumn<ModuleSet>("modules");
        QTest::addColumn<TileSet>("tiles");
        QTest::addColumn<bool>("shown");
        QTest::newRow("module") << ModuleSet{Module::clipboard} << TileSet{} << true;
        QTest::newRow("island with tile") << ModuleSet{Module::island} << TileSet{TileKind::clipboard} << true;
        QTest::newRow("island without tile") << ModuleSet{Module::island} << TileSet{} << false;
        QTest::newRow("tile without island") << ModuleSet{} << TileSet{TileKind::clipboard} << false;
    }
    void clipboardEntry()
    {
        QFETCH(ModuleSet, modules);
        QFETCH(TileSet, tiles);
        QFETCH(bool, shown);
        QCOMPARE(menuFor(true, modules, tiles).contains(QStringLiteral("Zwischenablage…")), shown);
    }

    void agentBlockAndDeveloperBlock()
    {
        // Two sessions of the program's agent store, one of them asking.
        AgentStore& store = AgentStore::shared();
        store.installHooks();
        QVERIFY(store.hooksInstalled());
        const auto send = [&store](const QString& name, const QString& session, bool wait) {
            HookRequest request;
            request.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            request.wait = wait;
            request.event.eventName = name;
            request.event.sessionID = session;
            request.event.cwd = QStringLiteral("/home/anna/shop");
            if (name == QLatin1String("PermissionRequest")) {
                request.event.toolName = QStringLiteral("Bash");
                request.event.toolInput = JSONValue::object({{"command", JSONValue::string("npm test")}});
            }
            store.receive(request, [](const HookReply&) { return true; });
        };
        send(QStringLiteral("UserPromptSubmit"), QStringLiteral("s-menu-1"), false);
        send(QStringLiteral("UserPromptSubmit"), QStringLiteral("s-menu-2"), false);
        send(QStringLiteral("PermissionRequest"), QStringLiteral("s-menu-2"), true);
        const QStringList menu = menuFor(true, {Module::agent, Module::devBar});
        while (!store.pending().isEmpty())
            store.answerInTerminal(store.pending().constFirst());
        QCOMPARE(menu.mid(0, 5), (QStringList{"[Claude Code: 1 wartet auf dich]", "Claude-Code-Panel…", "---",
                                              "[Keine Server laufen]", "---"}));
    }

    void agentLine_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("outdated");
        QTest::addColumn<int>("sessions");
        QTest::addColumn<int>("waiting");
        QTest::addColumn<QString>("line");
        QTest::newRow("not connected") << false << false << 0 << 0 << "Claude Code: nicht verbunden";
        // Sessions arrive through hooks set up elsewhere: they are a connection.
        QTest::newRow("sessions without our hooks") << false << false << 3 << 2 << "Claude Code: 2 wartet auf dich";
        QTest::newRow("sessions, no outdated hooks of ours") << false << true << 1 << 0 << "Claude Code: 1 Sitzung";
        QTest::newRow("outdated") << true << true << 3 << 2 << "Claude Code: Verbindung veraltet";
        QTest::newRow("no session") << true << false << 0 << 0 << "Claude Code: keine Sitzung";
        QTest::newRow("waiting") << true << false << 2 << 2 << "Claude Code: 2 wartet auf dich";
        QTest::newRow("one") << true << false << 1 << 0 << "Claude Code: 1 Sitzung";
        QTest::newRow("three") << true << false << 3 << 0 << "Claude Code: 3 Sitzungen";
    }
    void agentLine()
    {
        QFETCH(bool, installed);
        QFETCH(bool, outdated);
        QFETCH(int, sessions);
        QFETCH(int, waiting);
        QFETCH(QString, line);
        QCOMPARE(MenuBarContent::agentLine({installed, outdated, sessions, waiting}), line);
    }

    void aRebuiltMenuKeepsNoOldSubmenus()
    {
        everyModule(QStringLiteral("menu-test-rebuild"), true);
        MenuBarContent content(*m_prefs);
        QMenu menu;
        content.build(&menu);
        const qsizetype submenus = menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly).size();
        QVERIFY(submenus > 0);
        for (int i = 0; i < 5; ++i)
            content.build(&menu);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly).size(), submenus);
    }

    // A tray menu's keys work only while it is open: none is shown as if
    // it were a key of the desktop.
    void noEntryShowsAKey_data()
    {
        QTest::addColumn<bool>("onboarded");
        QTest::newRow("first run") << false;
        QTest::newRow("every module") << true;
    }
    void noEntryShowsAKey()
    {
        QFETCH(bool, onboarded);
        everyModule(QStringLiteral("menu-test-keys"), onboarded);
        MenuBarContent content(*m_prefs);
        QMenu menu;
        content.build(&menu);
        QStringList withKeys;
        QList<const QMenu*> menus{&menu};
        while (!menus.isEmpty()) {
            for (QAction* a : menus.takeFirst()->actions()) {
                if (!a->shortcut().isEmpty() || a->text().contains(u'\t'))
                    withKeys << a->text() + u' ' + a->shortcut().toString();
                if (a->menu())
                    menus << a->menu();
            }
        }
        QVERIFY(!menu.actions().isEmpty());
        QCOMPARE(withKeys, QStringList());
    }
};

QTEST_MAIN(TestMenu)
#include "tst_menu.moc"
