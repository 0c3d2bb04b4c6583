// The uninstaller on a written home folder: which AppImages it accepts, the
// places it lists for an application's id, and what a confirmed removal
// moves to the Trash, with places that now lead out of the home folder
// refused and their targets left alone.

#include "features/maintenance/uninstaller_store.h"
#include "maintenance_tree.h"
#include "support/patience.h"

#include <QTemporaryDir>
#include <QTest>

using namespace MaintenanceTree;

namespace {
const QString id = QStringLiteral("org.example.Foo");
}

class TestUninstallerStore final : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QTemporaryDir m_outside;
    QStringList m_asked;
    bool m_answer = true;
    bool m_running = false;

    QString home(const QString& rest) const { return m_home.path() + QLatin1Char('/') + rest; }

    std::unique_ptr<UninstallerStore> store()
    {
        UninstallerStore::Hooks hooks;
        hooks.confirm = [this](const QString& title, const QString& text, const QString&) {
            m_asked << title << text;
            return m_answer;
        };
        hooks.running = [this](const QString& app) { return m_running && app == id; };
        hooks.choose = [] { return std::nullopt; };
        return std::make_unique<UninstallerStore>(hooks);
    }

    static bool entry(const QString& file, const QString& exec)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        return f.open(QIODevice::WriteOnly)
            && f.write("[Desktop Entry]\nType=Application\nName=Foo\nExec=" + exec.toUtf8() + " %U\n") > 0;
    }

    void listed(UninstallerStore& s, const QString& app)
    {
        s.inspectApp(app);
        QVERIFY(s.busy());
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), patience);
    }

    static QStringList paths(const UninstallerStore& s)
    {
        QStringList out;
        for (const MaintenanceFile& f : s.items())
            out << f.path;
        return out;
    }

