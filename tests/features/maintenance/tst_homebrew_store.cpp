// The Homebrew store against a stand-in brew in the user's Linuxbrew folder
// that answers with recorded output: what runs, with which arguments and
// variables, what the lists and messages become, and the refusals.

#include "features/maintenance/homebrew_store.h"
#include "support/patience.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

BrewPackage formula(const QString& token)
{
    BrewPackage p;
    p.token = token;
    p.name = token;
    return p;
}

QStringList tokens(const QList<BrewPackage>& list)
{
    QStringList out;
    for (const BrewPackage& p : list)
        out << p.token;
    return out;
}

} // namespace

class TestHomebrewStore final : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QStringList m_asked;
    bool m_answer = true;

    std::unique_ptr<HomebrewStore> store()
    {
        return std::make_unique<HomebrewStore>([this](const QString& title, const QString& text, const QString& yes) {
            m_asked << title << text << yes;
            return m_answer;
        });
    }

    QStringList calls() const
    {
        QFile f(m_home.filePath(QStringLiteral("brew-calls")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    static void done(HomebrewStore& s)
    {
        QVERIFY(s.busy());
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), 10000);
    }

    void installBrew()
    {
        QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral(".linuxbrew/bin"))));
        QVERIFY(QFile::link(QStringLiteral(QUELLIX_TEST_DATA "/maintenance/brew/brew"),
                            m_home.filePath(QStringLiteral(".linuxbrew/bin/brew"))));
    }

