// Starts the real program on a 1440 × 900 X server with openbox and other
// programs' windows (xmessage, and Qt windows of this test), and drives it
// from outside with xdotool at screen coordinates. The window manager's own
// account (wmctrl, xprop) says where the windows are; the accessibility bus
// what the switcher shows.

#include "app/set_up_user.h"
#include "core/defaults.h"
#include "support/accessibility_bus.h"
#include "support/atspi_tree.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <functional>

#include "x11_tools.h"

namespace {

using X11Tools::dragStep;
using X11Tools::pointTo;
using X11Tools::repeatUntil;
using X11Tools::run;
using X11Tools::waitFor;
using X11Tools::xdotool;

/// The outer frame of the window of that title. (wmctrl -G adds the
/// decorations to the position, so it serves for the list only.)
QRect frameOf(const QString& title)
{
    const QString list = run(QStringLiteral("wmctrl"), {QStringLiteral("-l")});
    for (const QString& line : list.split(QLatin1Char('\n'))) {
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        if (f.size() >= 4 && f.mid(3).join(QLatin1Char(' ')) == title)
            return X11Tools::framedRect(f.at(0));
    }
    return {};
}

QString windowId(const QString& title)
{
    const QString list = run(QStringLiteral("wmctrl"), {QStringLiteral("-l")});
    for (const QString& line : list.split(QLatin1Char('\n'))) {
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        if (f.size() >= 4 && f.mid(3).join(QLatin1Char(' ')) == title)
            return f.at(0);
    }
    return {};
}

quint32 activeWindow()
{
    const QString out = run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
    const QRegularExpression re(QStringLiteral("# (0x[0-9a-f]+)"));
    return re.match(out).captured(1).toUInt(nullptr, 16);
}

bool near(int a, int b) { return std::abs(a - b) <= 1; }

/// Whether the switcher's field holds `typed` and its list shows the window
/// of that title, as the accessibility bus reads them. The list follows the
/// field at each key, so a field that holds all of it has its list filtered.
bool switcherShows(const QString& typed, const QString& title)
{
    bool held = false, listed = false;
    for (const AtSpi::Node& n : AtSpi::showingIn(QStringLiteral("Quellix"), QStringLiteral("Apps und Fenster"))) {
        held = held || (n.name == QLatin1String("Apps und Fenster suchen") && AtSpi::text(n) == typed);
        listed = listed || (n.role == QLatin1String("list item") && n.name.startsWith(title + QLatin1Char('\n')));
    }
    return held && listed;
}

} // namespace

class TstWindowToolsX11 final : public QObject {
    Q_OBJECT
    QProcess app;
    QList<QProcess*> clients;
    QTemporaryDir data;
    QWidget* own = nullptr;
    QDialog* dialog = nullptr;

