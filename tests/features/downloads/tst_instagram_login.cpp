#include "core/toasts.h"
#include "features/downloads/instagram_login.h"
#include "features/downloads/service/sign_in_files.h"
#include "support/local_http_server.h"
#include "support/patience.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTest>
#include <QWidget>

using Answer = LocalHttpServer::Answer;

namespace {

QWidget* signInWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("instagramSignIn") && w->isVisible())
            return w;
    return nullptr;
}

/// The files of `folder` this process has open, read apart from the
/// program's own check.
QStringList openInside(const QString& folder)
{
    QStringList out;
    const QString inside = QDir(folder).absolutePath() + QLatin1Char('/');
    QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (target.startsWith(inside))
            out << target;
    }
    return out;
}

Answer page(const QByteArray& body)
{
    Answer a{200, "<!doctype html><html><body>" + body + "</body></html>"};
    a.contentType = "text/html; charset=utf-8";
    return a;
}

} // namespace

/// The sign-in window on the real web engine, against a page of our own
/// served as Instagram's host: the program sees the session cookie the page
/// sets, hands it on in a cookie file, and signing out removes the profile.
class InstagramLoginTest : public QObject {
    Q_OBJECT
    LocalHttpServer server;
    QList<Toast> toasts;

private slots:
    void initTestCase()
    {
        // The engine reads its switches once, when the module first starts
        // it: Instagram's web host goes to the local server (over http, as it
        // has no certificate), and the test's X server has no GPU.
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                "--disable-gpu \"--host-resolver-rules=MAP www.instagram.com 127.0.0.1:"
                    + QByteArray::number(server.base().port()) + "\"");
        qputenv("APP_INSTAGRAM_LOGIN_URL", "http://www.instagram.com/accounts/login/");
        Toasts::setPresenter([this](const Toast& toast, double) { toasts << toast; });
        // The login page takes the user on by itself; the next page sets the session.
        server.set(QStringLiteral("/accounts/login/"),
                   page("<p>Anmelden</p><script>setTimeout(function () { location.href = '/welcome'; }, 300);</script>"));
        Answer welcome = page("<p>Willkommen</p>");
        welcome.headers << std::pair<QByteArray, QByteArray>{
            "Set-Cookie", "sessionid=4711%3Aabc%3A9; Domain=.instagram.com; Path=/; Max-Age=86400; HttpOnly"};
        server.set(QStringLiteral("/welcome"), welcome);
        server.set(QStringLiteral("/favicon.ico"), Answer{404, ""});
    }

    void signInSignOut()
    {
        InstagramLogin& login = InstagramLogin::shared();
        QVERIFY(!login.signedIn());
        QVERIFY(!login.maySignIn());
        login.open();
        QVERIFY2(login.unavailable().isEmpty(), qPrintable(login.unavailable()));
        QTRY_VERIFY_WITH_TIMEOUT(signInWindow(), patience);
        QCOMPARE(signInWindow()->windowTitle(), QStringLiteral("Bei Instagram anmelden"));
        // Signed in on the page: the window closes by itself, with a toast.
        QTRY_VERIFY_WITH_TIMEOUT(login.signedIn(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!signInWindow(), patience);
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().text, QStringLiteral("Bei Instagram angemeldet"));
        QVERIFY(!server.received.isEmpty());
        QCOMPARE(server.received.first().target.path(), QStringLiteral("/accounts/login/"));
        QVERIFY(server.received.first().header("Cookie").isEmpty());
        const QString profile = SignInFiles::profileFolder();
        QVERIFY(QFileInfo(profile).isDir());
        QCOMPARE(QFileInfo(profile).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

        // The session goes into a cookie file for yt-dlp.
        std::optional<QString> folder;
        bool answered = false;
        login.cookieFolder(this, [&](const std::optional<QString>& f) {
            folder = f;
            answered = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(answered, patience);
        QVERIFY(folder);
        QFile file(SignInFiles::cookieFile(*folder));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains(".instagram.com\tTRUE\t/\tFALSE\t"));
        SignInFiles::removeCookieFolder(*folder);

        // Signing out removes the profile with the session in it, once the
        // engine has closed every file of it: none is left to write back.
        QVERIFY(!openInside(profile).isEmpty());
        bool out = false;
        bool returned = false;
        QFileSystemWatcher watcher({QFileInfo(profile).absolutePath()});
        connect(&watcher, &QFileSystemWatcher::directoryChanged, this, [&] {
            if (out && QFileInfo::exists(profile))
                returned = true;
        });
        QStringList heldAtEnd;
        login.signOut([&] {
            out = true;
            heldAtEnd = openInside(profile);
        });
        QTRY_VERIFY_WITH_TIMEOUT(out, patience);
        QVERIFY2(heldAtEnd.isEmpty(), qPrintable(heldAtEnd.join(QLatin1Char(' '))));
        QVERIFY(!login.signedIn());
        QVERIFY(!QFileInfo::exists(profile));
        answered = false;
        login.cookieFolder(this, [&](const std::optional<QString>& f) {
            folder = f;
            answered = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(answered, patience);
        QVERIFY(!folder);
        // Nothing of the old profile came back while the program went on.
        QVERIFY(!returned);
        QVERIFY(!QFileInfo::exists(profile));
        watcher.disconnect(this);

        // Signing in again after that starts from a fresh profile.
        login.open();
        QTRY_VERIFY_WITH_TIMEOUT(login.signedIn(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!signInWindow(), patience);
        QVERIFY(QFileInfo(profile).isDir());
        out = false;
        login.signOut([&] { out = true; });
        QTRY_VERIFY_WITH_TIMEOUT(out, patience);
        QVERIFY(!QFileInfo::exists(profile));
    }
};

QTEST_MAIN(InstagramLoginTest)
#include "tst_instagram_login.moc"
