// The Instagram sign-in in the real program on its own X server, driven from
// outside: "Bei Instagram anmelden…" clicked in the settings, the web
// engine's window on a page of our own served as Instagram's host, closing
// by itself once the page set the session; "Abmelden" then removes the
// profile from the data folder.

#include "app/set_up_user.h"
#include "cookie_db_fixture.h"
#include "core/defaults.h"
#include "features/downloads/download_settings.h"
#include "features/downloads/instagram_login.h"
#include "features/downloads/service/sign_in_files.h"
#include "support/local_http_server.h"
#include "support/off_screen.h"
#include "tray_session.h"
#include "x11_tools.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace X11Tools;
using Answer = LocalHttpServer::Answer;

namespace {

Answer page(const QByteArray& body)
{
    Answer a{200, "<!doctype html><html><body>" + body + "</body></html>"};
    a.contentType = "text/html; charset=utf-8";
    return a;
}

/// Wheel steps that take any settings page to its end.
constexpr int wheelToEnd = 40;

} // namespace

class TstSignInX11 final : public QObject {
    Q_OBJECT
    QTemporaryDir m_data;
    TraySession m_session;
    LocalHttpServer m_server;

    QString profile() const { return m_data.filePath(QStringLiteral("appdata/instagram-profile")); }

    /// Where a button of the pane lies in the settings window at its first
    /// size, scrolled to the end, from the window's own layout.
    static QPoint spot(const QString& button)
    {
        const OffScreen::SettingsWindow layout(SettingsPage::downloads, {Module::downloads});
        layout.settle(5);
        auto* pane = layout.pane<DownloadSettings>();
        auto* target = pane ? pane->findChild<QPushButton*>(button) : nullptr;
        if (!target || !target->isVisible())
            return {};
        layout.scrollToEnd();
        return layout.centreOf(target);
    }

    QString settingsWindow() const { return windowsNamed(X11Tools::settingsTitle(QStringLiteral("Herunterladen"))).value(0); }

    void scrollToEnd(const QString& window)
    {
        pointTo(screenRect(window).center() + QPoint(100, 0));
        for (int i = 0; i < wheelToEnd; ++i)
            xdotool({QStringLiteral("click"), QStringLiteral("5")});
        // The page has scrolled once its picture rests.
        settled([&] { return grabScreen(screenRect(window)); });
    }

private Q_SLOTS:
    void initTestCase()
    {
        X11_TOOLS_REQUIRE("xdotool", "xwininfo", "trayer");
        m_server.set(QStringLiteral("/accounts/login/"),
                     page("<p>Anmelden</p><script>setTimeout(function () { location.href = '/'; }, 500);</script>"));
        Answer home = page("<p>Startseite</p>");
        home.headers << std::pair<QByteArray, QByteArray>{
            "Set-Cookie", "sessionid=99%3Axyz%3A1; Domain=.instagram.com; Path=/; Max-Age=86400; HttpOnly"};
        m_server.set(QStringLiteral("/"), home);
        m_server.set(QStringLiteral("/favicon.ico"), Answer{404, ""});

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APP_DATA"), m_data.filePath(QStringLiteral("appdata")));
        env.insert(QStringLiteral("APP_SETTINGS_PAGE"), QStringLiteral("downloads"));
        env.insert(QStringLiteral("APP_INSTAGRAM_LOGIN_URL"), QStringLiteral("http://www.instagram.com/accounts/login/"));
        // Instagram's web host is the local server; the X server has no GPU.
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                   QStringLiteral("--disable-gpu \"--host-resolver-rules=MAP www.instagram.com 127.0.0.1:%1\"")
                       .arg(m_server.base().port()));
        // Set by the sanitizer build: a library the program must keep loaded
        // to the end for its leak check.
        const QString preload = qEnvironmentVariable("QUELLIX_TEST_PROGRAM_PRELOAD");
        if (!preload.isEmpty() && QFileInfo::exists(preload))
            env.insert(QStringLiteral("LD_PRELOAD"), preload);
        {
            Defaults suite(programSuite());
            setUpUser(suite, QStringList{QStringLiteral("downloads")});
            suite.sync();
        }
        QVERIFY(m_session.start(env));
    }

    void cleanupTestCase() { m_session.end(); }

    void signInThenSignOut()
    {
        const QPoint signIn = spot(QStringLiteral("signIn"));
        QVERIFY(!signIn.isNull());
        // The same pane signed in shows "Abmelden" beside "Neu anmelden…".
        QVERIFY(CookieDbFixture::write(SignInFiles::profileFolder(),
                                       QStringLiteral("(1, '.instagram.com', 'sessionid', 'v', x'', '/', 0, 1)")));
        bool read = false;
        InstagramLogin::shared().refresh([&] { read = true; });
        QTRY_VERIFY_WITH_TIMEOUT(read, patience);
        QVERIFY(InstagramLogin::shared().signedIn());
        const QPoint signOut = spot(QStringLiteral("signOut"));
        QVERIFY(!signOut.isNull());

        QVERIFY(m_session.pick(2));
        QString settings;
        QTRY_VERIFY_WITH_TIMEOUT(!(settings = settingsWindow()).isEmpty(), patience);
        // Scrolled once the window manager has placed it (it is active then).
        QVERIFY(waitFor([&] { return activeWindow() == settings; }));
        scrollToEnd(settings);
        const QPoint at = screenRect(settings).topLeft() + signIn;
        const QColor background = pixelAt(screenRect(settings).topLeft() + QPoint(signIn.x(), 4));
        QVERIFY(waitFor([&] { return pixelAt(at) != background; }, patience));
        clickAt(at);

        // The web engine's window opens on the login page and closes by
        // itself on the first page after it, signed in.
        QTRY_VERIFY_WITH_TIMEOUT(!windowsNamed(QStringLiteral("Bei Instagram anmelden")).isEmpty(), 30'000);
        QTRY_VERIFY_WITH_TIMEOUT(windowsNamed(QStringLiteral("Bei Instagram anmelden")).isEmpty(), 30'000);
        QStringList pages;
        for (const auto& r : std::as_const(m_server.received))
            if (r.target.path() != QLatin1String("/favicon.ico"))
                pages << r.target.path();
        QCOMPARE(pages, (QStringList{"/accounts/login/", "/"}));
        QVERIFY(QFileInfo(profile()).isDir());

        // Signed in, the pane offers "Abmelden"; it removes the profile.
        const QPoint out = screenRect(settings).topLeft() + signOut;
        QVERIFY(waitFor([&] { return pixelAt(out) != background; }, patience));
        clickAt(out);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(profile()), patience);
    }
};

QTEST_MAIN(TstSignInX11)
#include "tst_sign_in_x11.moc"
