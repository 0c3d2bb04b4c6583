// The cache cleaner on a written cache and state folder: what a scan offers,
// and what a confirmed clean-up moves to the Trash, with items changed since
// the scan refused and link targets outside left alone.

#include "features/maintenance/cleaner_store.h"
#include "maintenance_tree.h"
#include "support/patience.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace MaintenanceTree;

class TestCleanerStore final : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QString m_cache;
    QString m_state;
    QString m_outside;
    QStringList m_asked;
    bool m_answer = true;

    QString cache(const char* name) const { return m_cache + QLatin1Char('/') + QLatin1String(name); }
    QString state(const char* name) const { return m_state + QLatin1Char('/') + QLatin1String(name); }

    std::unique_ptr<CleanerStore> store()
    {
        return std::make_unique<CleanerStore>([this](const QString& title, const QString& text, const QString& yes) {
            m_asked << title << text << yes;
            return m_answer;
        });
    }

    static void scanned(CleanerStore& s)
    {
        s.scan();
        QVERIFY(s.busy());
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), patience);
    }

    static QStringList names(const CleanerStore& s)
    {
        QStringList out;
        for (const MaintenanceFile& f : s.items())
            out << f.name();
        return out;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_home.isValid());
        const QString h = m_home.path();
        qputenv("HOME", QFile::encodeName(h));
        qputenv("XDG_DATA_HOME", QFile::encodeName(h + QStringLiteral("/.local/share")));
        m_cache = h + QStringLiteral("/cache");
        m_state = h + QStringLiteral("/.local/state");
        m_outside = h + QStringLiteral("/elsewhere");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache));
        qunsetenv("XDG_STATE_HOME");
        for (const QString& d : QStringList{m_cache, m_state, m_outside, h + QStringLiteral("/.local/share")})
            QVERIFY(QDir(d).removeRecursively() && QDir().mkpath(d));
        m_asked.clear();
        m_answer = true;

        QVERIFY(write(cache("big/data"), 200000));
        QVERIFY(write(cache("same-a"), 10000));
        QVERIFY(write(cache("touched/deep/x"), 50000));
        QVERIFY(write(cache("fresh/x"), 9000));
        QVERIFY(write(state("same-b"), 10000));
        QVERIFY(QDir().mkpath(cache("empty")));
        // Quellix's own, which the running program uses: never offered.
        QVERIFY(write(cache("quellix-clipboard/a1b2c3/picture"), 40000));
        QVERIFY(write(cache("quellix/runtime/lock"), 100));
        QVERIFY(write(m_outside + QStringLiteral("/keep/precious"), 300000));
        // Links out of an item and a link standing for an item.
        QVERIFY(link(m_outside + QStringLiteral("/keep"), cache("big/out")));
        QVERIFY(link(m_outside + QStringLiteral("/keep"), cache("linked")));
        QVERIFY(age(m_cache, 30) && age(m_state, 30) && age(m_outside, 30));
        QVERIFY(ageOne(cache("touched/deep/x"), 3));
        QVERIFY(write(cache("fresh/x"), 9000));
    }

    void scanOffersOldCompleteItems_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<QStringList>("offered");
        // Largest first; equal sizes in the order found, cache before state.
        QTest::newRow("a week") << 7 << QStringList{"big", "same-a", "same-b", "empty"};
        QTest::newRow("two days") << 2 << QStringList{"big", "touched", "same-a", "same-b", "empty"};
    }
    void scanOffersOldCompleteItems()
    {
        QFETCH(int, days);
        QFETCH(QStringList, offered);
        auto s = store();
        s->setOlderThanDays(days);
        scanned(*s);
        QCOMPARE(names(*s), offered);
        QVERIFY(s->selected().isEmpty());
        QCOMPARE(*s->message(), QString::number(offered.size())
                                    + QStringLiteral(" vollständig lesbare, alte Cache-/Log-Ordner gefunden. Nichts vorausgewählt."));
        // The outside target counts nowhere.
        QVERIFY(s->items().first().bytes < 300000);
    }

    void thresholdStaysInRange()
    {
        auto s = store();
        s->setOlderThanDays(0);
        QCOMPARE(s->olderThanDays(), 1);
        s->setOlderThanDays(400);
        QCOMPARE(s->olderThanDays(), 365);
    }

    void nothingSelectedOrCancelledChangesNothing()
    {
        auto s = store();
        scanned(*s);
        const QString message = *s->message();
        s->trashSelected();
        QVERIFY(m_asked.isEmpty());
        s->setSelected(cache("big"), true);
        m_answer = false;
        s->trashSelected();
        QCOMPARE(m_asked.value(0), QStringLiteral("1 Cache-/Log-Ordner in den Papierkorb?"));
        QCOMPARE(m_asked.value(1), QStringLiteral("Beende betroffene Apps zuerst. Dateien werden nicht endgültig gelöscht.\n\n")
                                       + cache("big"));
        QCOMPARE(m_asked.value(2), QStringLiteral("In den Papierkorb"));
        QVERIFY(QFileInfo::exists(cache("big/data")));
        QCOMPARE(*s->message(), message);
        QCOMPARE(s->items().size(), 4);
    }

    void trashMovesChosenAndRefusesChanged()
    {
        auto s = store();
        scanned(*s);
        for (const char* name : {"big", "same-a"})
            s->setSelected(cache(name), true);
        s->setSelected(state("same-b"), true);
        // Replaced since the scan: another object under the same name.
        QVERIFY(QFile::rename(cache("same-a"), m_outside + QStringLiteral("/same-a")));
        QVERIFY(write(cache("same-a"), 10000));

        s->trashSelected();
        QVERIFY(!s->busy());
        QCOMPARE(*s->message(), QStringLiteral("2 Ordner im Papierkorb. Nicht verschoben: same-a wurde verändert"));
        QCOMPARE(names(*s), (QStringList{"same-a", "empty"}));
        QCOMPARE(s->selected(), QSet<QString>{cache("same-a")});
        QVERIFY(!QFileInfo::exists(cache("big")));
        QVERIFY(!QFileInfo::exists(state("same-b")));
        QVERIFY(QFileInfo::exists(cache("same-a")));
        // The link target outside is whole; the link went to the Trash with its folder.
        QFile precious(m_outside + QStringLiteral("/keep/precious"));
        QCOMPARE(precious.size(), 300000);
        const QString trash = m_home.path() + QStringLiteral("/.local/share/Trash/files/");
        QCOMPARE(s->trashResults(), (QStringList{trash + QStringLiteral("big"), trash + QStringLiteral("same-b")}));
        QVERIFY(QFileInfo(trash + QStringLiteral("big/out")).isSymLink());
        QVERIFY(QFileInfo::exists(trash + QStringLiteral("big/data")));
    }
};

QTEST_MAIN(TestCleanerStore)
#include "tst_cleaner_store.moc"
