// The program started before the window manager, as an autostart at login
// may be: its island shows once the window manager runs, at the top centre
// of the screen, above the desktop.

#include "features/island/island_on_screen.h"

#include <QGuiApplication>
#include <QScreen>

using namespace IslandOnScreen;

class TstLateWindowManagerX11 final : public QObject {
    Q_OBJECT
private:
    Program program;
    QProcess windowManager;

    /// Whether the closed island's black pill shows at the top centre of
    /// the screen (the root window's picture, as a user sees it).
    static bool pillShows()
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QImage top = QGuiApplication::primaryScreen()
                               ->grabWindow(0, screen.center().x() - 40, 0, 80, 12)
                               .toImage();
        return !top.isNull() && QColor(top.pixel(40, 4)).lightness() < 30;
    }

private Q_SLOTS:
    void islandShowsOnceTheWindowManagerRuns()
    {
        X11_TOOLS_REQUIRE("xdotool", "openbox");
        QVERIFY2(X11Tools::windowManagerCheck().isEmpty(), "the runner started a window manager");
        QVERIFY(program.start());
        windowManager.setProcessChannelMode(QProcess::ForwardedChannels);
        windowManager.start(QStringLiteral("openbox"), QStringList());
        QVERIFY(windowManager.waitForStarted());
        QVERIFY(waitFor([] { return !X11Tools::windowManagerCheck().isEmpty(); }));
        // Managed by it now, and shown.
        QVERIFY(waitFor([this] {
            return run(QStringLiteral("xprop"), {QStringLiteral("-id"), program.windowId, QStringLiteral("WM_STATE")})
                .contains(QStringLiteral("window state: Normal"));
        }));
        QVERIFY(waitFor([] { return pillShows(); }));
    }

    /// Started while the window manager starts: it has named itself on the
    /// root window but manages no window yet.
    void islandShowsWhenStartedWithTheWindowManager_data()
    {
        QTest::addColumn<int>("round");
        for (int round = 1; round <= 3; ++round)
            QTest::addRow("round %d", round) << round;
    }
    void islandShowsWhenStartedWithTheWindowManager()
    {
        X11_TOOLS_REQUIRE("xdotool", "openbox");
        program.stop();
        X11Tools::endAll({&windowManager});
        // The ended one leaves its name on the root window.
        run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-remove"),
                                      QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        QVERIFY(X11Tools::windowManagerCheck().isEmpty());
        windowManager.start(QStringLiteral("openbox"), QStringList());
        QVERIFY(windowManager.waitForStarted());
        QVERIFY(waitFor([] { return !X11Tools::windowManagerCheck().isEmpty(); }, patience));
        QVERIFY(program.start());
        QVERIFY(waitFor([this] {
            return run(QStringLiteral("xprop"), {QStringLiteral("-id"), program.windowId, QStringLiteral("WM_STATE")})
                .contains(QStringLiteral("window state: Normal"));
        }));
        QVERIFY(waitFor([] { return pillShows(); }));
    }

    void cleanupTestCase()
    {
        program.stop();
        X11Tools::endAll({&windowManager});
    }
};

QTEST_MAIN(TstLateWindowManagerX11)
#include "tst_late_window_manager_x11.moc"
