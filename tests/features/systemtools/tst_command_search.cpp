// The command bar's search: files of the home folder from a real plocate
// database (newest first, only the home folder, names that contain the
// text), the desktop's windows by application and title, and the actions'
// checks that what was found is still there.
#include "features/systemtools/command_search.h"
#include "platform/fake/window_system_fake.h"
#include "support/patience.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>
#include <utime.h>

namespace {

bool touch(const QString& path, int ageSeconds)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.close();
    const time_t when = ::time(nullptr) - ageSeconds;
    const utimbuf times{when, when};
    return ::utime(QFile::encodeName(path).constData(), &times) == 0;
}

/// Menus of a made-up application; counts how often they are read.
class CountedMenus final : public AppMenus {
public:
    explicit CountedMenus(std::shared_ptr<QAtomicInt> reads) : m_reads(std::move(reads)) {}
    QList<Item> search(qint64, const Matches& matches, const std::function<bool()>&, int limit) override
    {
        m_reads->fetchAndAddOrdered(1);
        QList<Item> out;
        const QList<Item> all{{{{0, QStringLiteral("Datei")}, {0, QStringLiteral("Neu")}}, QStringLiteral("Neu"), QStringLiteral("Datei"), true},
                              {{{0, QStringLiteral("Datei")}, {1, QStringLiteral("Exportieren")}}, QStringLiteral("Exportieren"), QStringLiteral("Datei"), true},
                              {{{1, QStringLiteral("Bild")}, {0, QStringLiteral("Exponieren")}}, QStringLiteral("Exponieren"), QStringLiteral("Bild"), false}};
        for (const Item& item : all)
            if (out.size() < limit && matches(AppMenus::names(item)))
                out.append(item);
        return out;
    }
    Pressed press(qint64, const Item&) override { return Pressed::failed; }

private:
    std::shared_ptr<QAtomicInt> m_reads;
};

QStringList names(const QList<CommandSearch::FileResult>& files)
{
    QStringList out;
    for (const auto& f : files)
        out << QFileInfo(f.path).fileName();
    return out;
}

} // namespace

class TestCommandSearch : public QObject {
    Q_OBJECT
    QTemporaryDir m_root;
    QString m_home;
    QString m_database;
    QList<QUrl> m_opened;

