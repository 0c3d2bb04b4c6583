#include "cookie_db_fixture.h"
#include "core/prefs.h"
#include "core/safe_file.h"
#include "core/single_instance.h"
#include "core/toasts.h"
#include "features/downloads/downloads.h"
#include "features/downloads/instagram_login.h"
#include "features/downloads/service/sign_in_files.h"
#include "support/local_http_server.h"
#include "support/patience.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>

using Answer = LocalHttpServer::Answer;
using Kind = DownloadItem::State::Kind;

Q_DECLARE_METATYPE(Answer)

namespace {

QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

Answer media(const QByteArray& type, const QByteArray& body = QByteArray(3000, 'm'))
{
    Answer a{200, body};
    a.contentType = type;
    return a;
}

/// Takes connections and answers nothing: a transfer to it runs until the
/// client lets go, and `dropped` counts the connections it let go.
class SilentServer final : public QObject {
public:
    SilentServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { received += socket->readAll(); });
                connect(socket, &QTcpSocket::disconnected, this, [this] { ++dropped; });
            }
        });
    }
    QUrl url(const QString& path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path)); }
    QByteArray received;
    int dropped = 0;

private:
    QTcpServer m_server;
};

/// The processes this test started that still run or wait to be reaped.
QStringList childProcesses()
{
    QStringList pids;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(QStringLiteral("/proc/self/task/%1/children").arg(task));
        if (file.open(QIODevice::ReadOnly))
            pids << QString::fromLatin1(file.readAll()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    return pids;
}

} // namespace

class DownloadsTest : public QObject {
    Q_OBJECT
    Downloads* store = nullptr;
    LocalHttpServer server;
    std::unique_ptr<QTemporaryDir> folder;
    QList<Toast> toasts;

