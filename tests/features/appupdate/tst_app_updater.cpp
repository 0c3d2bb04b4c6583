// The self-updater against a release feed on 127.0.0.1: the check and its
// gates, the local releases folder, and installing signed and damaged
// releases into an install folder of the test's own.

#include "core/defaults.h"
#include "core/prefs.h"
#include "core/run.h"
#include "features/appupdate/about_settings.h"
#include "features/appupdate/app_updater.h"
#include "features/appupdate/update_fixture.h"
#include "support/local_http_server.h"
#include "support/patience.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(AppUpdater::Status)

using Kind = AppUpdater::Status::Kind;
using namespace UpdateFixture;

namespace {

using Answer = LocalHttpServer::Answer;

Answer redirectTo(const QByteArray& location)
{
    Answer answer{302, {}};
    answer.headers << std::pair<QByteArray, QByteArray>{"Location", location};
    return answer;
}

/// Sends GitHub's addresses to the test server, as the network would.
Http::Call sendLocally(const QUrl& local, Http::Request request, QObject* context, Http::Done done)
{
    const QString host = request.url.host();
    if (host.endsWith(QLatin1String("github.com")) || host.endsWith(QLatin1String("githubusercontent.com"))) {
        request.url.setScheme(QStringLiteral("http"));
        request.url.setHost(local.host());
        request.url.setPort(local.port());
    }
    return Http::send(std::move(request), context, std::move(done));
}

QByteArray feed(const QString& tag, const QString& zipName)
{
    return QStringLiteral("{\"tag_name\":\"%1\",\"html_url\":\"https://github.com/Tarnwick/Quellix/releases/%1\","
                          "\"assets\":[{\"name\":\"%2\",\"browser_download_url\":\"https://objects.githubusercontent.com/%2\"},"
                          "{\"name\":\"%2.minisig\",\"browser_download_url\":\"https://objects.githubusercontent.com/%2.minisig\"}]}")
        .arg(tag, zipName)
        .toUtf8();
}

} // namespace