    CommandSearch::Open opener()
    {
        return [this](const QUrl& url) {
            m_opened << url;
            return true;
        };
    }
    /// Searches and waits for the file list.
    static void searchFor(CommandSearch& search, const QString& text)
    {
        search.search(text);
        QTRY_VERIFY_WITH_TIMEOUT(!search.working(), patience);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("plocate")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("updatedb")).isEmpty())
            QSKIP("needs plocate (scripts/install-deps.sh)");
        m_home = m_root.filePath(QStringLiteral("home/anna"));
        QVERIFY(touch(m_home + QStringLiteral("/Dokumente/Rechnung März.pdf"), 3600));
        QVERIFY(touch(m_home + QStringLiteral("/Dokumente/alt/rechnung-2019.txt"), 86400));
        QVERIFY(touch(m_home + QStringLiteral("/rechnungen/liste.txt"), 10));
        QVERIFY(touch(m_home + QStringLiteral("/Räume.txt"), 20));
        QVERIFY(touch(m_home + QStringLiteral("/gelöscht-rechnung.txt"), 5));
        QVERIFY(touch(m_root.filePath(QStringLiteral("home/bert/rechnung-bert.pdf")), 1));
        m_database = m_root.filePath(QStringLiteral("plocate.db"));
        QCOMPARE(QProcess::execute(QStringLiteral("updatedb"), {QStringLiteral("--require-visibility"), QStringLiteral("0"),
                                                              QStringLiteral("--database-root"), m_root.path(),
                                                              QStringLiteral("--output"), m_database}),
                 0);
        // Gone since the list was made.
        QVERIFY(QFile::remove(m_home + QStringLiteral("/gelöscht-rechnung.txt")));
    }

    void filesOfTheHomeFolderNewestFirst()
    {
        CommandSearch search(nullptr, m_home, m_database, opener());
        searchFor(search, QStringLiteral("  RECHNUNG "));
        // Folders count too; another user's file, a file gone since the
        // list was made and a match only in a folder above are left out.
        QCOMPARE(names(search.files()), (QStringList{QStringLiteral("rechnungen"), QStringLiteral("Rechnung März.pdf"),
                                                     QStringLiteral("rechnung-2019.txt")}));
        QVERIFY(search.message().isEmpty());
        // The list tells letters apart by their accents, not by case.
        searchFor(search, QStringLiteral("RÄUME"));
        QCOMPARE(names(search.files()), QStringList{QStringLiteral("Räume.txt")});
        // Glob characters are text, never a pattern.
        searchFor(search, QStringLiteral("*.txt"));
        QVERIFY(search.files().isEmpty());

        // Too short or too long: nothing runs, nothing stays.
        searchFor(search, QStringLiteral("rechnung"));
        QVERIFY(!search.files().isEmpty());
        search.search(QStringLiteral(" r "));
        QVERIFY(!search.working());
        QVERIFY(search.files().isEmpty());
        search.search(QString(201, u'a'));
        QVERIFY(!search.working());
    }

    void openingChecksTheFileIsThere()
    {
        CommandSearch search(nullptr, m_home, m_database, opener());
        searchFor(search, QStringLiteral("rechnung"));
        QVERIFY(!search.files().isEmpty());
        int closed = 0;
        const CommandSearch::FileResult gone{m_home + QStringLiteral("/weg.pdf")};
        search.openFile(gone, [&] { ++closed; });
        QCOMPARE(search.message(), QStringLiteral("Diese Datei ist nicht mehr vorhanden."));
        QCOMPARE(closed, 0);
        // Closing keeps the notice; the next opening starts without it.
        search.stop();
        QCOMPARE(search.message(), QStringLiteral("Diese Datei ist nicht mehr vorhanden."));
        search.setSource(std::nullopt);
        QVERIFY(search.message().isEmpty());
        searchFor(search, QStringLiteral("rechnung"));
        m_opened.clear();
        search.openFile(search.files().at(1), [&] { ++closed; });
        QCOMPARE(closed, 1);
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(m_home + QStringLiteral("/Dokumente/Rechnung März.pdf"))});
    }

    void withoutAListTheMessageSaysHowToMakeOne()
    {
        CommandSearch search(nullptr, m_home, m_root.filePath(QStringLiteral("keine.db")), opener());
        searchFor(search, QStringLiteral("rechnung"));
        QVERIFY(search.files().isEmpty());
        QVERIFY2(search.message().contains(QStringLiteral("updatedb")), qPrintable(search.message()));
        // The note stands for the opening, as it was, and the tool is not
        // asked again; a new opening asks again.
        const QString note = search.message();
        searchFor(search, QStringLiteral("rechnungen"));
        QCOMPARE(search.message(), note);
        QVERIFY(!search.working());
        search.setSource(std::nullopt);
        searchFor(search, QStringLiteral("rechnung"));
        QVERIFY2(search.message().contains(QStringLiteral("updatedb")), qPrintable(search.message()));
    }

    void windowsByApplicationAndTitle()
    {
        FakeWindowSystem desktop;
        const qint64 own = ::getpid();
        // Processes that exist, so their start times can be read.
        const quint32 mail = desktop.add(QStringLiteral("Thunderbird"), QStringLiteral("Posteingang"), {0, 0, 800, 600}, 1);
        desktop.add(QStringLiteral("XTerm"), QStringLiteral("anna@laptop: ~"), {0, 0, 600, 400}, 1);
        desktop.add(QStringLiteral("Quellix"), QStringLiteral("Einstellungen Thunderbird"), {0, 0, 600, 400}, own);
        CommandSearch search(&desktop, m_home, m_database, opener());
        searchFor(search, QStringLiteral("thunder"));
        QCOMPARE(search.windows().size(), 1);
        QCOMPARE(search.windows().first().title, QStringLiteral("Posteingang"));
        searchFor(search, QStringLiteral("xterm anna"));
        QCOMPARE(search.windows().size(), 1);

        searchFor(search, QStringLiteral("posteingang"));
        const CommandSearch::WindowResult found = search.windows().first();
        int closed = 0;
        // Renamed since the search: not the window that was found.
        desktop.find(mail)->title = QStringLiteral("Entwürfe");
        search.focusWindow(found, [&] { ++closed; });
        QCOMPARE(search.message(), QStringLiteral("Dieses Fenster hat sich geändert. Bitte erneut suchen."));
        QCOMPARE(closed, 0);
        desktop.find(mail)->title = QStringLiteral("Posteingang");
        desktop.find(mail)->minimized = true;
        search.focusWindow(found, [&] { ++closed; });
        QCOMPARE(closed, 1);
        QCOMPARE(desktop.activations, QList<quint32>{mail});
        QVERIFY(!desktop.find(mail)->minimized);
    }

    void menusAreReadOncePerOpening()
    {
        auto reads = std::make_shared<QAtomicInt>(0);
        CommandSearch search(nullptr, m_home, m_database, opener(), [reads] { return std::make_unique<CountedMenus>(reads); });
        const CommandAppIdentity app{::getpid(), CommandSearch::startTimeOf(::getpid()), QStringLiteral("Zeichner")};
        const auto titles = [&search] {
            QStringList out;
            for (const CommandSearch::MenuResult& m : search.menus())
                out << m.item.breadcrumb + u'/' + m.item.title;
            return out;
        };
        search.setSource(app);
        search.search(QStringLiteral("ex"));
        search.search(QStringLiteral("exp")); // typed on while the menus are read
        QTRY_VERIFY_WITH_TIMEOUT(!search.walkingMenus(), patience);
        QCOMPARE(titles(), (QStringList{QStringLiteral("Datei/Exportieren"), QStringLiteral("Bild/Exponieren")}));
        search.search(QStringLiteral("datei ex"));
        QVERIFY(!search.walkingMenus());
        QCOMPARE(titles(), QStringList{QStringLiteral("Datei/Exportieren")});
        QCOMPARE(reads->loadAcquire(), 1);
        // The next opening reads them anew.
        search.stop();
        search.setSource(app);
        search.search(QStringLiteral("neu"));
        QTRY_VERIFY_WITH_TIMEOUT(!search.walkingMenus(), patience);
        QCOMPARE(titles(), QStringList{QStringLiteral("Datei/Neu")});
        QCOMPARE(reads->loadAcquire(), 2);
    }
};

QTEST_MAIN(TestCommandSearch)
#include "tst_command_search.moc"
