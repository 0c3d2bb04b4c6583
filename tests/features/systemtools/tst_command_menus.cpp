// The command bar's menu search over the desktop's accessibility bus: a
// real Qt application's menu bar is walked (items, their path, a disabled
// one, a nested level) and a found item is pressed.
#include "features/systemtools/command_search.h"
#include "support/accessibility_bus.h"
#include "support/patience.h"

#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestCommandMenus : public QObject {
    Q_OBJECT
    QTemporaryDir m_folder;
    QProcess m_app;
    std::optional<CommandAppIdentity> m_source;

    QStringList found(const CommandSearch& search) const
    {
        QStringList out;
        for (const auto& m : search.menus())
            out << (m.item.breadcrumb.isEmpty() ? m.item.title : m.item.breadcrumb + QStringLiteral(" › ") + m.item.title)
                       + (m.item.enabled ? QString() : QStringLiteral(" (aus)"));
        return out;
    }
    void searchFor(CommandSearch& search, const QString& text)
    {
        search.setSource(m_source);
        search.search(text);
        QTRY_VERIFY_WITH_TIMEOUT(!search.walkingMenus(), patience);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs a session bus");
        if (!QFile::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")))
            QSKIP("needs at-spi2-core (scripts/install-deps.sh)");
        QVERIFY(AccessibilityBus::switchOn());
        QTRY_VERIFY_WITH_TIMEOUT(AppMenus::enabled(), patience);

        m_app.start(QStringLiteral(QUELLIX_BIN_DIR "/menu_app"), {m_folder.path()});
        QVERIFY(m_app.waitForStarted());
        m_source = CommandAppIdentity{m_app.processId(), CommandSearch::startTimeOf(m_app.processId()), QStringLiteral("menu_app")};
        // The application publishes its menus once it is up.
        CommandSearch probe(nullptr, m_folder.path(), m_folder.filePath(QStringLiteral("none.db")), {});
        probe.setSource(m_source);
        QVERIFY(QTest::qWaitFor(
            [&] {
                probe.search(QStringLiteral("neu"));
                return QTest::qWaitFor([&] { return !probe.walkingMenus(); }, 10'000) && !probe.menus().isEmpty();
            }, patience));
    }
    void cleanupTestCase()
    {
        m_app.kill();
        m_app.waitForFinished(3000);
    }

    void itemsWithTheirPath_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::addRow("item") << "export" << QStringList{QStringLiteral("Datei › Exportieren als PDF")};
        QTest::addRow("menu and item") << "datei neu" << QStringList{QStringLiteral("Datei › Neu")};
        QTest::addRow("disabled is listed") << "rückg" << QStringList{QStringLiteral("Bearbeiten › Rückgängig (aus)")};
        QTest::addRow("nested") << "zoom verg" << QStringList{QStringLiteral("Ansicht › Zoom › Vergrössern")};
        QTest::addRow("menus alone are no items") << "bearbeiten" << QStringList{QStringLiteral("Bearbeiten › Rückgängig (aus)")};
    }
    void itemsWithTheirPath()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        CommandSearch search(nullptr, m_folder.path(), m_folder.filePath(QStringLiteral("none.db")), {});
        searchFor(search, query);
        QCOMPARE(found(search), expected);
    }

    void pressingRunsTheCommand()
    {
        CommandSearch search(nullptr, m_folder.path(), m_folder.filePath(QStringLiteral("none.db")), {});
        searchFor(search, QStringLiteral("rückg"));
        int closed = 0;
        search.performMenu(search.menus().first(), [&] { ++closed; });
        QCOMPARE(search.message(), QStringLiteral("Der Menübefehl ist nicht mehr verfügbar."));
        QCOMPARE(closed, 0);

        searchFor(search, QStringLiteral("export"));
        QCOMPARE(search.menus().size(), 1);
        CommandSearch::MenuResult moved = search.menus().first();
        moved.item.steps.last().index += 1;
        search.performMenu(moved, [&] { ++closed; });
        QCOMPARE(search.message(), QStringLiteral("Das Menü hat sich geändert. Bitte erneut suchen."));
        QCOMPARE(closed, 0);

        search.performMenu(search.menus().first(), [&] { ++closed; });
        QCOMPARE(closed, 1);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_folder.filePath(QStringLiteral("exported"))), patience);
    }

    void anApplicationThatAnswersLateIsWaitedFor()
    {
        // Busy for 120 ms five times a second: now and then an answer comes
        // later than a tenth of a second, and none may be taken for "no menus".
        QProcess busy;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MENU_APP_BUSY_MS"), QStringLiteral("120"));
        busy.setProcessEnvironment(env);
        QTemporaryDir folder;
        busy.start(QStringLiteral(QUELLIX_BIN_DIR "/menu_app"), {folder.path()});
        QVERIFY(busy.waitForStarted());
        const auto end = qScopeGuard([&] {
            busy.kill();
            busy.waitForFinished(3000);
        });
        const std::optional<CommandAppIdentity> source =
            CommandAppIdentity{busy.processId(), CommandSearch::startTimeOf(busy.processId()), QStringLiteral("menu_app")};
        // Until the application has published its menus a search finds
        // nothing; once it has, every search finds the item.
        CommandSearch probe(nullptr, m_folder.path(), m_folder.filePath(QStringLiteral("none.db")), {});
        probe.setSource(source);
        QVERIFY(QTest::qWaitFor(
            [&] {
                probe.search(QStringLiteral("neu"));
                return QTest::qWaitFor([&] { return !probe.walkingMenus(); }, 20'000) && !probe.menus().isEmpty();
            }, patience));
        for (int i = 0; i < 3; ++i) {
            CommandSearch search(nullptr, m_folder.path(), m_folder.filePath(QStringLiteral("none.db")), {});
            search.setSource(source);
            search.search(QStringLiteral("export"));
            QTRY_VERIFY_WITH_TIMEOUT(!search.walkingMenus(), patience);
            QCOMPARE(found(search), QStringList{QStringLiteral("Datei › Exportieren als PDF")});
        }
    }
};

QTEST_MAIN(TestCommandMenus)
#include "tst_command_menus.moc"
