// The command bar's files from the desktop's live index: a real Tracker 3
// endpoint on the test's own session bus, under the file miner's name, holds
// what the miner would have found. Names match without regard to capitals
// or accents, only the home folder counts, what has gone is left out, the
// newest come first, and the typed text is never part of the query.
#include "features/systemtools/command_search.h"
#include "support/patience.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

const QString miner = QStringLiteral("org.freedesktop.Tracker3.Miner.Files");

QStringList names(const QList<CommandSearch::FileResult>& files)
{
    QStringList out;
    for (const auto& f : files)
        out << QFileInfo(f.path).fileName();
    return out;
}

/// A SPARQL string literal for the test's own fixed names.
QString literal(const QString& text)
{
    QString out = text;
    out.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + out + u'"';
}

} // namespace

class TestCommandFilesIndex : public QObject {
    Q_OBJECT
    QTemporaryDir m_root;
    QString m_home;
    QProcess m_endpoint;

    /// Makes the file (unless `onDisk` is false) and tells the index of it.
    bool indexed(const QString& path, const QString& modified, bool onDisk = true)
    {
        if (onDisk) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly)
                || !f.setFileTime(QDateTime::fromString(modified, Qt::ISODate), QFileDevice::FileModificationTime))
                return false;
        }
        const QString url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
        const QString update = QStringLiteral("INSERT DATA { GRAPH tracker:FileSystem { <%1> a nfo:FileDataObject ; nie:url %2 ; "
                                              "nfo:fileName %3 ; nfo:fileLastModified \"%4\"^^xsd:dateTime . } }")
                                   .arg(url, literal(url), literal(QFileInfo(path).fileName()), modified);
        return QProcess::execute(QStringLiteral("tracker3"), {QStringLiteral("sparql"), QStringLiteral("-b"), miner,
                                                              QStringLiteral("-u"), QStringLiteral("-q"), update})
            == 0;
    }
    static void searchFor(CommandSearch& search, const QString& text)
    {
        search.search(text);
        QTRY_VERIFY_WITH_TIMEOUT(!search.working(), patience);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("tracker3")).isEmpty())
            QSKIP("needs tracker3 (scripts/install-deps.sh)");
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        if (!bus)
            QSKIP("needs a session bus");
        QVERIFY(!bus->isServiceRegistered(miner).value());
        m_endpoint.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_endpoint.start(QStringLiteral("tracker3"), {QStringLiteral("endpoint"), QStringLiteral("--dbus-service"), miner,
                                                      QStringLiteral("--ontology"), QStringLiteral("nepomuk"),
                                                      QStringLiteral("--session"), QStringLiteral("-d"),
                                                      m_root.filePath(QStringLiteral("index"))});
        QVERIFY(m_endpoint.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(bus->isServiceRegistered(miner).value(), patience);

        m_home = m_root.filePath(QStringLiteral("home/anna"));
        QVERIFY(indexed(m_home + QStringLiteral("/Dokumente/Übersicht 2026.pdf"), QStringLiteral("2026-12-10T09:00:00Z")));
        QVERIFY(indexed(m_home + QStringLiteral("/uebersicht-alt.txt"), QStringLiteral("2019-01-01T09:00:00Z")));
        QVERIFY(indexed(m_home + QStringLiteral("/alte ÜBERSICHT.odt"), QStringLiteral("2024-05-01T09:00:00Z")));
        QVERIFY(indexed(m_home + QStringLiteral("/gelöschte übersicht.txt"), QStringLiteral("2026-12-11T09:00:00Z"), false));
        QVERIFY(indexed(m_root.filePath(QStringLiteral("home/bert/übersicht-bert.pdf")), QStringLiteral("2026-12-12T09:00:00Z")));
        QVERIFY(indexed(m_home + QStringLiteral("/a\"b) } .txt"), QStringLiteral("2026-01-01T09:00:00Z")));
    }

    void cleanupTestCase()
    {
        m_endpoint.terminate();
        m_endpoint.waitForFinished(3000);
    }

    void namesMatchWithoutCapitalsOrAccents()
    {
        CommandSearch search(nullptr, m_home, QString(), [](const QUrl&) { return true; }, {});
        searchFor(search, QStringLiteral("ubersicht"));
        QVERIFY2(search.message().isEmpty(), qPrintable(search.message()));
        // Newest first; another user's file and a file that has gone are not listed.
        QCOMPARE(names(search.files()), (QStringList{QStringLiteral("Übersicht 2026.pdf"), QStringLiteral("alte ÜBERSICHT.odt")}));
        searchFor(search, QStringLiteral("ÜBERSICHT 20"));
        QCOMPARE(names(search.files()), QStringList{QStringLiteral("Übersicht 2026.pdf")});
    }

    void theTypedTextStaysText()
    {
        CommandSearch search(nullptr, m_home, QString(), [](const QUrl&) { return true; }, {});
        searchFor(search, QStringLiteral("\") } #"));
        QVERIFY2(search.message().isEmpty(), qPrintable(search.message()));
        QVERIFY(search.files().isEmpty());
        searchFor(search, QStringLiteral("a\"b) }"));
        QCOMPARE(names(search.files()), QStringList{QStringLiteral("a\"b) } .txt")});
    }
};

QTEST_GUILESS_MAIN(TestCommandFilesIndex)
#include "tst_command_files_index.moc"