private Q_SLOTS:
    void init()
    {
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QDir(m_home.path()).removeRecursively();
        QDir().mkpath(m_home.path());
        m_asked.clear();
        m_answer = true;
        if (QFileInfo::exists(QStringLiteral("/home/linuxbrew/.linuxbrew/bin/brew")))
            QSKIP("a real Linuxbrew is installed for every user");
    }

    void withoutBrewOnlyNotices()
    {
        auto s = store();
        QVERIFY(!HomebrewStore::executable());
        s->loadInstalled();
        QVERIFY(!s->busy());
        QCOMPARE(*s->message(), QStringLiteral("Homebrew ist nicht installiert. Installation auf brew.sh ist optional."));
        s->setQuery(QStringLiteral("wget"));
        s->search();
        QCOMPARE(*s->message(), QStringLiteral("Homebrew ist nicht installiert."));
        s->change(formula(QStringLiteral("wget")), QStringLiteral("install"));
        QVERIFY(m_asked.isEmpty());
        // Installed while the program runs: the next operation finds it.
        installBrew();
        s->loadInstalled();
        done(*s);
        QCOMPARE(tokens(s->installed()), (QStringList{"curl", "node@20", "wget"}));
    }

    void loadsWithQuietEnvironment()
    {
        installBrew();
        auto s = store();
        s->loadInstalled();
        done(*s);
        QCOMPARE(calls(), QStringList{"info --json=v2 --installed"});
        QCOMPARE(*s->message(), QStringLiteral("Abgeschlossen."));
        QVERIFY(s->log().contains(QStringLiteral("\"formulae\"")));
        QFile env(m_home.filePath(QStringLiteral("brew-env")));
        QVERIFY(env.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(env.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 (QStringList{"HOMEBREW_NO_ANALYTICS=1", "HOMEBREW_NO_AUTO_UPDATE=1", "HOMEBREW_NO_ENV_HINTS=1",
                              "NONINTERACTIVE=1"}));
    }

    void searchTakesOnlyAName_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("runs");
        QTest::newRow("blanks around") << "  wget \n" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("tap name") << "owner/tap/wget" << false;
        QTest::newRow("blank inside") << "wget curl" << false;
        QTest::newRow("option") << "--prefix" << false;
    }
    void searchTakesOnlyAName()
    {
        QFETCH(QString, query);
        QFETCH(bool, runs);
        installBrew();
        auto s = store();
        s->setQuery(query);
        s->search();
        if (!runs) {
            QVERIFY(!s->busy());
            QVERIFY(calls().isEmpty());
            QCOMPARE(*s->message(), QStringLiteral("Suche mit einem Paketnamen aus Buchstaben, Zahlen, -, _, +, . oder @."));
            return;
        }
        done(*s);
        QCOMPARE(calls(), QStringList{"search --formula wget"});
        QCOMPARE(tokens(s->searchResults()), (QStringList{"wget", "wget2", "wgetpaste"}));
        QCOMPARE(*s->message(), QStringLiteral("3 Paketnamen gefunden. Vor der Installation die Herkunft prüfen."));
        QCOMPARE(s->query(), query);
    }

    void checkUpdatesThenUpgradeAll()
    {
        installBrew();
        auto s = store();
        s->checkUpdates();
        QCOMPARE(*s->message(), QStringLiteral("Homebrew-Metadaten werden aktualisiert…"));
        done(*s);
        QCOMPARE(calls(), (QStringList{"update", "outdated --json=v2"}));
        QCOMPARE(*s->message(), QStringLiteral("3 Homebrew-Updates verfügbar."));
        QCOMPARE(tokens(s->outdated()), (QStringList{"jq", "curl", "node@20"}));

        s->upgradeListed();
        QCOMPARE(m_asked.value(0), QStringLiteral("3 angezeigte Homebrew-Pakete aktualisieren?"));
        QCOMPARE(m_asked.value(1), QStringLiteral("jq\ncurl\nnode@20\n\nPaket-Skripte können ausgeführt werden. "
                                                  "Die Updates laufen nacheinander."));
        done(*s);
        QCOMPARE(calls().mid(2), (QStringList{"upgrade --formula jq", "upgrade --formula curl", "upgrade --formula node@20"}));
        QCOMPARE(*s->message(), QStringLiteral("Fehlgeschlagen: curl"));
        QCOMPARE(tokens(s->outdated()), QStringList{"curl"});
        // Three parts; the failing one with its standard error.
        QVERIFY(s->log().startsWith(QStringLiteral("jq\n==> upgrade --formula jq\n")));
        QVERIFY(s->log().contains(QStringLiteral("\n\ncurl\n==> Upgrading curl\nError: curl: no bottle available")));
        QVERIFY(s->log().contains(QStringLiteral("\n\nnode@20\n==> upgrade --formula node@20")));
    }

    void changeAsksThenRefreshes()
    {
        installBrew();
        auto s = store();
        s->checkUpdates();
        done(*s);
        s->change(formula(QStringLiteral("curl")), QStringLiteral("remove"));
        QVERIFY(m_asked.isEmpty());

        m_answer = false;
        s->change(formula(QStringLiteral("node@20")), QStringLiteral("uninstall"));
        QCOMPARE(m_asked, (QStringList{"«node@20» deinstallieren?",
                                       "Homebrew führt diese Aktion mit deinem Benutzerkonto aus. Pakete können eigene "
                                       "Installationsskripte ausführen und Abhängigkeiten mitbringen. Es wird kein "
                                       "sudo-Passwort entgegengenommen.",
                                       "Deinstallieren"}));
        QVERIFY(!s->busy());
        QCOMPARE(calls().size(), 2);

        m_answer = true;
        s->change(formula(QStringLiteral("node@20")), QStringLiteral("uninstall"));
        QCOMPARE(*s->message(), QStringLiteral("Homebrew arbeitet. Bitte die App bis zum Abschluss geöffnet lassen."));
        // One operation at a time: a second request changes nothing.
        s->loadInstalled();
        QCOMPARE(*s->message(), QStringLiteral("Homebrew arbeitet. Bitte die App bis zum Abschluss geöffnet lassen."));
        done(*s);
        QCOMPARE(calls().mid(2), (QStringList{"uninstall --formula node@20", "info --json=v2 --installed"}));
        QCOMPARE(tokens(s->outdated()), (QStringList{"jq", "curl"}));
        QCOMPARE(s->log(), QStringLiteral("==> uninstall --formula node@20\n"));
        QCOMPARE(s->installed().size(), 3);
    }

    void failureAndCancelAreReported()
    {
        installBrew();
        auto s = store();
        s->change(formula(QStringLiteral("curl")), QStringLiteral("upgrade"));
        done(*s);
        QCOMPARE(*s->message(), QStringLiteral("Homebrew meldet Fehler 1. Details stehen im Protokoll."));
        QVERIFY(s->log().contains(QStringLiteral("no bottle available")));

        s->info(formula(QStringLiteral("hang")));
        QVERIFY(s->busy());
        QTRY_VERIFY_WITH_TIMEOUT(calls().contains(QStringLiteral("info --formula hang")), patience);
        s->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(!s->busy(), 10000);
        QCOMPARE(*s->message(), QStringLiteral("Abgebrochen. Details stehen im Protokoll."));
    }

    void logKeepsTheEnd()
    {
        const QString big = QString(70000, QLatin1Char('a')) + QStringLiteral("e\u0301nd");
        const QString kept = HomebrewStore::tail(big, 64000);
        QVERIFY(kept.endsWith(QStringLiteral("e\u0301nd")));
        // The accent counts with its letter: 64000 characters, one QChar more.
        QCOMPARE(kept.size(), 64001);
        QCOMPARE(HomebrewStore::tail(QStringLiteral("short"), 64000), QStringLiteral("short"));
    }
};

QTEST_MAIN(TestHomebrewStore)
#include "tst_homebrew_store.moc"
