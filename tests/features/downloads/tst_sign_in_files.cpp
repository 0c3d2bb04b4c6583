#include "cookie_db_fixture.h"
#include "core/single_instance.h"
#include "features/downloads/service/sign_in_files.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using DownloadPlan::Cookie;

Q_DECLARE_METATYPE(QList<Cookie>)

namespace {

/// The cookies python's own reader finds in a cookie file, one
/// "domain|domain_specified|path|secure|expires|name|value" line each.
QStringList readBack(const QString& file)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"), QStringLiteral("import sys, http.cookiejar\n"
                                                       "jar = http.cookiejar.MozillaCookieJar(sys.argv[1])\n"
                                                       "jar.load(ignore_discard=True, ignore_expires=True)\n"
                                                       "for c in jar:\n"
                                                       "    print('|'.join(str(x) for x in (c.domain, c.domain_specified,"
                                                       " c.path, c.secure, c.expires, c.name, c.value)))\n"),
                  file});
    if (!python.waitForFinished(20000) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return {QStringLiteral("python failed")};
    }
    QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

int mode(const QString& path)
{
    return int(QFileInfo(path).permissions() & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                                | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));
}

QStringList leftovers()
{
    return QDir(SingleInstance::runtimeDirectory()).entryList({QStringLiteral("Quellix-login-*")}, QDir::Dirs | QDir::Hidden);
}

} // namespace

class SignInFilesTest : public QObject {
    Q_OBJECT

private slots:
    void cookieFileReadsBack_data()
    {
        QTest::addColumn<QList<Cookie>>("cookies");
        QTest::addColumn<QStringList>("read");
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(1893456000750, Qt::UTC); // a fraction of a second
        QTest::newRow("site-wide session, fraction dropped")
            << QList<Cookie>{{".instagram.com", "/", true, at, "sessionid", "123%3Aab%3A9"}}
            << QStringList{".instagram.com|True|/|True|1893456000|sessionid|123%3Aab%3A9"};
        QTest::newRow("host only, no path, no expiry")
            << QList<Cookie>{{"www.instagram.com", "", false, std::nullopt, "csrftoken", "x y"}}
            << QStringList{"www.instagram.com|False|/|False|0|csrftoken|x y"}; // 0: until the browser closes
        QTest::newRow("a tab or line break in a field leaves that cookie out")
            << QList<Cookie>{{".instagram.com", "/", true, at, "ds_user_id", "4\t2"},
                             {".instagram.com", "/", true, at, "mid", "a\nqx"},
                             {".instagram.com", "/", true, at, "rur", "ok"},
                             {"", "/", true, at, "nodomain", "v"}}
            << QStringList{".instagram.com|True|/|True|1893456000|rur|ok"};
        QTest::newRow("none") << QList<Cookie>{} << QStringList{};
    }
    void cookieFileReadsBack()
    {
        QFETCH(QList<Cookie>, cookies);
        QFETCH(QStringList, read);
        const auto folder = SignInFiles::writeCookieFolder(cookies);
        QVERIFY(folder);
        const QString file = SignInFiles::cookieFile(*folder);
        QCOMPARE(readBack(file), read);
        // Private: the folder in the program's runtime folder, only for us.
        QCOMPARE(QFileInfo(*folder).absolutePath(), QDir(SingleInstance::runtimeDirectory()).absolutePath());
        QVERIFY(QFileInfo(*folder).absolutePath().startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")));
        QCOMPARE(mode(*folder), int(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QCOMPARE(mode(file), int(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        SignInFiles::removeCookieFolder(*folder);
        QVERIFY(!QFileInfo::exists(*folder));
    }

    void onlyCookieFoldersAreRemoved()
    {
        const auto first = SignInFiles::writeCookieFolder({});
        const auto second = SignInFiles::writeCookieFolder({});
        QVERIFY(first && second && *first != *second);
        // A folder of that name elsewhere, or another folder here, stays.
        QTemporaryDir elsewhere;
        const QString stranger = elsewhere.filePath(QFileInfo(*first).fileName());
        QVERIFY(QDir().mkdir(stranger));
        SignInFiles::removeCookieFolder(stranger);
        QVERIFY(QFileInfo::exists(stranger));
        const QString other = QDir(SingleInstance::runtimeDirectory()).filePath(QStringLiteral("keep"));
        QVERIFY(QDir().mkpath(other));
        // The sweep at start removes what a killed run left.
        SignInFiles::sweep();
        QVERIFY(leftovers().isEmpty());
        QVERIFY(QFileInfo::exists(other));
    }

    void storedCookiesOfInstagramOnly()
    {
        const QString profile = SignInFiles::profileFolder();
        QVERIFY(QFileInfo(profile).absolutePath() == QDir(qEnvironmentVariable("APP_DATA")).absolutePath());
        // 13441920971000000 µs after 1601 = 1797447371 s after 1970.
        QVERIFY(CookieDbFixture::write(profile, "(1, '.instagram.com', 'sessionid', 's3cret', x'', '/', 13441920971000000, 1), "
                                                "(2, 'www.instagram.com', 'csrftoken', 't', x'', '/', 0, 0), "
                                                "(3, '.example.com', 'sessionid', 'other', x'', '/', 0, 1)"));
        const QList<Cookie> expected{
            {".instagram.com", "/", true, QDateTime::fromSecsSinceEpoch(1797447371, Qt::UTC), "sessionid", "s3cret"},
            {"www.instagram.com", "/", false, std::nullopt, "csrftoken", "t"}};
        QCOMPARE(SignInFiles::storedCookies(profile), expected);
        QVERIFY(SignInFiles::removeProfile(profile));
        QVERIFY(SignInFiles::storedCookies(profile).isEmpty());
    }

    // What sign-out waits for: a file of the folder open or mapped, found
    // also when the folder is named through a link.
    void heldOpenWhileAFileIsOpenOrMapped()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("profile"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/Local Storage")));
        const QString link = dir.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(folder, link));
        QVERIFY(!SignInFiles::heldOpen(folder));
        QFile file(folder + QStringLiteral("/Local Storage/LOG"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(QByteArray(4096, 'x')) == 4096 && file.flush());
        QVERIFY(SignInFiles::heldOpen(folder));
        QVERIFY(SignInFiles::heldOpen(link));
        // A folder whose name merely begins like it holds nothing of it.
        QVERIFY(!SignInFiles::heldOpen(folder.chopped(1)));
        file.close();
        QVERIFY(!SignInFiles::heldOpen(folder));
        // A mapping without its descriptor, as SQLite may leave one.
        const int fd = ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        void* mapped = ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
        ::close(fd);
        QVERIFY(mapped != MAP_FAILED);
        QVERIFY(SignInFiles::heldOpen(folder));
        ::munmap(mapped, 4096);
        QVERIFY(!SignInFiles::heldOpen(folder));
    }
};

QTEST_GUILESS_MAIN(SignInFilesTest)
#include "tst_sign_in_files.moc"