    void startMessage(const QString& title, const QString& geometry)
    {
        auto* p = new QProcess(this);
        p->start(QStringLiteral("xmessage"), {QStringLiteral("-name"), QStringLiteral("probe"), QStringLiteral("-title"), title,
                                              QStringLiteral("-geometry"), geometry, title});
        clients << p;
    }
    void keep(const QRect& area, const char* name)
    {
        const QString dir = qEnvironmentVariable("QUELLIX_WINDOWTOOLS_SHOTS");
        if (!dir.isEmpty())
            QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(
                QDir(dir).filePath(QLatin1String(name)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        X11_TOOLS_REQUIRE("xdotool", "wmctrl", "xprop", "xwininfo", "xmessage", "xrandr", "openbox");
        if (!QFile::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")) || !AccessibilityBus::switchOn())
            QSKIP("needs at-spi2-core (scripts/install-deps.sh)");
        if (run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}).contains(
                QStringLiteral("not found")))
            QSKIP("needs a window manager");
        // Two monitors of 1440 × 900 side by side; the window manager reads
        // them again on restart.
        if (!X11Tools::splitIntoTwoMonitors())
            QSKIP("this X server offers no second monitor");
        QVERIFY(X11Tools::restartWindowManager());

        // Windows at left edges 300, 0 and 800; a dialog that never joins.
        startMessage(QStringLiteral("Fenster B"), QStringLiteral("400x300+300+200"));
        startMessage(QStringLiteral("Fenster A"), QStringLiteral("400x300+0+200"));
        own = new QWidget;
        own->setWindowTitle(QStringLiteral("Fenster C"));
        own->setGeometry(800, 200, 400, 300);
        own->show();
        dialog = new QDialog(own);
        dialog->setWindowTitle(QStringLiteral("Dialog"));
        dialog->setGeometry(100, 600, 200, 100);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(own, patience));
        QVERIFY(waitFor([] { return !frameOf(QStringLiteral("Fenster A")).isEmpty() && !frameOf(QStringLiteral("Fenster B")).isEmpty(); }, patience));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APP_DATA"), data.filePath(QStringLiteral("appdata")));
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        {
            Defaults suite(programSuite());
            setUpUser(suite, QStringList{QStringLiteral("linara"), QStringLiteral("windowTools")});
            suite.set(QStringLiteral("linara.excluded"), QStringList());
            suite.sync();
            Defaults tools(QStringLiteral("ch.tarnwick.quellix.test.windowTools.appdata"));
            for (const char* key : {"windowTools.switcher", "windowTools.edgeSnap", "windowTools.modifierDrag",
                                    "windowTools.previewImages", "windowTools.dockPreview"})
                tools.set(QLatin1String(key), true);
            tools.set(QStringLiteral("windowTools.hoverDelay"), 0.2);
            tools.sync();
        }
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), QStringList());
        QVERIFY(app.waitForStarted());
    }

    void cleanupTestCase()
    {
        if (app.state() != QProcess::NotRunning) {
            app.terminate();
            if (!app.waitForFinished(3000))
                app.kill();
            app.waitForFinished(3000);
        }
        for (QProcess* p : std::as_const(clients)) {
            p->kill();
            p->waitForFinished(2000);
        }
        delete own;
    }

    void rowHotKeyLaysThreeWindowsSideBySide()
    {
        // Until the program has its hot keys, presses go nowhere; pressing
        // again is harmless, as the row is laid out the same every time.
        const auto laidOut = [] {
            return near(frameOf(QStringLiteral("Fenster A")).x(), 8) && near(frameOf(QStringLiteral("Fenster B")).x(), 724)
                && near(frameOf(QStringLiteral("Fenster C")).x(), 1440);
        };
        QVERIFY(repeatUntil([] { xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+super+f")}); }, laidOut));
        const QRect a = frameOf(QStringLiteral("Fenster A"));
        QVERIFY2(near(a.y(), 8) && near(a.width(), 708) && near(a.height(), 884),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(a.x()).arg(a.y()).arg(a.width()).arg(a.height())));
        // The dialog stays where it was.
        QCOMPARE(frameOf(QStringLiteral("Dialog")).width() < 400, true);
    }

    void altDragMovesTheWindowAndTheTopEdgeFillsTheScreen()
    {
        const QRect before = frameOf(QStringLiteral("Fenster A"));
        const QPoint grip = before.center();
        pointTo(grip.x(), grip.y());
        xdotool({QStringLiteral("keydown"), QStringLiteral("alt")});
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        // The program's grab holds the pointer until it has taken the press.
        for (int i = 1; i <= 5; ++i)
            QVERIFY(dragStep(grip + QPoint(20 * i, 10 * i)));
        QVERIFY(waitFor([&] { return near(frameOf(QStringLiteral("Fenster A")).x(), before.x() + 100)
                                     && near(frameOf(QStringLiteral("Fenster A")).y(), before.y() + 50); }, patience));
        // Released at the top edge: the window fills the screen less the gap.
        QVERIFY(dragStep(QPoint(700, 3)));
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        xdotool({QStringLiteral("keyup"), QStringLiteral("alt")});
        QVERIFY(waitFor([&] { return frameOf(QStringLiteral("Fenster A")) == QRect(8, 8, 1424, 884); }, patience));
    }

    void titleBarDragToTheLeftEdgeSnapsToTheLeftHalf()
    {
        run(QStringLiteral("wmctrl"), {QStringLiteral("-a"), QStringLiteral("Fenster B")});
        QVERIFY(waitFor([] { return activeWindow() == windowId(QStringLiteral("Fenster B")).toUInt(nullptr, 16); }, patience));
        const QRect before = frameOf(QStringLiteral("Fenster B"));
        QVERIFY(near(before.x(), 724));
        // Openbox's title bar: a few pixels below the frame's top.
        const QPoint title(before.x() + 150, before.y() + 8);
        pointTo(title.x(), title.y());
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        for (int i = 1; i <= 6; ++i)
            QVERIFY(dragStep(title + QPoint(-120 * i, 40 * i)));
        QVERIFY(dragStep(QPoint(1, 400)));
        // Let go once the window manager moves the window: the program snaps
        // a dragged window a moment after the release, and only one that has
        // moved by then.
        QVERIFY(waitFor([&] { return frameOf(QStringLiteral("Fenster B")).topLeft() != before.topLeft(); }, patience));
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        QVERIFY(waitFor([&] { return frameOf(QStringLiteral("Fenster B")) == QRect(8, 8, 708, 884); }, patience));
    }

    void switcherFiltersAsTypedAndReturnActivates()
    {
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+super+Tab")});
        QString panel;
        QVERIFY(waitFor([&] { return !(panel = X11Tools::windowNamed(QStringLiteral("Apps und Fenster"))).isEmpty(); }, patience));
        // The keys go out once the switcher has the keyboard.
        QVERIFY2(waitFor([&] { return X11Tools::focusWindow() == panel; }),
                 qPrintable(QStringLiteral("the keyboard is with window %1").arg(X11Tools::focusWindow())));
        xdotool({QStringLiteral("type"), QStringLiteral("fenster b")});
        // Return goes out, and the picture is taken, once the list is filtered.
        QVERIFY(waitFor([] { return switcherShows(QStringLiteral("fenster b"), QStringLiteral("Fenster B")); }, patience));
        keep(frameOf(QStringLiteral("Apps und Fenster")), "switcher.png");
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        const quint32 wanted = windowId(QStringLiteral("Fenster B")).toUInt(nullptr, 16);
        QVERIFY(waitFor([wanted] { return activeWindow() == wanted; }, patience));
    }

    void otherDisplayKeepsTheFrameRelative()
    {
        // Fenster A fills the left monitor less the gap; on the right one it
        // stands the same.
        run(QStringLiteral("wmctrl"), {QStringLiteral("-a"), QStringLiteral("Fenster A")});
        QVERIFY(waitFor([] { return activeWindow() == windowId(QStringLiteral("Fenster A")).toUInt(nullptr, 16); }, patience));
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+super+d")});
        QVERIFY(waitFor([] { return frameOf(QStringLiteral("Fenster A")) == QRect(1448, 8, 1424, 884); }, patience));
    }

    void taskbarButtonShowsTheAppsWindows()
    {
        // A task bar reports where it shows each window's button; here the
        // test sets it as such a panel would.
        const QString id = windowId(QStringLiteral("Fenster C"));
        run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("-f"), QStringLiteral("_NET_WM_ICON_GEOMETRY"),
                                      QStringLiteral("32c"), QStringLiteral("-set"), QStringLiteral("_NET_WM_ICON_GEOMETRY"),
                                      QStringLiteral("600,860,160,40")});
        // Until the program has read the button's place, the pointer over it
        // shows nothing; pointing again is harmless, as the hover goes on.
        QString preview;
        QVERIFY(repeatUntil([] { pointTo(680, 880); }, [&] {
            preview = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                      QStringLiteral("--name"), QStringLiteral("^Leisten-Fenster$")})
                          .trimmed();
            return !preview.isEmpty();
        }));
        // Above the button, inside the screen, once the window has been placed.
        QRect panel;
        const bool placed = waitFor([&] {
            panel = X11Tools::screenRect(preview.section(QLatin1Char('\n'), 0, 0));
            return panel.bottom() < 860 && panel.left() >= 0 && panel.right() < 1440;
        }, patience);
        QVERIFY2(placed, qPrintable(preview));
        keep(panel.adjusted(-20, -20, 20, 60), "taskbar_preview.png");
    }
};

QTEST_MAIN(TstWindowToolsX11)
#include "tst_window_tools_x11.moc"