class TestAppUpdater final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_key;
    QString m_otherKeyFolder;
    LocalHttpServer m_server;
    std::unique_ptr<Defaults> m_store;
    std::unique_ptr<Prefs> m_prefs;
    QDateTime m_now = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    QStringList m_relaunched;
    bool m_answer = true;
    int m_asked = 0;

    QString root() const { return m_dir.filePath(QStringLiteral("apps/Quellix")); }
    QString apps() const { return m_dir.filePath(QStringLiteral("apps")); }

    std::unique_ptr<AppUpdater> make(const QString& version = QStringLiteral("1.0"))
    {
        AppUpdater::Environment env;
        env.prefs = m_prefs.get();
        env.send = [this](Http::Request request, QObject* context, Http::Done done) {
            return sendLocally(m_server.base(), std::move(request), context, std::move(done));
        };
        env.install = AppInstall::around(root() + QStringLiteral("/bin/quellix"), QStringLiteral("0.1"));
        env.install.version = version;
        env.now = [this] { return m_now; };
        env.confirm = [this](const QString&, const QString&) {
            ++m_asked;
            return m_answer;
        };
        env.relaunch = [this](const QString& executable) { m_relaunched << executable; };
        env.stallMs = 1000;
        return std::make_unique<AppUpdater>(std::move(env));
    }

    /// A release folder "Quellix" built by `shape`, zipped and signed.
    QByteArray release(const std::function<void(const QString& quellix)>& shape, QByteArray* signature,
                       const QString& keyFolder = {})
    {
        const QString content = m_dir.filePath(QStringLiteral("content"));
        QDir(content).removeRecursively();
        shape(content + QStringLiteral("/Quellix"));
        const QString zip = m_dir.filePath(QStringLiteral("Quellix-2.0.zip"));
        if (!pack(content, zip, keyFolder.isEmpty() ? m_dir.path() : keyFolder))
            return {};
        *signature = read(zip + QStringLiteral(".minisig"));
        return read(zip);
    }

    void serve(const QByteArray& zip, const QByteArray& signature)
    {
        m_server.set(QStringLiteral("/latest"), Answer{200, feed(QStringLiteral("v2.0"), QStringLiteral("Quellix-2.0.zip"))});
        m_server.set(QStringLiteral("/Quellix-2.0.zip"), Answer{200, zip});
        m_server.set(QStringLiteral("/Quellix-2.0.zip.minisig"), Answer{200, signature});
    }

    /// Checks, confirms and waits for the end of the installation.
    AppUpdater::Status checkAndInstall(AppUpdater& updater)
    {
        updater.check(false);
        [&] { QTRY_COMPARE_WITH_TIMEOUT(updater.status().kind, Kind::available, patience); }();
        updater.install();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(updater.status().kind == Kind::failed || !m_relaunched.isEmpty(), 20'000); }();
        return updater.status();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!toolsPresent())
            QSKIP("needs minisign and zip");
        QVERIFY(m_dir.isValid());
        // Overriding the data folder stops every check; this test gives HOME
        // and the temporary folder instead.
        qunsetenv("APP_DATA");
        qunsetenv("APP_RELEASES");
        qputenv("TMPDIR", m_dir.filePath(QStringLiteral("tmp")).toUtf8());
        QDir().mkpath(m_dir.filePath(QStringLiteral("tmp")));
        m_key = makeKey(m_dir.path());
        QVERIFY(!m_key.isEmpty());
        m_otherKeyFolder = m_dir.filePath(QStringLiteral("other"));
        QDir().mkpath(m_otherKeyFolder);
        QVERIFY(!makeKey(m_otherKeyFolder).isEmpty());
    }

    void init()
    {
        static int round = 0;
        m_store = std::make_unique<Defaults>(QStringLiteral("updater-test-%1").arg(++round));
        m_prefs = Prefs::makeForTesting(*m_store);
        m_prefs->setAppUpdateFeed(m_server.url(QStringLiteral("/latest")).toString());
        m_prefs->setAppUpdateKey(m_key);
        m_relaunched.clear();
        m_answer = true;
        m_asked = 0;
        QDir(apps()).removeRecursively();
        installFolder(root(), QStringLiteral("1.0"), QStringLiteral("1.0"));
    }

    void gates()
    {
        serve("x", "x");
        auto updater = make();
        qputenv("APP_SNAPSHOT", "");
        updater->check(false);
        qunsetenv("APP_SNAPSHOT");
        qputenv("APP_DATA", m_dir.filePath(QStringLiteral("data")).toUtf8());
        updater->check(false);
        qunsetenv("APP_DATA");
        QCOMPARE(updater->status().kind, Kind::idle);
        QVERIFY(!m_prefs->appUpdateLastCheck());

        m_prefs->setAppUpdateLastCheck(m_now.addSecs(-19 * 3600));
        updater->check(true);
        QCOMPARE(updater->status().kind, Kind::idle);
        m_prefs->setAppUpdateLastCheck(m_now.addSecs(-21 * 3600));
        updater->check(true);
        QCOMPARE(updater->status().kind, Kind::checking);
        updater->check(false); // one at a time
        QTRY_COMPARE_WITH_TIMEOUT(updater->status(), (AppUpdater::Status{Kind::available, QStringLiteral("2.0")}), patience);
        QCOMPARE(*m_prefs->appUpdateLastCheck(), m_now);
    }

    void checkResults_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("running");
        QTest::addColumn<bool>("localRelease");
        QTest::addColumn<AppUpdater::Status>("status");
        const AppUpdater::Status upToDate{Kind::upToDate, {}};
        QTest::newRow("newer") << 200 << "v1.5" << "1.4" << false << AppUpdater::Status{Kind::available, "1.5"};
        QTest::newRow("same") << 200 << "1.4.0" << "1.4" << false << upToDate;
        QTest::newRow("running unparsable") << 200 << "v1.5" << "1.0 beta" << false << upToDate;
        QTest::newRow("403") << 403 << "" << "1.4" << false << AppUpdater::Status{Kind::failed, "GitHub antwortet mit 403."};
        QTest::newRow("404 and local") << 404 << "" << "1.4" << true << AppUpdater::Status{Kind::available, "1.6"};
        QTest::newRow("403 and local") << 403 << "" << "1.4" << true << AppUpdater::Status{Kind::available, "1.6"};
        QTest::newRow("not json") << 200 << "" << "1.4" << false << upToDate;
    }
    void checkResults()
    {
        QFETCH(int, code);
        QFETCH(QString, tag);
        QFETCH(QString, running);
        QFETCH(bool, localRelease);
        QFETCH(AppUpdater::Status, status);
        m_server.set(QStringLiteral("/latest"),
                     Answer{code, tag.isEmpty() ? QByteArray("nope") : feed(tag, QStringLiteral("Quellix-1.5.zip"))});
        const QString releases = m_dir.filePath(QStringLiteral("releases"));
        QDir(releases).removeRecursively();
        if (localRelease) {
            // The folder's version is looked for under its display text.
            write(releases + QStringLiteral("/Quellix_v1.06/Dateien/Linux/Quellix-1.6.zip"), "zip");
            write(releases + QStringLiteral("/Quellix_v1.9/Dateien/Linux/Quellix-1.09.zip"), "zip");
            qputenv("APP_RELEASES", releases.toUtf8());
        }
        auto updater = make(running);
        updater->check(false);
        QTRY_VERIFY_WITH_TIMEOUT(updater->status().kind != Kind::checking, patience);
        qunsetenv("APP_RELEASES");
        QCOMPARE(updater->status(), status);
        if (localRelease) {
            QVERIFY(updater->zipURL().isLocalFile());
            QVERIFY(updater->notesURL().isEmpty());
        } else if (status.kind == Kind::available) {
            QCOMPARE(updater->zipURL().host(), QStringLiteral("objects.githubusercontent.com"));
            QCOMPARE(*updater->foundVersion(), QStringLiteral("1.5"));
        }
    }

    void installSigned()
    {
        QByteArray signature;
        const QByteArray zip = release([](const QString& q) { installFolder(q, "2.0", "2.0"); }, &signature);
        serve(zip, signature);
        auto updater = make();

        // "Später" leaves the offer as it was.
        m_answer = false;
        updater->check(false);
        QTRY_COMPARE_WITH_TIMEOUT(updater->status().kind, Kind::available, patience);
        updater->install();
        QCOMPARE(m_asked, 1);
        QCOMPARE(updater->status().kind, Kind::available);

        m_answer = true;
        updater->install();
        QTRY_VERIFY_WITH_TIMEOUT(!m_relaunched.isEmpty(), 20'000);
        QCOMPARE(m_relaunched, QStringList{root() + QStringLiteral("/bin/quellix")});
        QCOMPARE(AppInstall::readIdentity(root())->version, QStringLiteral("2.0"));
        QVERIFY(QFileInfo(root() + QStringLiteral("/bin/quellix")).isExecutable());
        // The old copy stays beside the new one until that one runs.
        const QStringList old = backups(apps());
        QCOMPARE(old.size(), 1);
        QCOMPARE(AppInstall::readIdentity(apps() + QLatin1Char('/') + old.first())->version, QStringLiteral("1.0"));
        QVERIFY(workFolders().isEmpty());

        auto after = make(QStringLiteral("2.0"));
        after->finishUpdate();
        QVERIFY(backups(apps()).isEmpty());
    }

    void installRefused_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("403") << "403" << "Der Download wurde mit dem Status 403 abgelehnt.";
        QTest::newRow("truncated") << "truncated" << "Der Download ist abgebrochen.";
        QTest::newRow("stalled") << "stalled" << "Der Download ist abgebrochen.";
        QTest::newRow("redirect away") << "redirect" << "Die Download-Adresse ist nicht GitHub.";
        QTest::newRow("unsigned") << "unsigned" << "Die Signatur der neuen App stimmt nicht.";
        QTest::newRow("other key") << "other key" << "Die Signatur der neuen App stimmt nicht.";
        QTest::newRow("tampered") << "tampered" << "Die Signatur der neuen App stimmt nicht.";
        QTest::newRow("no identity") << "no identity" << "Das Archiv ist nicht Quellix.";
        QTest::newRow("no folder") << "no folder" << "Im Archiv fehlt der Ordner Quellix.";
        QTest::newRow("too deep") << "too deep" << "Im Archiv fehlt der Ordner Quellix.";
        QTest::newRow("link") << "link" << "Das Archiv liess sich nicht entpacken.";
        QTest::newRow("no start") << "no start" << "Die neue Version startet nicht. Die bisherige bleibt.";
    }
    void installRefused()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QByteArray signature;
        const auto shape = [&fault](const QString& q) {
            if (fault == QLatin1String("no folder")) {
                installFolder(QFileInfo(q).absolutePath() + QStringLiteral("/Other"), "2.0", "2.0");
            } else if (fault == QLatin1String("too deep")) {
                installFolder(QFileInfo(q).absolutePath() + QStringLiteral("/a/b/c/Quellix"), "2.0", "2.0");
            } else {
                installFolder(q, "2.0", fault == QLatin1String("no start") ? QString() : QStringLiteral("2.0"));
                if (fault == QLatin1String("no identity"))
                    QFile::remove(q + QStringLiteral("/ch.tarnwick.quellix.desktop"));
                if (fault == QLatin1String("link"))
                    QFile::link(QStringLiteral("/etc/passwd"), q + QStringLiteral("/lib"));
            }
        };
        QByteArray zip = release(shape, &signature, fault == QLatin1String("other key") ? m_otherKeyFolder : QString());
        QVERIFY(!zip.isEmpty());
        if (fault == QLatin1String("unsigned"))
            signature = "untrusted comment: none\n";
        if (fault == QLatin1String("tampered"))
            zip[zip.size() / 2] = char(zip[zip.size() / 2] ^ 1);
        serve(zip, signature);
        Answer archive{200, zip};
        const QByteArray announced = QByteArray::number(zip.size() * 2);
        if (fault == QLatin1String("403"))
            archive.status = 403;
        if (fault == QLatin1String("truncated")) {
            // Announces twice the bytes it sends, then closes.
            archive.pieces = {zip};
            archive.headers << std::pair<QByteArray, QByteArray>{"Content-Length", announced};
        }
        if (fault == QLatin1String("stalled")) {
            // Sends the headers, then nothing for longer than the stall limit.
            archive.pieces = {zip.left(zip.size() / 2), zip.mid(zip.size() / 2)};
            archive.pieceGapMs = 5000;
            archive.headers << std::pair<QByteArray, QByteArray>{"Content-Length", QByteArray::number(zip.size())};
        }
        if (fault == QLatin1String("redirect"))
            archive = redirectTo("http://127.0.0.1:1/Quellix-2.0.zip");
        m_server.set(QStringLiteral("/Quellix-2.0.zip"), archive);
        auto updater = make();
        const AppUpdater::Status status = checkAndInstall(*updater);
        QCOMPARE(status, (AppUpdater::Status{Kind::failed, message}));
        QCOMPARE(AppInstall::readIdentity(root())->version, QStringLiteral("1.0"));
        QVERIFY(backups(apps()).isEmpty());
        QVERIFY(workFolders().isEmpty());
        QVERIFY(m_relaunched.isEmpty());
    }

    void aboutPane()
    {
        QCOMPARE(AboutSettings::versionLine(QStringLiteral("1.4"), QString()), QStringLiteral("Version 1.4"));
        // Where updates come from, in a user's words: no variable, no tool;
        // a folder of releases of one's own only where one is set.
        const QString plain = AboutSettings::updateSourcesText(QString());
        QVERIFY2(!plain.contains(QLatin1String("APP_")) && !plain.contains(QLatin1String("minisign"))
                     && !plain.contains(QLatin1String("Ordner")),
                 qPrintable(plain));
        QVERIFY(plain.contains(QLatin1String("Unterschrift des Projekts")));
        QVERIFY(AboutSettings::updateSourcesText(QStringLiteral("/srv/quellix"))
                    .contains(QStringLiteral("im Ordner «/srv/quellix» nach")));
        m_server.set(QStringLiteral("/latest"), Answer{403, "no"});
        auto updater = make();
        AboutSettings pane(*m_prefs, *updater);
        pane.show();
        const auto* licence = pane.findChild<QLabel*>(QStringLiteral("licence"));
        QVERIFY(licence && licence->isVisible());
        QVERIFY(licence->text().contains(QStringLiteral("GPL-3.0-or-later")));
        QVERIFY(pane.statusLabel()->isHidden());
        QVERIFY(pane.checkButton()->isEnabled());
        QVERIFY(pane.installButton()->isHidden());
        pane.checkButton()->click();
        QCOMPARE(pane.statusLabel()->text(), QStringLiteral("Suche…"));
        QVERIFY(!pane.checkButton()->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(pane.statusLabel()->text(), QStringLiteral("GitHub antwortet mit 403."), patience);
        QVERIFY(pane.checkButton()->isEnabled());
        QVERIFY(pane.installButton()->isHidden());

        serve("x", "x");
        m_answer = false;
        pane.checkButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(pane.statusLabel()->text(), QStringLiteral("Quellix 2.0 ist bereit."), patience);
        QVERIFY(pane.installButton()->isVisible());
        // A picture for people, written only when asked for.
        if (const QString folder = qEnvironmentVariable("QUELLIX_SCREENSHOTS"); !folder.isEmpty()) {
            pane.resize(640, pane.sizeHint().height());
            pane.grab().save(QDir(folder).filePath(QStringLiteral("about.png")));
        }
        pane.installButton()->click();
        QCOMPARE(m_asked, 1);

        pane.findChild<QCheckBox*>()->click();
        QVERIFY(m_prefs->appAutoUpdate());
    }

    void notUpdatableHere()
    {
        serve("x", "x");
        AppUpdater::Environment env;
        env.prefs = m_prefs.get();
        env.send = [this](Http::Request request, QObject* context, Http::Done done) {
            return sendLocally(m_server.base(), std::move(request), context, std::move(done));
        };
        env.install = AppInstall::around(QStringLiteral("/usr/bin/quellix"), QStringLiteral("1.0"),
                                         [](const QString&) { return QStringLiteral("quellix"); });
        env.confirm = [this](const QString&, const QString&) { return ++m_asked > 0; };
        AppUpdater updater(std::move(env));
        updater.check(false);
        QTRY_COMPARE_WITH_TIMEOUT(updater.status().kind, Kind::available, patience);
        updater.install();
        QCOMPARE(m_asked, 0);
        QCOMPARE(updater.status(), (AppUpdater::Status{Kind::failed, updater.appInstall().notUpdatable}));
        QVERIFY(updater.appInstall().notUpdatable.contains(QStringLiteral("Paketverwaltung")));
    }

    void copiesBelowUsrSayWhoUpdatesThem_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("said");
        QTest::newRow("packaged") << QStringLiteral("/usr/bin/quellix") << QStringLiteral("quellix")
                                  << QStringLiteral("gehört zur Paketverwaltung (Paket quellix)");
        QTest::newRow("copied into /usr by hand") << QStringLiteral("/usr/bin/quellix") << QString()
                                                  << QStringLiteral("gehört aber zu keinem Paket");
        // A package never installs below /usr/local, whatever dpkg says of it.
        QTest::newRow("/usr/local") << QStringLiteral("/usr/local/bin/quellix") << QStringLiteral("quellix")
                                    << QStringLiteral("liegt unter /usr/local, gehört zu keinem Paket");
        QTest::newRow("own folder below /usr/local")
            << QStringLiteral("/usr/local/Quellix/bin/quellix") << QString() << QStringLiteral("liegt unter /usr/local");
    }
    void copiesBelowUsrSayWhoUpdatesThem()
    {
        QFETCH(QString, executable);
        QFETCH(QString, owner);
        QFETCH(QString, said);
        QStringList asked;
        const AppInstall install = AppInstall::around(executable, QStringLiteral("1.0"), [&](const QString& file) {
            asked << file;
            return owner;
        });
        QVERIFY2(install.notUpdatable.contains(said), qPrintable(install.notUpdatable));
        QVERIFY(install.root.isEmpty());
        QCOMPARE(asked, executable.startsWith(QLatin1String("/usr/local/")) ? QStringList() : QStringList{executable});
    }

    void dpkgNamesTheOwnerOfItsOwnFiles()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dpkg-query")).isEmpty())
            QSKIP("needs dpkg");
        QCOMPARE(AppInstall::dpkgOwner(QStringLiteral("/usr/bin/dpkg-query")), QStringLiteral("dpkg"));
        QCOMPARE(AppInstall::dpkgOwner(QStringLiteral("/usr/bin/no-such-program-here")), QString());
    }

    void dpkgOwnerOfADivertedFileInGerman()
    {
        // dpkg names a diversion before the owner, in the user's language;
        // such a line is never taken for a package.
        if (QStandardPaths::findExecutable(QStringLiteral("dpkg-divert")).isEmpty())
            QSKIP("needs dpkg");
        QProcess list;
        list.setProcessEnvironment(Run::environment(Run::Locale::c));
        list.start(QStringLiteral("dpkg-divert"), {QStringLiteral("--list")});
        QVERIFY(list.waitForFinished(10'000));
        static const QRegularExpression diversion(QStringLiteral("^diversion of (\\S+) to \\S+ by \\S+$"),
                                                  QRegularExpression::MultilineOption);
        const QRegularExpressionMatch diverted = diversion.match(QString::fromUtf8(list.readAllStandardOutput()));
        if (!diverted.hasMatch())
            QSKIP("no file of a package is diverted here");
        qunsetenv("LC_ALL");
        qputenv("LANG", "de_CH.UTF-8");
        qputenv("LANGUAGE", "de_CH:de");
        const QString owner = AppInstall::dpkgOwner(diverted.captured(1));
        static const QRegularExpression package(QStringLiteral("^[a-z0-9][a-z0-9+.-]+(:[a-z0-9]+)?$"));
        QVERIFY2(owner.isEmpty() || package.match(owner).hasMatch(), qPrintable(owner));
    }
};

QTEST_MAIN(TestAppUpdater)
#include "tst_app_updater.moc"