private Q_SLOTS:
    void init()
    {
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home(QStringLiteral(".local/share"))));
        // The other base folders are the defaults below the home folder.
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            qunsetenv(variable);
        for (const QString& d : {m_home.path(), m_outside.path()}) {
            QDir(d).removeRecursively();
            QDir().mkpath(d);
        }
        m_asked.clear();
        m_answer = true;
        m_running = false;

        const QString apps = home(QStringLiteral(".local/share/applications/"));
        QVERIFY(write(home(QStringLiteral("Applications/Foo.AppImage")), 50000));
        QVERIFY(entry(apps + id + QStringLiteral(".desktop"), home(QStringLiteral("Applications/Foo.AppImage"))));
        QVERIFY(write(home(QStringLiteral("Applications/tools/Bar.AppImage"))));
        QVERIFY(entry(apps + QStringLiteral("org.example.Bar.desktop"), home(QStringLiteral("Applications/tools/Bar.AppImage"))));
        QVERIFY(write(home(QStringLiteral("Applications/Self.AppImage"))));
        QVERIFY(entry(apps + QStringLiteral("ch.tarnwick.quellix.desktop"), home(QStringLiteral("Applications/Self.AppImage"))));
        QVERIFY(write(home(QStringLiteral("Applications/Files.AppImage"))));
        QVERIFY(entry(apps + QStringLiteral("org.gnome.Nautilus.desktop"), home(QStringLiteral("Applications/Files.AppImage"))));
        QVERIFY(write(home(QStringLiteral("Applications/Lone.AppImage"))));
        QVERIFY(write(home(QStringLiteral("Applications/Plain.AppImage"))));
        QVERIFY(entry(apps + QStringLiteral("plain.desktop"), home(QStringLiteral("Applications/Plain.AppImage"))));
        QVERIFY(write(home(QStringLiteral("Applications/Foo.zip"))));
        QVERIFY(entry(apps + QStringLiteral("org.example.Zip.desktop"), home(QStringLiteral("Applications/Foo.zip"))));
        QVERIFY(link(home(QStringLiteral("Applications/Foo.AppImage")), home(QStringLiteral("Applications/Alias.AppImage"))));
        QVERIFY(entry(apps + QStringLiteral("org.example.Alias.desktop"), home(QStringLiteral("Applications/Alias.AppImage"))));

        // The application's own places: a folder, a link (never listed), and
        // one whose parent leads out of the home folder.
        QVERIFY(write(home(QStringLiteral(".config/") + id + QStringLiteral("/settings.ini"))));
        QVERIFY(write(m_outside.filePath(QStringLiteral("cache-target/data"))));
        QVERIFY(link(m_outside.filePath(QStringLiteral("cache-target")), home(QStringLiteral(".cache/") + id)));
        QVERIFY(write(m_outside.filePath(QStringLiteral("state/") + id + QStringLiteral("/log")), 7000));
        QVERIFY(link(m_outside.filePath(QStringLiteral("state")), home(QStringLiteral(".local/state"))));
    }

    void refusesWhatIsNotAUserApp_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("message");
        const QString place = QStringLiteral("Wähle eine AppImage-Datei direkt in ~/Applications.");
        const QString guarded = QStringLiteral("System-Apps und Quellix sind geschützt.");
        QTest::newRow("in a subfolder") << "Applications/tools/Bar.AppImage" << place;
        QTest::newRow("the program itself") << "Applications/Self.AppImage" << guarded;
        QTest::newRow("a desktop id") << "Applications/Files.AppImage" << guarded;
        QTest::newRow("no desktop entry")
            << "Applications/Lone.AppImage"
            << "Kein Menüeintrag in %1 startet «Lone.AppImage»: ohne ihn weiss Quellix nicht, welche Daten zur App "
               "gehören.";
        QTest::newRow("an entry not named by an id")
            << "Applications/Plain.AppImage"
            << "Der Menüeintrag «plain.desktop» trägt keinen Namen der Form «org.beispiel.App»: Quellix kann ihm keine "
               "Daten sicher zuordnen und entfernt die App darum nicht.";
        QTest::newRow("not an AppImage") << "Applications/Foo.zip" << place;
        QTest::newRow("a link") << "Applications/Alias.AppImage"
                                << "«Alias.AppImage» ist eine Verknüpfung. Wähle die AppImage-Datei selbst.";
    }
    void refusesWhatIsNotAUserApp()
    {
        QFETCH(QString, app);
        QFETCH(QString, message);
        auto s = store();
        listed(*s, home(QStringLiteral("Applications/Foo.AppImage")));
        const QStringList before = paths(*s);
        s->inspectApp(home(app));
        QVERIFY(!s->busy());
        QCOMPARE(*s->message(), message.arg(home(QStringLiteral(".local/share/applications"))));
        // The accepted application and its list stay.
        QCOMPARE(*s->app(), home(QStringLiteral("Applications/Foo.AppImage")));
        QCOMPARE(paths(*s), before);
    }

    void looksWhereTheEnvironmentKeepsData()
    {
        // Entries, settings and caches in base folders of their own, outside
        // the home folder: the entry is found there, and so is the data.
        const QString data = m_outside.filePath(QStringLiteral("data"));
        const QString config = m_outside.filePath(QStringLiteral("config"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        QVERIFY(entry(data + QStringLiteral("/applications/") + id + QStringLiteral(".desktop"),
                      home(QStringLiteral("Applications/Foo.AppImage"))));
        QVERIFY(write(config + QLatin1Char('/') + id + QStringLiteral("/settings.ini")));
        QVERIFY(write(data + QLatin1Char('/') + id + QStringLiteral("/db"), 3000));
        auto s = store();
        listed(*s, home(QStringLiteral("Applications/Foo.AppImage")));
        QCOMPARE(*s->appID(), id);
        const QStringList found = paths(*s);
        QVERIFY2(found.contains(config + QLatin1Char('/') + id), qPrintable(found.join(u' ')));
        QVERIFY2(found.contains(data + QLatin1Char('/') + id), qPrintable(found.join(u' ')));
        QVERIFY2(found.contains(data + QStringLiteral("/applications/") + id + QStringLiteral(".desktop")),
                 qPrintable(found.join(u' ')));
        QVERIFY(!found.contains(home(QStringLiteral(".config/") + id)));

        // And they are moved, though they lie outside the home folder.
        for (const QString& p : QStringList{config + QLatin1Char('/') + id, data + QLatin1Char('/') + id})
            s->setSelected(p, true);
        s->trashSelected();
        QTRY_VERIFY_WITH_TIMEOUT(!s->busy(), patience);
        QVERIFY2(!QFileInfo::exists(config + QLatin1Char('/') + id), qPrintable(s->message().value_or(QString())));
        QVERIFY(!QFileInfo::exists(data + QLatin1Char('/') + id));
    }

    void listsExactIdPlaces()
    {
        auto s = store();
        listed(*s, home(QStringLiteral("Applications/Foo.AppImage")));
        QCOMPARE(*s->appID(), id);
        QCOMPARE(paths(*s), (QStringList{home(QStringLiteral("Applications/Foo.AppImage")),
                                         home(QStringLiteral(".local/state/") + id),
                                         home(QStringLiteral(".config/") + id),
                                         home(QStringLiteral(".local/share/applications/") + id + QStringLiteral(".desktop"))}));
        QVERIFY(s->selected().isEmpty());
        QVERIFY(s->message()->contains(QStringLiteral("«") + id + QStringLiteral("»")));
    }

    void runningAppBlocksRemoval()
    {
        auto s = store();
        listed(*s, home(QStringLiteral("Applications/Foo.AppImage")));
        m_running = true;
        s->trashSelected();
        QVERIFY(m_asked.isEmpty());
        QCOMPARE(*s->message(), QStringLiteral("Beende die ausgewählte App vor der Deinstallation."));
    }

    void trashMovesChosenInsideHomeOnly()
    {
        auto s = store();
        listed(*s, home(QStringLiteral("Applications/Foo.AppImage")));
        for (const QString& p : paths(*s))
            s->setSelected(p, true);
        m_answer = false;
        s->trashSelected();
        QCOMPARE(m_asked.value(0), QStringLiteral("Ausgewählte App-Bestandteile in den Papierkorb?"));
        QVERIFY(m_asked.value(1).endsWith(QStringLiteral("\n\n") + paths(*s).join(QLatin1Char('\n'))));
        QCOMPARE(s->items().size(), 4);

        m_answer = true;
        s->trashSelected();
        QCOMPARE(*s->message(),
                 QStringLiteral("3 Bestandteile im Papierkorb. Nicht verschoben: org.example.Foo wurde verändert"));
        QCOMPARE(paths(*s), QStringList{home(QStringLiteral(".local/state/") + id)});
        QCOMPARE(s->selected(), QSet<QString>{home(QStringLiteral(".local/state/") + id)});
        QVERIFY(!QFileInfo::exists(home(QStringLiteral("Applications/Foo.AppImage"))));
        QVERIFY(!QFileInfo::exists(home(QStringLiteral(".config/") + id)));
        QVERIFY(QFileInfo::exists(home(QStringLiteral(".local/share/Trash/files/Foo.AppImage"))));
        // Nothing outside the home folder was touched.
        QCOMPARE(QFile(m_outside.filePath(QStringLiteral("state/") + id + QStringLiteral("/log"))).size(), 7000);
        QVERIFY(QFileInfo::exists(m_outside.filePath(QStringLiteral("cache-target/data"))));
        QVERIFY(QFileInfo(home(QStringLiteral(".cache/") + id)).isSymLink());
        QCOMPARE(*s->app(), home(QStringLiteral("Applications/Foo.AppImage")));
    }
};

QTEST_MAIN(TestUninstallerStore)
#include "tst_uninstaller_store.moc"