    QStringList entries() const
    {
        return QDir(folder->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    bool settled(DownloadItem* item) const { return item && !item->active(); }
    QStringList toastTexts() const
    {
        QStringList out;
        for (const Toast& t : toasts)
            out << t.text;
        return out;
    }

private slots:
    void initTestCase()
    {
        qputenv("PATH", QByteArray(QUELLIX_TEST_DATA "/downloads/bin:") + qgetenv("PATH"));
        Toasts::setPresenter([this](const Toast& toast, double) { toasts << toast; });
        store = &Downloads::shared();
        QVERIFY(store->ytDlp());
        QVERIFY(store->ytDlp()->startsWith(QUELLIX_TEST_DATA));
    }

    void init()
    {
        folder = std::make_unique<QTemporaryDir>();
        Prefs::shared().setDownloadFolder(folder->path());
        toasts.clear();
        store->cancelAll();
        store->clearFinished();
    }

    void saveFolderFallsBack()
    {
        QCOMPARE(Downloads::folder(), folder->path());
        Prefs::shared().setDownloadFolder(folder->filePath("weg"));
        QVERIFY(Downloads::folder() != folder->filePath("weg"));
        QVERIFY(!QFileInfo::exists(folder->filePath("weg")));
    }

    void directTransfers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("file"); // empty = failed
        QTest::addColumn<QString>("message");
        QTest::newRow("mp4") << "/media/clip.mp4" << media("video/mp4") << "clip.mp4" << "";
        QTest::newRow("generic type, media link") << "/media/roh.mp4" << media("application/octet-stream")
                                                  << "roh.mp4" << "";
        Answer named = media("video/mp4");
        named.headers << std::pair<QByteArray, QByteArray>{"Content-Disposition", "attachment; filename=\"Urlaub.mp4\""};
        QTest::newRow("server's name") << "/get" << named << "Urlaub.mp4" << "";
        Answer hidden = media("video/mp4");
        hidden.headers << std::pair<QByteArray, QByteArray>{"Content-Disposition", "attachment; filename=\"../../.bashrc\""};
        QTest::newRow("no way out of the folder") << "/x.mp4" << hidden << "-..-.mp4" << "";
        Answer chunked = media("audio/mpeg");
        chunked.pieces = {QByteArray(1000, 'a'), QByteArray(1000, 'b'), QByteArray(1000, 'c')};
        QTest::newRow("no length") << "/lied.mp3" << chunked << "lied.mp3" << "";
        QTest::newRow("404") << "/weg.mp4" << Answer{404, "nope"} << "" << "Nicht gefunden (404)";
        QTest::newRow("500") << "/kaputt.mp4" << Answer{500, "nope"} << "" << "Server antwortet mit Fehler 500";
        QTest::newRow("page behind a media link") << "/bild.jpg" << media("text/html", "<html></html>") << ""
                                                  << "Unter diesem Link liegt keine Datei";
    }
    void directTransfers()
    {
        QFETCH(QString, path);
        QFETCH(Answer, answer);
        QFETCH(QString, file);
        QFETCH(QString, message);
        server.set(QUrl(path).path(), answer);
        DownloadItem* item = store->start(server.url(path), DownloadFormat::video);
        QVERIFY(item);
        QCOMPARE(store->items().first(), item);
        QTRY_VERIFY_WITH_TIMEOUT(settled(item), 10000);
        if (file.isEmpty()) {
            QCOMPARE(item->state(), DownloadItem::State::failed(message));
            QCOMPARE(toasts.last().text, message);
            QVERIFY(toasts.last().warm);
            QCOMPARE(entries(), QStringList());
            return;
        }
        QCOMPARE(item->state().kind, Kind::done);
        QCOMPARE(QFileInfo(item->state().text).dir().path(), folder->path());
        QCOMPARE(QFileInfo(item->state().text).fileName(), file);
        QCOMPARE(read(item->state().text), answer.pieces.isEmpty() ? answer.body : answer.pieces.join());
        QCOMPARE(item->title(), QFileInfo(item->state().text).fileName());
        // A download is the user's document: the umask's mode, as a screenshot.
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(item->state().text).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), SafeFile::documentMode());
        QCOMPARE(toasts.last().text, "Geladen: " + item->title());
        QCOMPARE(entries().size(), 1);
    }

    void aFolderThatCannotBeSyncedKeepsTheDownload()
    {
        // A save folder the user may write into but not list (0300) takes
        // the finished file's name but cannot be synced: the file is the
        // only copy, so it stays, and the user reads where it is and that it
        // may not be safely stored.
        QUELLIX_RUN_UNPRIVILEGED();
        const QString locked = folder->filePath(QStringLiteral("nur-schreiben"));
        QVERIFY(QDir().mkpath(locked));
        QVERIFY(::chmod(QFile::encodeName(locked).constData(), 0300) == 0);
        Prefs::shared().setDownloadFolder(locked);
        server.set(QStringLiteral("/clip.mp4"), media("video/mp4"));
        DownloadItem* item = store->start(server.url(QStringLiteral("/clip.mp4")), DownloadFormat::video);
        QVERIFY(item);
        QTRY_VERIFY_WITH_TIMEOUT(settled(item), 10000);
        QVERIFY(::chmod(QFile::encodeName(locked).constData(), 0700) == 0);
        const QString file = locked + QStringLiteral("/clip.mp4");
        QCOMPARE(item->state(), DownloadItem::State::done(file));
        QCOMPARE(read(file), QByteArray(3000, 'm'));
        QCOMPARE(QDir(locked).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("clip.mp4")});
        const bool named = std::any_of(toasts.cbegin(), toasts.cend(), [&](const Toast& t) {
            return t.warm
                && t.text == QStringLiteral("«clip.mp4» liegt in «%1», ist aber vielleicht nicht sicher gespeichert: der Ordner lässt sich nicht "
                                  "auf den Datenträger bringen, keine Berechtigung").arg(locked);
        });
        QVERIFY2(named, qPrintable(toasts.isEmpty() ? QString() : toasts.constFirst().text));
    }

    /// A refused connection and one broken off are not a missing internet.
    void failedConnectionsSayWhatHappened_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << true << "Der Server nimmt keine Verbindung an";
        QTest::newRow("broken off") << false << "Die Verbindung ist abgebrochen";
    }
    void failedConnectionsSayWhatHappened()
    {
        QFETCH(bool, refused);
        QFETCH(QString, message);
        QUrl url = server.url(QStringLiteral("/kurz.mp4"));
        if (refused) {
            // A port that was just free: nothing listens there.
            QTcpServer gone;
            QVERIFY(gone.listen(QHostAddress::LocalHost));
            url.setPort(gone.serverPort());
            gone.close();
        } else {
            Answer cut = media("video/mp4");
            cut.pieces = {QByteArray(8, 'x')};
            cut.headers << std::pair<QByteArray, QByteArray>{"Content-Length", "3000"};
            server.set(url.path(), cut);
        }
        DownloadItem* item = store->start(url, DownloadFormat::video);
        QVERIFY(item);
        QTRY_VERIFY_WITH_TIMEOUT(settled(item), 10000);
        QCOMPARE(item->state(), DownloadItem::State::failed(message));
        // Named by the link's file, not by the server all of them came from.
        QCOMPARE(item->title(), QStringLiteral("kurz.mp4"));
        QCOMPARE(entries(), QStringList());
    }

    void titleBeforeTheDownloaderNamesOne_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("title");
        QTest::newRow("file") << "http://127.0.0.1:8080/media/kurz.mp4" << "kurz.mp4";
        QTest::newRow("encoded") << "https://example.org/a/Mein%20Film%20%C3%BCber.mp4?x=1" << "Mein Film über.mp4";
        QTest::newRow("folder") << "https://example.org/videos/" << "example.org";
        QTest::newRow("no path") << "https://example.org" << "example.org";
        QTest::newRow("no host") << "file:///tmp/" << "file:///tmp/";
    }
    void titleBeforeTheDownloaderNamesOne()
    {
        QFETCH(QString, link);
        QFETCH(QString, title);
        QCOMPARE(DownloadItem::titleOf(QUrl(link)), title);
    }

    void takenNamesGetANumber()
    {
        server.set("/media/clip.mp4", media("video/mp4"));
        QStringList names;
        for (int i = 0; i < 3; ++i) {
            DownloadItem* item = store->start(server.url("/media/clip.mp4"), DownloadFormat::video);
            QTRY_VERIFY_WITH_TIMEOUT(settled(item), 10000);
            names << QFileInfo(item->state().text).fileName();
        }
        QCOMPARE(names, (QStringList{"clip.mp4", "clip 2.mp4", "clip 3.mp4"}));
    }

    void cancelLeavesNothing()
    {
        SilentServer silent;
        DownloadItem* item = store->start(silent.url("/langsam.mp4"), DownloadFormat::video);
        QTRY_VERIFY_WITH_TIMEOUT(silent.received.contains("GET /langsam.mp4"), 10000);
        store->cancel(item);
        QCOMPARE(item->state(), DownloadItem::State::cancelled());
        // Judged once the transfer has let go of its connection.
        QTRY_VERIFY2_WITH_TIMEOUT(silent.dropped == 1, "the cancelled transfer kept its connection", 30000);
        QCOMPARE(entries(), QStringList());
        QVERIFY(toasts.isEmpty());
    }

    void refusedServiceAddsNothing()
    {
        const auto before = store->items();
        QVERIFY(!store->start(QUrl("https://open.spotify.com/track/abc"), DownloadFormat::audio));
        QCOMPARE(store->items(), before);
        QCOMPARE(toastTexts(), QStringList{"Kopiergeschützter Dienst (DRM): Quellix lädt hier nichts"});
    }

    void listRules()
    {
        server.set("/haengt.mp4", Answer{200, {}, Answer::Kind::stall});
        server.set("/weg.mp4", Answer{404, "nope"});
        DownloadItem* failed = store->start(server.url("/weg.mp4"), DownloadFormat::video);
        QTRY_VERIFY_WITH_TIMEOUT(settled(failed), 10000);
        // A retry replaces the failed entry.
        QPointer<DownloadItem> old(failed);
        DownloadItem* again = store->start(server.url("/weg.mp4"), DownloadFormat::video);
        QVERIFY(!store->items().contains(old.data()));
        QTRY_VERIFY_WITH_TIMEOUT(settled(again), 10000);
        QPointer<DownloadItem> oldest = store->start(server.url("/haengt.mp4?0"), DownloadFormat::video);
        for (int i = 1; i <= 20; ++i)
            store->start(server.url("/haengt.mp4?" + QString::number(i)), DownloadFormat::video);
        QCOMPARE(store->items().size(), Downloads::maxItems);
        QVERIFY(!store->items().contains(again));
        // The oldest running load fell off the list but still runs …
        QVERIFY(oldest && !store->items().contains(oldest.data()) && oldest->active());
        store->clearFinished();
        QCOMPARE(store->items().size(), Downloads::maxItems);
        // … and switching the module off stops it too.
        store->cancelAll();
        QVERIFY(!oldest || oldest->state().kind == Kind::cancelled);
        for (DownloadItem* item : store->items())
            QCOMPARE(item->state().kind, Kind::cancelled);
        store->clearFinished();
        QVERIFY(store->items().isEmpty());
    }

    void cancelKeepsFinishedStates()
    {
        server.set("/media/clip.mp4", media("video/mp4"));
        DownloadItem* item = store->start(server.url("/media/clip.mp4"), DownloadFormat::video);
        QTRY_VERIFY_WITH_TIMEOUT(settled(item), 10000);
        bool called = false;
        item->cancelAction = [&called] { called = true; };
        store->cancel(item);
        QVERIFY(called);
        QVERIFY(!item->cancelAction);
        QCOMPARE(item->state().kind, Kind::done);
    }

    void ytDlpLoadsIntoTheFolder()
    {
        QTemporaryDir logDir;
        qputenv("FAKE_YTDLP_LOG", logDir.filePath("args").toUtf8());
        QList<std::optional<double>> fractions;
        DownloadItem* item = store->start(QUrl("https://vimeo.com/video"), DownloadFormat::video);
        QCOMPARE(item->state().kind, Kind::preparing);
        connect(item, &DownloadItem::stateChanged, this, [&] {
            if (item->state().kind == Kind::loading)
                fractions << item->state().fraction;
        });
        QTRY_VERIFY_WITH_TIMEOUT(settled(item), 10000);
        qunsetenv("FAKE_YTDLP_LOG");
        QCOMPARE(item->state(), DownloadItem::State::done(folder->filePath("Ein Film.mp4")));
        QCOMPARE(read(folder->filePath("Ein Film.mp4")), QByteArray("Inhalt von https://vimeo.com/video"));
        QVERIFY(fractions.contains(std::optional<double>(0.5)));
        QCOMPARE(item->bytes(), 4096);
        QCOMPARE(entries(), QStringList{"Ein Film.mp4"}); // the run's own folder is gone
        const QStringList args = QString::fromUtf8(read(logDir.filePath("args"))).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(args.first(), QStringLiteral("--ignore-config"));
        QCOMPARE(args.mid(args.size() - 2), (QStringList{"--", "https://vimeo.com/video"}));
    }

    void ytDlpRoads_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("state"); // "done:<name>" or the failure
        QTest::newRow("title with a line break") << "https://vimeo.com/forged" << "done:Neu.mp4";
        QTest::newRow("a file of another run") << "https://vimeo.com/outside" << "yt-dlp hat nichts geliefert";
        QTest::newRow("unknown link") << "https://vimeo.com/unbekannt" << "Diesen Link kennt yt-dlp nicht";
    }
    void ytDlpRoads()
    {
        QFETCH(QString, link);
        QFETCH(QString, state);
        const QString outside = folder->filePath("alt.mp4");
        QFile f(outside);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("alt") == 3);
        f.close();
        qputenv("FAKE_YTDLP_OUTSIDE", outside.toUtf8());
        DownloadItem* item = store->start(QUrl(link), DownloadFormat::video);
        QTRY_VERIFY_WITH_TIMEOUT(settled(item), 10000);
        if (state.startsWith("done:")) {
            QCOMPARE(item->state(), DownloadItem::State::done(folder->filePath(state.mid(5))));
        } else {
            QCOMPARE(item->state(), DownloadItem::State::failed(state));
            QCOMPARE(toasts.last().text, state);
        }
        QCOMPARE(read(outside), QByteArray("alt"));
        QVERIFY(!entries().join(' ').contains(".quellix"));
    }

    void instagramRunsWithTheSignIn_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("state"); // "done:<name>" or the failure
        QTest::newRow("signed in") << true << "https://www.instagram.com/reel/video" << "done:Ein Film.mp4";
        QTest::newRow("sign-in refused") << true << "https://www.instagram.com/p/jsonfail"
                                         << "Instagram hat die Anmeldung nicht angenommen: Einstellungen › Herunterladen "
                                            "› Neu anmelden";
        QTest::newRow("a story without sign-in")
            << false << "https://www.instagram.com/stories/jemand/unbekannt"
            << "Diesen Link kennt yt-dlp nicht. Anmelden: Einstellungen › Herunterladen › Bei Instagram anmelden";
    }
    void instagramRunsWithTheSignIn()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, link);
        QFETCH(QString, state);
        const QString profile = SignInFiles::profileFolder();
        SignInFiles::removeProfile(profile);
        // A session valid for another hour, in the web engine's count (µs since 1601).
        if (signedIn)
            QVERIFY(CookieDbFixture::write(
                profile, QStringLiteral("(1, '.instagram.com', 'sessionid', 's3cret', x'', '/', %1, 1)")
                             .arg((QDateTime::currentSecsSinceEpoch() + 3600 + 11644473600LL) * 1000000)));
        QTemporaryDir dir;
        qputenv("FAKE_YTDLP_LOG", dir.filePath("args").toUtf8());
        qputenv("FAKE_YTDLP_COOKIES", dir.filePath("cookies").toUtf8());
        DownloadItem* item = store->start(QUrl(link), DownloadFormat::video);
        QCOMPARE(item->state().kind, Kind::preparing);
        QTRY_VERIFY_WITH_TIMEOUT(settled(item), 10000);
        qunsetenv("FAKE_YTDLP_LOG");
        qunsetenv("FAKE_YTDLP_COOKIES");
        if (state.startsWith("done:"))
            QCOMPARE(item->state(), DownloadItem::State::done(folder->filePath(state.mid(5))));
        else
            QCOMPARE(item->state(), DownloadItem::State::failed(state));
        QCOMPARE(InstagramLogin::shared().signedIn(), signedIn);
        const QStringList args = QString::fromUtf8(read(dir.filePath("args"))).split('\n', Qt::SkipEmptyParts);
        const qsizetype at = args.indexOf("--cookies");
        QCOMPARE(at >= 0, signedIn);
        if (signedIn) {
            // yt-dlp had the session, and its copy is gone with the run.
            QVERIFY(args.value(at + 1).startsWith(SingleInstance::runtimeDirectory() + "/Quellix-login-"));
            QVERIFY(read(dir.filePath("cookies")).contains("\tsessionid\ts3cret\n"));
            QVERIFY(!QFileInfo::exists(args.value(at + 1)));
        }
        QCOMPARE(QDir(SingleInstance::runtimeDirectory()).entryList({"Quellix-login-*"}, QDir::Dirs), QStringList());
        SignInFiles::removeProfile(profile);
        InstagramLogin::shared().refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!InstagramLogin::shared().signedIn(), patience);
    }

    void cancelWhileReadingTheSignIn()
    {
        const QString profile = SignInFiles::profileFolder();
        QVERIFY(CookieDbFixture::write(profile, QStringLiteral("(1, '.instagram.com', 'sessionid', 's3cret', x'', '/', 0, 1)")));
        QTemporaryDir dir;
        qputenv("FAKE_YTDLP_LOG", dir.filePath("args").toUtf8());
        DownloadItem* item = store->start(QUrl("https://www.instagram.com/reel/video"), DownloadFormat::video);
        QCOMPARE(item->state().kind, Kind::preparing);
        store->cancel(item);
        QCOMPARE(item->state().kind, Kind::cancelled);
        // The sign-in is read and its copy made after the cancel: it goes,
        // and yt-dlp never starts. The reading marks the user signed in in
        // the same turn that hands the copy on, so once that shows, the copy
        // has been dealt with and a yt-dlp started for it would be running
        // or would have written its arguments.
        QVERIFY(!InstagramLogin::shared().signedIn());
        QTRY_VERIFY2_WITH_TIMEOUT(InstagramLogin::shared().signedIn(), "the sign-in was never read", 30000);
        qunsetenv("FAKE_YTDLP_LOG");
        QCOMPARE(childProcesses(), QStringList());
        QVERIFY(!QFileInfo::exists(dir.filePath("args")));
        QCOMPARE(QDir(SingleInstance::runtimeDirectory()).entryList({"Quellix-login-*"}, QDir::Dirs), QStringList());
        QVERIFY(toasts.isEmpty());
        SignInFiles::removeProfile(profile);
    }

    void sameTitleKeepsTheFirstFile()
    {
        DownloadItem* first = store->start(QUrl("https://vimeo.com/same"), DownloadFormat::audio);
        QTRY_VERIFY_WITH_TIMEOUT(settled(first), 10000);
        QFile mark(first->state().text);
        QVERIFY(mark.open(QIODevice::Append) && mark.write(" (erste)") > 0);
        mark.close();
        DownloadItem* second = store->start(QUrl("https://vimeo.com/same"), DownloadFormat::audio);
        QTRY_VERIFY_WITH_TIMEOUT(settled(second), 10000);
        QCOMPARE(second->state(), DownloadItem::State::done(folder->filePath("Gleich 2.mp4")));
        QVERIFY(read(folder->filePath("Gleich.mp4")).endsWith("(erste)"));
        QCOMPARE(toasts.last().text, QStringLiteral("Geladen: Gleich 2.mp4"));
    }

    void cancelEndsYtDlpAndItsChildren()
    {
        QTemporaryDir dir;
        qputenv("FAKE_YTDLP_PIDS", dir.filePath("pid").toUtf8());
        DownloadItem* item = store->start(QUrl("https://vimeo.com/child"), DownloadFormat::video);
        QTRY_COMPARE_WITH_TIMEOUT(item->state().kind, Kind::loading, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!read(dir.filePath("pid")).trimmed().isEmpty(), patience);
        const pid_t child = read(dir.filePath("pid")).trimmed().toInt();
        store->cancel(item);
        QCOMPARE(item->state().kind, Kind::cancelled);
        QTRY_VERIFY_WITH_TIMEOUT(::kill(child, 0) != 0, patience);
        QTRY_COMPARE_WITH_TIMEOUT(entries(), QStringList(), patience);
        QVERIFY(toasts.isEmpty());
        qunsetenv("FAKE_YTDLP_PIDS");
    }

    void picturePostLoadsItsWebPicture()
    {
        server.set("/pic.png", media("image/png", "PNG"));
        qputenv("FAKE_YTDLP_THUMB", server.url("/pic.png").toString().toUtf8());
        DownloadItem* item = store->start(QUrl("https://www.instagram.com/p/pictures"), DownloadFormat::video);
        QTRY_VERIFY_WITH_TIMEOUT(settled(item), 10000);
        QCOMPARE(item->state(), DownloadItem::State::done(folder->filePath("pic.png")));
        QVERIFY(toastTexts().contains("Kein Video im Beitrag, Bild geladen"));
        // The file link among the pictures is not fetched.
        QCOMPARE(entries(), QStringList{"pic.png"});
        QCOMPARE(store->items().size(), 1);
    }

    void pagePictureAsLastResort()
    {
        server.set("/pic.png", media("image/png", "PNG"));
        server.set("/post", media("text/html", "<head><meta property=\"og:image\" content=\"/pic.png\"></head>"));
        DownloadItem* item = store->start(server.url("/post"), DownloadFormat::image);
        QTRY_VERIFY_WITH_TIMEOUT(settled(item), 10000);
        QCOMPARE(item->state(), DownloadItem::State::done(folder->filePath("pic.png")));
        QVERIFY(!toastTexts().contains("Kein Video im Beitrag, Bild geladen"));
        // The page was fetched without cookies.
        for (const auto& r : server.received)
            QVERIFY(r.header("Cookie").isEmpty());
    }

    void webmBecomesMp4BesideATakenName()
    {
        if (!store->ffmpeg() || QStandardPaths::findExecutable("ffprobe").isEmpty())
            QSKIP("needs ffmpeg and ffprobe");
        QFile taken(folder->filePath("Clip.mp4"));
        QVERIFY(taken.open(QIODevice::WriteOnly) && taken.write("schon da") > 0);
        taken.close();
        DownloadItem* item = store->start(QUrl("https://vimeo.com/webm"), DownloadFormat::video);
        QTRY_VERIFY_WITH_TIMEOUT(settled(item), 30000);
        QCOMPARE(item->state(), DownloadItem::State::done(folder->filePath("Clip (2).mp4")));
        QVERIFY(toastTexts().contains("Wird in MP4 (H.264) umgewandelt …"));
        QCOMPARE(read(folder->filePath("Clip.mp4")), QByteArray("schon da"));
        QCOMPARE(entries(), (QStringList{"Clip (2).mp4", "Clip.mp4"}));
        QProcess probe;
        probe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=codec_name", "-of",
                                "csv=p=0", folder->filePath("Clip (2).mp4")});
        QVERIFY(probe.waitForFinished(10000));
        QCOMPARE(probe.readAllStandardOutput().trimmed(), QByteArray("h264"));
    }

    void loadDirectlyWithFileLinks()
    {
        const QString source = folder->filePath("Quelle Bild.png");
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("\x89PNG\r\n\x1a\n") > 0);
        f.close();
        const QString target = folder->filePath("ziel");
        QList<std::optional<QString>> results;
        const auto load = [&](const QString& path) -> std::optional<QString> {
            const qsizetype before = results.size();
            store->loadDirectly(QUrl::fromLocalFile(path), target, this,
                                [&results](const std::optional<QString>& file) { results << file; });
            if (!QTest::qWaitFor([&] { return results.size() > before; }, 10000))
                return QStringLiteral("(no answer)");
            return results.last();
        };
        QCOMPARE(load(source), std::optional<QString>(QDir(target).filePath("Quelle Bild.png")));
        QCOMPARE(load(source), std::optional<QString>(QDir(target).filePath("Quelle Bild 2.png")));
        QFile page(folder->filePath("seite.html"));
        QVERIFY(page.open(QIODevice::WriteOnly) && page.write("<html><body>Hallo</body></html>") > 0);
        page.close();
        QCOMPARE(load(page.fileName()), std::nullopt);
        QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
        QVERIFY(toasts.isEmpty());
    }
};

QTEST_MAIN(DownloadsTest)
#include "tst_downloads.moc"
