// The real program on its own X server, driven from outside as a user does:
// the command bar shows the unit conversion of "5 km in mi" first and Return
// copies it; a new opening shows none of the last one's notices; a shortcut
// favourite added in the settings pane runs its script from the bar; the
// launcher names what an MPRIS player plays and brings the player forward.

#include "app/set_up_user.h"
#include "features/systemtools/quick_tools_settings.h"
#include "support/fake_media_player.h"
#include "support/off_screen.h"
#include "x11_tools.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

using X11Tools::clickAt;
using X11Tools::keepShot;
using X11Tools::screenRect;
using X11Tools::waitFor;
using X11Tools::windowNamed;
using X11Tools::xdotool;

QString clipboard()
{
    return X11Tools::run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
}

void type(const QString& text)
{
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

void key(const QString& name)
{
    xdotool({QStringLiteral("key"), name});
}

} // namespace

class TestQuickToolsX11 final : public QObject {
    Q_OBJECT
    QTemporaryDir m_data;
    QProcess m_app;
    QProcessEnvironment m_env = QProcessEnvironment::systemEnvironment();
    QString m_marker;

    /// Runs `quellix --action <name>` against the running copy.
    bool action(const QString& name)
    {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), {QStringLiteral("--action"), name});
        return p.waitForFinished(10'000) && p.exitCode() == 0;
    }

    /// Opens the command bar and waits until it takes the keys; its window.
    QString openBar()
    {
        if (!action(QStringLiteral("commandBar")))
            return {};
        QString window;
        waitFor([&] { return !(window = windowNamed(QStringLiteral("Befehlsleiste"))).isEmpty(); }, 10'000);
        QTest::qWait(400);
        return window;
    }

    /// The bar's list below its field, where rows and notices show.
    static QImage listArea(const QString& window)
    {
        const QRect frame = screenRect(window);
        return X11Tools::grabScreen(QRect(frame.left() + 10, frame.top() + 70, frame.width() - 20, frame.height() - 130));
    }

private Q_SLOTS:
    void initTestCase()
    {
        X11_TOOLS_REQUIRE("xdotool", "xclip", "xwininfo");
        m_env.insert(QStringLiteral("APP_DATA"), m_data.filePath(QStringLiteral("appdata")));
        m_env.insert(QStringLiteral("APP_SETTINGS_PAGE"), QStringLiteral("quickTools"));
        // A script of the user's in the data folder's "Kurzbefehle".
        const QString folder = m_data.filePath(QStringLiteral("appdata/Kurzbefehle"));
        QVERIFY(QDir().mkpath(folder));
        m_marker = m_data.filePath(QStringLiteral("licht-ist-an"));
        QFile script(QDir(folder).filePath(QStringLiteral("Licht an")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\ntouch '" + m_marker.toUtf8() + "'\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        {
            Defaults suite(programSuite());
            setUpUser(suite, {QStringLiteral("island"), QStringLiteral("quickTools"), QStringLiteral("appGrid")});
            suite.set(QStringLiteral("island.hover"), false);
            suite.sync();
        }
        QVERIFY(X11Tools::startQuellix(m_app, m_env));
    }

    void cleanupTestCase() { X11Tools::endAll({&m_app}); }

    void aNewOpeningShowsNoOldNotice()
    {
        // The very first opening: nothing was searched before.
        QString bar = openBar();
        QVERIFY(!bar.isEmpty());
        const QImage fresh = listArea(bar);
        // A query the file search answers with a notice where no file index
        // runs; the notice stays while this bar is open.
        type(QStringLiteral("zzqx"));
        QTest::qWait(1500);
        const QImage searched = listArea(bar);
        key(QStringLiteral("Escape"));
        QVERIFY(waitFor([] { return windowNamed(QStringLiteral("Befehlsleiste")).isEmpty(); }, 5000));
        if (searched == fresh)
            QSKIP("the file search is ready on this machine: no notice to carry over");
        bar = openBar();
        QVERIFY(!bar.isEmpty());
        QVERIFY(waitFor([&] { return listArea(bar) == fresh; }, 3000));
        key(QStringLiteral("Escape"));
        QVERIFY(waitFor([] { return windowNamed(QStringLiteral("Befehlsleiste")).isEmpty(); }, 5000));
    }

    void conversionComesFirstAndReturnCopiesIt()
    {
        const QString bar = openBar();
        QVERIFY(!bar.isEmpty());
        type(QStringLiteral("5 km in mi"));
        QTest::qWait(300);
        keepShot(screenRect(bar), "command-bar-conversion.png");
        key(QStringLiteral("Return"));
        QVERIFY2(waitFor([] { return clipboard() == QStringLiteral("3.107 mi"); }, 5000), qPrintable(clipboard()));
        QVERIFY(waitFor([] { return windowNamed(QStringLiteral("Befehlsleiste")).isEmpty(); }, 5000));
    }

    void shortcutFavouriteAddedInThePaneRuns()
    {
        // "Favoriten anpassen…" at the right end of the footer opens the
        // settings window, at the quick-tools page here.
        const QString bar = openBar();
        QVERIFY(!bar.isEmpty());
        const QRect frame = screenRect(bar);
        clickAt(QPoint(frame.right() - 70, frame.bottom() - 34));
        const QString title = SettingsPage(SettingsPage::quickTools).title();
        QString settings;
        QVERIFY(waitFor([&] { return !(settings = windowNamed(title)).isEmpty(); }, 10'000));
        QTest::qWait(400);
        const OffScreen::SettingsWindow layout(SettingsPage::quickTools, {Module::quickTools});
        auto* pane = layout.pane<QuickToolsSettings>();
        QVERIFY(pane);
        const QPoint corner = screenRect(settings).topLeft();
        clickAt(corner + layout.centreOf(pane->shortcutField()));
        type(QStringLiteral("Licht an"));
        QTest::qWait(200);
        clickAt(corner + layout.centreOf(pane->addShortcutButton()));
        QTest::qWait(300);
        keepShot(screenRect(settings), "quick-tools-pane-shortcut.png");
        key(QStringLiteral("ctrl+w"));
        QVERIFY(waitFor([&] { return windowNamed(title).isEmpty(); }, 5000));

        // The favourite from the bar: Return runs the first match.
        QVERIFY(!QFile::exists(m_marker));
        QVERIFY(!openBar().isEmpty());
        type(QStringLiteral("Licht"));
        QTest::qWait(300);
        key(QStringLiteral("Return"));
        QVERIFY(waitFor([this] { return QFile::exists(m_marker); }, 10'000));
    }

    void launcherNamesWhatPlays()
    {
        FakeMediaPlayer player(QStringLiteral("quellixlauncher"), QStringLiteral("Testspieler"));
        QVERIFY(player.appear());
        player.play(FakeMediaPlayer::track(QStringLiteral("Bergwind"), QStringList{QStringLiteral("Alpen")},
                                           QStringLiteral("Pässe"), 200));
        QVERIFY(action(QStringLiteral("appGrid")));
        QString grid;
        QVERIFY(waitFor([&] { return !(grid = windowNamed(QStringLiteral("App-Raster"))).isEmpty(); }, 10'000));
        QTest::qWait(800);
        keepShot(screenRect(grid), "launcher-now-playing.png");
        // From the search field the next stop is the now-playing button.
        key(QStringLiteral("Tab"));
        key(QStringLiteral("space"));
        QVERIFY2(waitFor([&] { return player.calls.contains(QStringLiteral("Raise")); }, 5000),
                 qPrintable(player.calls.join(u',')));
        QVERIFY(waitFor([] { return windowNamed(QStringLiteral("App-Raster")).isEmpty(); }, 5000));
    }
};

QTEST_MAIN(TestQuickToolsX11)
#include "tst_quick_tools_x11.moc"
