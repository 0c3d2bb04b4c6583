// Starts the real program on its own X server and looks at the island from
// outside, the way a user meets it: where it hangs, whether clicks beside it
// reach the window below, and whether hovering opens and leaving closes it.

#include "dbus_mock.h"
#include "features/island/island_on_screen.h"
#include "features/systemtools/system_controls.h"
#include "features/island/island_model.h"
#include "features/island/rules/island_geometry.h"
#include "kit/island_navigation.h"
#include "features/systemtools/views/controls_tile.h"
#include "features/today/shelf.h"
#include "features/today/views/shelf_tile.h"
#include "kit/tile_kind.h"
#include "platform/fake/fake_desktop_settings.h"
#include "platform/fake/idle_inhibitor_fake.h"
#include "platform/fake/system_switches_fake.h"
#include "ui/island_palette.h"

#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <utility>

using namespace IslandOnScreen;

namespace {

// What the island does on screen comes within a few hundred milliseconds; a
// loaded two-core machine can take seconds. The waits end as soon as it shows.
constexpr int settle = patience;

/// The open island covers the middle of the grab: dark there instead of the
/// light window below (its content, such as drop zones, may draw on it).
bool openIslandAt(const QImage& image)
{
    return X11Tools::panelCovers(image, QPoint(372, 150));
}

/// A lit switch of the controls tile: its 32 × 24 accent-filled box.
std::optional<QRect> litSwitch(const QImage& image)
{
    for (const QRect& r : accentAreas(image)) {
        if (r.width() >= 28 && r.width() <= 34 && r.height() >= 20 && r.height() <= 26)
            return r;
    }
    return std::nullopt;
}

const QString fileChooser = QStringLiteral("org.gtk.Settings.FileChooser");
/// GTK 4 keeps the same switch under a schema of its own; where it is
/// installed the program reads that one first.
const QString gtk4FileChooser = QStringLiteral("org.gtk.gtk4.Settings.FileChooser");

QString showHidden()
{
    return run(QStringLiteral("gsettings"), {QStringLiteral("get"), fileChooser, QStringLiteral("show-hidden")}).trimmed();
}

/// How far "Wach" lies right of "Versteckt", its neighbour in the controls
/// tile, from the tile's own layout.
int keepAwakeStep()
{
    FakeDesktopSettings desktop;
    FakeSystemSwitches switches;
    FakeIdleInhibitor inhibitor;
    SystemControls controls({desktop, switches, inhibitor, [] { return true; }});
    ControlsTile tile(controls, nullptr);
    tile.setAttribute(Qt::WA_DontShowOnScreen);
    tile.show();
    QCoreApplication::processEvents();
    return tile.control(QStringLiteral("Wach"))->geometry().center().x()
        - tile.control(QStringLiteral("Versteckt"))->geometry().center().x();
}

/// A window of the test that takes dropped files and notes them.
class DropTarget final : public QWidget {
public:
    DropTarget() : QWidget(nullptr, Qt::FramelessWindowHint)
    {
        setAcceptDrops(true);
        setAutoFillBackground(true);
        setWindowTitle(QStringLiteral("Ziel"));
    }
    QList<QUrl> dropped;
    Qt::DropAction action = Qt::IgnoreAction;

protected:
    void dragEnterEvent(QDragEnterEvent* e) override
    {
        if (e->mimeData()->hasUrls())
            e->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* e) override { e->acceptProposedAction(); }
    void dropEvent(QDropEvent* e) override
    {
        dropped = e->mimeData()->urls();
        action = e->dropAction();
        e->acceptProposedAction();
    }
};

/// Moves the pointer from where it is by (dx, dy) in `steps`, as a hand
/// does, in a script that runs beside the test's event loop.
QString glide(int dx, int dy, int steps = 20)
{
    QString script;
    for (int i = 0; i < steps; ++i)
        script += QStringLiteral("xdotool mousemove_relative -- %1 %2; sleep 0.03; ").arg(dx / steps).arg(dy / steps);
    return script;
}

} // namespace

class TstIslandX11 final : public QObject {
    Q_OBJECT
private:
    Program program;
    QProcess& app = program.app;
    const QString& windowId = program.windowId;
    QRect screen;
    bool hiddenFilesSwitch = false;
    /// logind, mocked on the test's own bus, where keep-awake takes its inhibitor.
    DBusMock::Service logind;
    bool logindMocked = false;

    /// One number of what xwininfo tells of the panel window.
    static int infoField(const QString& info, const char* name)
    {
        const QRegularExpression re(QLatin1String(name) + QStringLiteral(":\\s+(-?\\d+)"));
        return re.match(info).captured(1).toInt();
    }
    /// The panel window's size as the X server has it.
    QSize windowSize()
    {
        const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), windowId});
        return {infoField(info, "Width"), infoField(info, "Height")};
    }
    /// Whether the X server gives a click at this point of the panel window
    /// to the island (its input shape holds the point).
    bool takesClickAt(const QPoint& p)
    {
        const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> c(xcb_connect(nullptr, nullptr), &xcb_disconnect);
        const auto window = static_cast<xcb_window_t>(windowId.toUInt(nullptr, 0));
        const std::unique_ptr<xcb_shape_get_rectangles_reply_t, decltype(&std::free)> r(
            xcb_shape_get_rectangles_reply(c.get(), xcb_shape_get_rectangles(c.get(), window, XCB_SHAPE_SK_INPUT), nullptr),
            &std::free);
        if (!r)
            return false;
        const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(r.get());
        for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(r.get()); ++i) {
            if (QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height).contains(p))
                return true;
        }
        return false;
    }
    QString shapeExtents()
    {
        const QString out = run(QStringLiteral("xwininfo"), {QStringLiteral("-shape"), QStringLiteral("-id"), windowId});
        const QRegularExpression re(QStringLiteral("Window shape extents:\\s+(\\d+x\\d+)"));
        const auto m = re.match(out);
        return m.hasMatch() ? m.captured(1) : QStringLiteral("none");
    }
    /// A light window under the island, so an open island shows as dark.
    bool showBackdrop(Backdrop& backdrop)
    {
        backdrop.setGeometry(screen.x(), screen.y(), screen.width(), 280);
        backdrop.show();
        // Exposed is not yet drawn: without a compositor the screen shows
        // black there until the backdrop has painted.
        return QTest::qWaitForWindowExposed(&backdrop, patience)
            && waitFor([this] { return X11Tools::pixelAt(screen.topLeft() + QPoint(4, 270)) == backdropColour(); });
    }
    bool openShown() { return openIslandAt(grab()); }
    /// Waits until the island shows open (or closed). The first picture that
    /// shows it counts: one taken while the island grows or shrinks may go
    /// either way, so a look that must hold again would catch a flicker.
    bool shownOpen(bool open)
    {
        return QTest::qWaitFor([&] { return openShown() == open; }, settle);
    }
    /// Hovers the island open and stays over it, which has no keyboard, in
    /// the band's gap below the notch: no card under the pointer lights up as
    /// the pages change under it.
    bool openOverTheBand(Backdrop& backdrop)
    {
        if (!showBackdrop(backdrop))
            return false;
        backdrop.activateWindow();
        pointTo(screen.center().x(), 0);
        // The pointer at the notch opens the island; where the jump there
        // reached it before the backdrop had settled, a click does, as it
        // does for a user.
        if (!shownOpen(true)) {
            clickAt(QPoint(screen.center().x(), 2));
            if (!shownOpen(true))
                return false;
        }
        pointTo(screen.center().x(), 18);
        return true;
    }
    // The open island's picture once its springs, the content's fade-in and
    // the layout have finished: the page tabs have faded in, then three
    // grabs 150 ms apart agree.
    QImage settledGrab()
    {
        if (!QTest::qWaitFor([this] { return !TilePages::tabCentres(grab()).isEmpty(); }, settle))
            QTest::qFail("the open island shows no page tabs", __FILE__, __LINE__);
        return settled([this] { return grab(); });
    }
    QImage grab()
    {
        QScreen* s = QGuiApplication::primaryScreen();
        return s->grabWindow(0, screen.center().x() - 372, 0, 744, 260).toImage();
    }

    /// A file dragged from a window of the test to the notch, then down
    /// (and `across`) onto a drop zone, let go there once the zone shows it
    /// has the file: whether a zone lit under it, and how the drop ended.
    /// The source window stays the caller's: the island reads what it took
    /// after the drop.
    struct Dropped {
        bool lit = false;
        Qt::DropAction action = Qt::IgnoreAction;
    };
    Dropped dropOnZone(Backdrop& source, const QUrl& url, int across)
    {
        source.setGeometry(screen.x(), screen.y() + 300, 400, 300);
        source.show();
        if (!QTest::qWaitForWindowExposed(&source, patience))
            return {};
        pointTo(screen.x() + 200, screen.y() + 450);
        // The drag starts where the X server has the pointer.
        if (!waitFor([this] { return X11Tools::pointerPosition() == QPoint(screen.x() + 200, screen.y() + 450); }))
            return {};
        // The hand goes on to the zone once the island has opened under it
        // (a loaded machine may take its time); there it lets go once the
        // zone shows it has the file.
        QTemporaryDir dir;
        const QString opened = dir.filePath(QStringLiteral("opened"));
        const QString lit = dir.filePath(QStringLiteral("lit"));
        const QPoint over(screen.x() + 200 + (screen.center().x() - 200) / 20 * 20 + across / 8 * 8, 90); // where the glides end
        const QString script = QStringLiteral("sleep 0.4; ") + glide(screen.center().x() - 200, 10 - 450)
                               + hoverUntilFile(opened) + glide(across, 80, 8) + hoverUntilFile(lit)
                               + QStringLiteral("xdotool mouseup 1");
        QImage last;
        QTimer probe;
        connect(&probe, &QTimer::timeout, this, [&] {
            const QImage now = grab();
            const bool settled = std::exchange(last, now) == now;
            if (openIslandAt(now))
                QFile(opened).open(QIODevice::WriteOnly);
            if (settled && dropTargetLit(now) && (QCursor::pos() - over).manhattanLength() <= 1)
                QFile(lit).open(QIODevice::WriteOnly);
        });
        bool finished = false;
        Dropped dropped;
        QTimer::singleShot(100, this, [&] {
            QProcess::startDetached(QStringLiteral("sh"), {QStringLiteral("-c"), script});
            auto* drag = new QDrag(&source);
            auto* data = new QMimeData;
            data->setUrls({url});
            drag->setMimeData(data);
            probe.start(100);
            dropped.action = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
            probe.stop();
            finished = true;
        });
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        if (!QTest::qWaitFor([&] { return finished; }, patience))
            return {};
        dropped.lit = QFile::exists(lit);
        return dropped;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X11 server");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
            QSKIP("needs xdotool and xwininfo (scripts/install-deps.sh)");
        screen = QGuiApplication::primaryScreen()->geometry();
        {
            // The system values join the tiles a new user has.
            Defaults suite(programSuite());
            suite.set(QStringLiteral("tiles.on"), Tiles::rawValues(TileKind::defaultOn() + TileSet{TileKind::system}));
            suite.sync();
        }
        // Hidden files are shown before the program starts, so the controls
        // tile shows that switch as the only lit one.
        const QStringList schemas = run(QStringLiteral("gsettings"), {QStringLiteral("list-schemas")}).split(QLatin1Char('\n'));
        hiddenFilesSwitch = schemas.contains(fileChooser);
        for (const QString& schema : {fileChooser, gtk4FileChooser}) {
            if (hiddenFilesSwitch && schemas.contains(schema))
                run(QStringLiteral("gsettings"), {QStringLiteral("set"), schema, QStringLiteral("show-hidden"), QStringLiteral("true")});
        }
        // The program's system bus is the test's own bus, with logind on it.
        QString why;
        if (const QString python = DBusMock::prepare(why); !python.isEmpty()) {
            program.env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
            logindMocked = logind.start(python, QStringLiteral("org.freedesktop.login1"), QStringLiteral("logind"), true);
        }
        // The coding agent is on too: its drop zone takes dragged files.
        program.islandLog = true;
        QVERIFY(program.start());
    }

    void cleanupTestCase() { program.stop(); }

    void hangsAtTopCentre()
    {
        const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), windowId});
        auto field = [&info](const char* name) { return infoField(info, name); };
        QVERIFY2(info.contains(QStringLiteral("IsViewable")), qPrintable(info));
        // Closed, the window is no higher than the 24-point pill it shows.
        QCOMPARE(field("Width"), 744);
        QCOMPARE(field("Height"), 24);
        QCOMPARE(field("Absolute upper-left X"), screen.center().x() + 1 - 372);
        QCOMPARE(field("Absolute upper-left Y"), screen.top());
        // The window manager keeps it above everything and on every desktop.
        const QString props = run(QStringLiteral("xprop"), {QStringLiteral("-id"), windowId, QStringLiteral("_NET_WM_STATE")});
        if (!props.isEmpty()) {
            QVERIFY2(props.contains(QStringLiteral("_NET_WM_STATE_ABOVE")), qPrintable(props));
            QVERIFY2(props.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(props));
        }
    }

    void clickBesideReachesWindowBelow()
    {
        Backdrop below;
        below.setGeometry(screen.x(), screen.y(), screen.width(), 600);
        below.show();
        QVERIFY(QTest::qWaitForWindowExposed(&below, patience));
        // The island stays above a window that was raised after it. The
        // raise is seen done once it lifted that window past one that was
        // above it, out of the island's way.
        const QString lowerId = QString::number(below.winId());
        {
            Backdrop cover;
            cover.setGeometry(screen.x(), screen.bottom() - 100, 100, 100);
            cover.show();
            QVERIFY(QTest::qWaitForWindowExposed(&cover, patience));
            const QString coverId = QString::number(cover.winId());
            QVERIFY2(waitFor([&] { return X11Tools::stackedAbove(coverId, lowerId); }),
                     qPrintable(QStringLiteral("awaited the second window above the first: ")
                                + X11Tools::stackingOrder().join(u' ')));
            below.raise();
            QVERIFY2(waitFor([&] { return X11Tools::stackedAbove(lowerId, coverId); }),
                     qPrintable(QStringLiteral("awaited the raised window's new place: ")
                                + X11Tools::stackingOrder().join(u' ')));
        }
        QVERIFY2(X11Tools::stackedAbove(program.windowId, lowerId),
                 qPrintable(QStringLiteral("the island %1 is not above the raised window %2: %3")
                                .arg(program.windowId, lowerId, X11Tools::stackingOrder().join(u' '))));
        X11Tools::clickAt(QPoint(screen.center().x() - 300, 200));
        QTRY_COMPARE_WITH_TIMEOUT(below.presses, 1, patience);
        QCOMPARE(below.last, QPoint(screen.center().x() - 300, 200));
        // The resting pill takes a click on it itself, before the pointer was
        // seen near it (it rested there as the program started, or jumped
        // there and clicked at once); a click beside it passes through.
        QVERIFY(takesClickAt(QPoint(372, 10)));
        QVERIFY(!takesClickAt(QPoint(372 - 150, 10)));
        keep(grab(), "closed.png");
        // The transparent panel shows the window below; the pill is black.
        const QImage closed = grab();
        QCOMPARE(QColor(closed.pixel(372, 150)), QColor(250, 250, 250));
        QCOMPARE(QColor(closed.pixel(372, 10)), QColor(0, 0, 0));

        // Hover on the top edge over the pill opens it.
        const QString pill = shapeExtents();
        const bool clipped = pill != QLatin1String("none"); // no compositor: the shape is the drawing
        pointTo(screen.center().x(), 0);
        QVERIFY(shownOpen(true));
        QCOMPARE(windowSize(), QSize(744, 520));
        // The window's shape is the drawn island: 648 points of content and a
        // shoulder of 10 on each side (the 24-point pill), measured, not the
        // model's starting value.
        if (clipped) {
            QString seen;
            const bool fits = QTest::qWaitFor([&] {
                seen = shapeExtents();
                return seen.startsWith(QStringLiteral("668x"));
            }, settle);
            QVERIFY2(fits, qPrintable(QStringLiteral("the shape stayed %1").arg(seen)));
        }
        keep(settled([this] { return grab(); }, X11Tools::Unsettled::warns), "open.png");

        // A click inside the open island stays with the island: the window
        // below sees the pointer move away after it, and by then it has had
        // no click; the island is still open when the pointer leaves it.
        const qsizetype beforeClick = program.log.size();
        X11Tools::clickAt(QPoint(screen.center().x(), 150));
        const QPoint away(screen.center().x(), 560);
        pointTo(away);
        QTRY_COMPARE_WITH_TIMEOUT(below.lastMove, away, patience);
        QCOMPARE(below.presses, 1);

        // Leaving it closes it once the grace time is over, as the island
        // itself measured it, and not before.
        const QString grace = program.lineAfter(beforeClick, QStringLiteral("close grace over"));
        QVERIFY2(!grace.isEmpty(), "the island began no close grace when the pointer left it");
        QVERIFY2(grace.contains(QStringLiteral("ms: closing")), qPrintable(grace));
        const int graceMs = QRegularExpression(QStringLiteral("after (\\d+) ms")).match(grace).captured(1).toInt();
        QVERIFY2(graceMs >= NotchGeometry::closeGraceMilliseconds, qPrintable(grace));
        QVERIFY2(program.log.indexOf(QStringLiteral("island: closing"), beforeClick)
                     > program.log.indexOf(grace, beforeClick),
                 qPrintable(program.log.mid(beforeClick)));
        QVERIFY(shownOpen(false));
        if (clipped) {
            // The shrinking outline's extents round either way on its last
            // steps: only the pill seen twice, 300 ms apart, is the pill at rest.
            QStringList trace;
            const auto look = [&] {
                const QString now = shapeExtents();
                if (trace.isEmpty() || trace.last() != now)
                    trace << now;
                return now;
            };
            const bool back = QTest::qWaitFor([&] {
                if (look() != pill)
                    return false;
                QTest::qWait(300);
                return look() == pill;
            }, patience);
            QVERIFY2(back, qPrintable(QStringLiteral("the shape went %1; the pill was %2").arg(trace.join(QLatin1Char(' ')), pill)));
        }
        // Once at rest the window is small again, at the same place, and the
        // pill looks as it did.
        QTRY_VERIFY_WITH_TIMEOUT(windowSize().height() < 100, settle);
        QCOMPARE(X11Tools::screenRect(windowId).topLeft(), QPoint(screen.center().x() + 1 - 372, screen.top()));
        QTRY_COMPARE_WITH_TIMEOUT(grab(), closed, settle);
        QVERIFY(app.state() == QProcess::Running);
    }

    void openMenuKeepsIslandShut()
    {
        Backdrop backdrop;
        QVERIFY(showBackdrop(backdrop));
        // Another application's menu is open: an unmanaged window marked as
        // a pop-up menu before it is mapped, the way toolkits show theirs.
        const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, nullptr),
                                                                                      &xcb_disconnect);
        xcb_connection_t* other = connection.get();
        QVERIFY(!xcb_connection_has_error(other));
        const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(other)).data;
        const xcb_window_t menu = xcb_generate_id(other);
        const quint32 values[] = {root->white_pixel, 1};
        xcb_create_window(other, XCB_COPY_FROM_PARENT, menu, root->root, static_cast<qint16>(screen.x() + 40),
                          static_cast<qint16>(screen.y() + 400), 160, 120, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          root->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        const auto atom = [other](const char* name) {
            xcb_intern_atom_reply_t* r =
                xcb_intern_atom_reply(other, xcb_intern_atom(other, 0, static_cast<quint16>(qstrlen(name)), name), nullptr);
            const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
            std::free(r);
            return a;
        };
        const xcb_atom_t popupMenu = atom("_NET_WM_WINDOW_TYPE_POPUP_MENU");
        xcb_change_property(other, XCB_PROP_MODE_REPLACE, menu, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                            &popupMenu);
        xcb_map_window(other, menu);
        std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr)); // mapped now
        // The island says it saw the pointer on the top edge and stayed
        // shut for the menu, and began no dwell after it said so.
        const qsizetype beforeEdge = program.log.size();
        pointTo(screen.center().x(), 0);
        QVERIFY2(!program.lineAfter(beforeEdge, QStringLiteral("a menu is open")).isEmpty(),
                 "the island never told that the menu keeps it shut");
        QVERIFY(!openShown());
        xcb_destroy_window(other, menu);
        xcb_flush(other);
        // The island asks the desktop for open menus at most every 0.15 s.
        QTest::qWait(200);
        pointTo(screen.center().x() + 2, 0);
        QVERIFY(shownOpen(true));
        // It opened from this dwell, the only one: none began before the
        // menu closed.
        const QString shut = QStringLiteral("a menu is open");
        const QString dwell = QStringLiteral("opening after the dwell");
        const qsizetype lastShut = program.log.lastIndexOf(shut);
        QVERIFY2(program.log.indexOf(dwell, beforeEdge) > lastShut
                     && program.log.indexOf(QStringLiteral("island: opening"), beforeEdge) > lastShut,
                 qPrintable(program.log.mid(beforeEdge)));
        pointTo(screen.center().x(), 800);
        QVERIFY(shownOpen(false));
    }

    void arrowsTurnPagesUnderThePointer()
    {
        Backdrop backdrop;
        QVERIFY(openOverTheBand(backdrop));
        const QImage first = settledGrab();
        // With a modifier held the arrow belongs to the other application:
        // had it turned the page, the plain arrows after it, which the
        // island takes in the order they came, would not lead back to the
        // first page.
        xdotool({QStringLiteral("key"), QStringLiteral("shift+Right")});
        xdotool({QStringLiteral("key"), QStringLiteral("Right")});
        QTRY_VERIFY_WITH_TIMEOUT(grab() != first, settle);
        xdotool({QStringLiteral("key"), QStringLiteral("Left")});
        QTRY_COMPARE_WITH_TIMEOUT(grab(), first, settle);
        pointTo(screen.center().x(), 800);
        QVERIFY(shownOpen(false));
    }

    void commandLineActionReachesTheRunningCopy()
    {
        Backdrop backdrop;
        QVERIFY(showBackdrop(backdrop));
        pointTo(screen.center().x(), 800);
        auto action = [this](const QString& name, QString* output = nullptr) {
            QProcess cli;
            cli.setProcessEnvironment(program.env);
            cli.setProcessChannelMode(QProcess::MergedChannels);
            cli.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), {QStringLiteral("--action"), name});
            cli.waitForFinished(10000);
            if (output)
                *output = QString::fromUtf8(cli.readAll());
            return cli.exitCode();
        };
        QCOMPARE(action(QStringLiteral("toggleIsland")), 0);
        QVERIFY(shownOpen(true));
        QCOMPARE(action(QStringLiteral("island")), 0);
        QVERIFY(shownOpen(false));
        QString list;
        QCOMPARE(action(QStringLiteral("keinName"), &list), 2);
        QVERIFY2(list.contains(QStringLiteral("«keinName»")) && list.contains(QStringLiteral("toggleIsland"))
                     && list.contains(QStringLiteral("clipboard")),
                 qPrintable(list));
    }

    void clickGivesKeyboardAndEscapeCloses()
    {
        Backdrop backdrop;
        QVERIFY(showBackdrop(backdrop));
        backdrop.activateWindow();
        // Below the hover band: the pill grows under the pointer, a click
        // opens it; the pointer there began no dwell before the click.
        const qsizetype beforeBand = program.log.size();
        pointTo(screen.center().x(), 15);
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        QVERIFY(shownOpen(true));
        QCOMPARE(backdrop.presses, 0);
        QVERIFY2(program.openedWithoutDwell(beforeBand), qPrintable(program.log.mid(beforeBand)));
        // With the keyboard it stays open when the pointer leaves: the
        // island said so when the grace was over ...
        const qsizetype beforeLeaving = program.log.size();
        pointTo(screen.center().x(), 800);
        const QString grace = program.lineAfter(beforeLeaving, QStringLiteral("close grace over"));
        QVERIFY2(grace.contains(QStringLiteral("stays open")), qPrintable(grace));
        QVERIFY(openShown());
        // ... and Escape closes it.
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QVERIFY(shownOpen(false));
    }

    void fileDragOpensAndDropIsACopy_data()
    {
        QTest::addColumn<bool>("file");
        QTest::newRow("a file") << true;
        QTest::newRow("plain text") << false;
    }

    void fileDragOpensAndDropIsACopy()
    {
        QFETCH(bool, file);
        // A light window under the island, so an open island shows as black.
        Backdrop backdrop;
        QVERIFY(showBackdrop(backdrop));
        Backdrop source;
        source.setGeometry(screen.x(), screen.y() + 300, 400, 300);
        source.show();
        QVERIFY(QTest::qWaitForWindowExposed(&source, patience));
        QTemporaryDir files;
        const QString path = files.filePath(QStringLiteral("bericht.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();

        pointTo(screen.x() + 200, screen.y() + 450);
        QTest::qWait(200);
        // The pointer travels to the notch with the button held, the way a
        // hand drags a file from the file manager, and lets go there.
        const int dx = screen.center().x() - 200, dy = 10 - 450;
        QString script = QStringLiteral("sleep 0.4; ");
        for (int i = 0; i < 20; ++i)
            script += QStringLiteral("xdotool mousemove_relative -- %1 %2; sleep 0.03; ").arg(dx / 20).arg(dy / 20);
        // The hand lets go once the island has opened under it (a file), or
        // at once (text, which must not open it); a loaded machine may take
        // its time to open.
        const QString letGo = files.filePath(QStringLiteral("let-go"));
        if (!file)
            QFile(letGo).open(QIODevice::WriteOnly);
        script += QStringLiteral("sleep 0.6; xdotool mousemove_relative -- 2 0; sleep 0.3; xdotool mousemove_relative -- -2 0; sleep 0.5; ")
                  + hoverUntilFile(letGo) + QStringLiteral("xdotool mouseup 1");
        bool openDuringDrag = false;
        // Without a compositor (openbox alone) only the drawn island may
        // show: neither the panel's margin nor the catcher around the notch
        // covers the window below with black.
        // Only a settled picture counts: while the island grows or shrinks
        // its drawn outline passes over those points.
        QStringList blackened;
        QImage last;
        QTimer probe;
        connect(&probe, &QTimer::timeout, this, [&] {
            const QImage now = grab();
            const bool open = openIslandAt(now);
            openDuringDrag = openDuringDrag || open;
            const bool settled = now == last;
            last = now;
            if (!settled)
                return;
            if (open)
                QFile(letGo).open(QIODevice::WriteOnly);
            const QList<QPoint> beside = open ? QList<QPoint>{{4, 250}, {739, 250}}
                                              : QList<QPoint>{{372 - 118, 40}, {372 + 118, 40}, {372, 50}};
            for (const QPoint& p : beside) {
                if (!isBackdrop(now.pixel(p)))
                    blackened << QStringLiteral("%1 at %2,%3 %4").arg(open ? "open" : "closed").arg(p.x()).arg(p.y()).arg(QColor(now.pixel(p)).name());
            }
        });
        Qt::DropAction result = Qt::IgnoreAction;
        bool finished = false;
        QTimer::singleShot(100, this, [&] {
            QProcess::startDetached(QStringLiteral("sh"), {QStringLiteral("-c"), script});
            auto* drag = new QDrag(&source);
            auto* data = new QMimeData;
            if (file)
                data->setUrls({QUrl::fromLocalFile(path)});
            else
                data->setText(QStringLiteral("nur Text"));
            drag->setMimeData(data);
            probe.start(100);
            // A file manager proposes a move; the island must take a copy.
            result = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
            probe.stop();
            finished = true;
        });
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        QTRY_VERIFY_WITH_TIMEOUT(finished, patience);
        QCOMPARE(openDuringDrag, file);
        blackened.removeDuplicates();
        QVERIFY2(blackened.isEmpty(), qPrintable(blackened.join(QStringLiteral("; "))));
        QCOMPARE(result, file ? Qt::CopyAction : Qt::IgnoreAction);
        QVERIFY(QFile::exists(path));
        // Drop mode ends 0.3 s after the release; then leaving closes the
        // island. A picture that lacks the open panel's middle is not yet the
        // closed island (on a crowded machine one came while the island was
        // still open): closed is the pill alone, with the window below it.
        QTest::qWait(500);
        pointTo(screen.center().x(), 800);
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QImage now = grab();
                return !openIslandAt(now) && isBackdrop(now.pixel(372, 50));
            },
            settle));
    }

    void computerPageShowsValuesAndSwitches()
    {
        if (!hiddenFilesSwitch)
            QSKIP("needs GTK's file chooser settings (libgtk-3-common)");
        QCOMPARE(showHidden(), QStringLiteral("true"));
        Backdrop backdrop;
        QVERIFY(openOverTheBand(backdrop));
        // From the first page to the right until the page with the controls.
        for (int i = 0; i < 4; ++i) {
            xdotool({QStringLiteral("key"), QStringLiteral("Left")});
            QTest::qWait(300);
        }
        std::optional<QRect> lit;
        for (int i = 0; i < 4 && !(lit = litSwitch(settledGrab())); ++i)
            xdotool({QStringLiteral("key"), QStringLiteral("Right")});
        QVERIFY2(lit, "no lit switch on any page");
        const QImage page = settledGrab();
        keep(page, "computer_page.png");
        if (qEnvironmentVariableIntValue("QUELLIX_UPDATE_REFERENCE") == 1)
            page.save(QStringLiteral(QUELLIX_TEST_DATA "/systemtools/island_computer_page.png"));
        // The system tile, left of the controls and whole inside the island,
        // draws the memory in use as a thin accent bar.
        bool memoryBar = false;
        for (const QRect& r : accentAreas(page))
            memoryBar = memoryBar || (r.height() <= 8 && r.width() >= 2 && r.right() < lit->left() && r.left() > 16);
        QVERIFY(memoryBar);

        const QPoint grabAt(screen.center().x() - 372, 0);
        clickAt(lit->center() + grabAt);
        QTRY_COMPARE_WITH_TIMEOUT(showHidden(), QStringLiteral("false"), patience);
        QTRY_VERIFY_WITH_TIMEOUT(!litSwitch(grab()), settle);

        // "Wach", right of it, takes an inhibitor and lights up; again gives it back.
        if (logindMocked) {
            const QPoint keepAwake = lit->center() + QPoint(keepAwakeStep(), 0);
            const QString why = SystemControls::inhibitorName();
            QCOMPARE(DBusMock::logindInhibitors(why), 0);
            clickAt(keepAwake + grabAt);
            QTRY_COMPARE_WITH_TIMEOUT(DBusMock::logindInhibitors(why), 1, patience);
            std::optional<QRect> awake;
            QTRY_VERIFY_WITH_TIMEOUT((awake = litSwitch(grab())), settle);
            QVERIFY(awake->contains(keepAwake));
            clickAt(keepAwake + grabAt);
            QTRY_COMPARE_WITH_TIMEOUT(DBusMock::logindInhibitors(why), 0, patience);
            QTRY_VERIFY_WITH_TIMEOUT(!litSwitch(grab()), settle);
        }
        QVERIFY(app.state() == QProcess::Running);
        pointTo(screen.center().x(), 800);
        QVERIFY(shownOpen(false));
    }

    // The files page shows the shelf's own tile: a file dropped on the
    // island's shelf zone is there as an icon, drags out again as a copy,
    // and taking it off the shelf empties the tile while the page shows.
    // (Last: it runs a program of its own.)
    void filesPageShowsDragsAndFollowsTheShelf()
    {
        program.stop();
        Program files;
        files.modules = {QStringLiteral("island")}; // the shelf is then the only drop zone
        {
            Defaults suite(programSuite());
            IslandNavigation navigation;
            navigation.order = {QStringLiteral("files"), QStringLiteral("home")};
            navigation.showsDate = false;
            suite.set(QStringLiteral("island.navigation"), navigation.toData());
            suite.sync();
        }
        QVERIFY(files.start());
        Backdrop backdrop;
        QVERIFY(showBackdrop(backdrop));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bericht.txt"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Quartal\n");
        }
        const QUrl url = QUrl::fromLocalFile(path);

        // A file dragged to the notch and let go on the shelf zone.
        Backdrop source;
        const Dropped dropped = dropOnZone(source, url, 0);
        QVERIFY2(dropped.lit, "the shelf zone did not light up under the file");
        QCOMPARE(dropped.action, Qt::CopyAction);
        source.hide();

        // The files page: its tab is the first.
        pointTo(screen.center().x(), 0);
        QVERIFY(shownOpen(true));
        pointTo(screen.center().x(), 18);
        QImage page = settledGrab();
        const QList<int> tabs = TilePages::tabCentres(page);
        QVERIFY(!tabs.isEmpty());
        if (TilePages::selectedTab(page) != 0) {
            clickAt(QPoint(screen.center().x() - 372 + tabs.first(), 16));
            pointTo(screen.center().x(), 18);
            QTRY_COMPARE_WITH_TIMEOUT(TilePages::selectedTab(settledGrab()), 0, settle);
            page = settledGrab();
        }
        keep(page, "files_page.png");
        const QList<QRect> cards = TilePages::cards(page);
        QVERIFY2(!cards.isEmpty(), qPrintable(TilePages::describe(cards)));
        const QRect shelfCard = cards.first();

        // Where the tile puts its first item, from the tile's own layout
        // with the same file.
        std::unique_ptr<Shelf> shelf = Shelf::makeForTesting();
        shelf->add({url});
        ShelfTile tile(*shelf, IslandModel::shared(), {});
        tile.setAttribute(Qt::WA_DontShowOnScreen);
        tile.show();
        QCoreApplication::processEvents();
        QWidget* item = tile.findChild<QWidget*>(QStringLiteral("shelfItem:bericht.txt"));
        QVERIFY(item);
        const QPoint itemAt = shelfCard.topLeft() + item->mapTo(&tile, item->rect().center())
                              + QPoint(screen.center().x() - 372, 0);
        // The file's icon is drawn there: light on the card.
        const auto fileShown = [&](const QImage& image) {
            int icon = 0;
            for (int y = -12; y <= 0; ++y)
                for (int x = -12; x <= 12; ++x)
                    icon += QColor(image.pixel(itemAt - QPoint(screen.center().x() - 372, 0) + QPoint(x, y))).lightness() > 150 ? 1 : 0;
            return icon > 30;
        };
        QVERIFY2(fileShown(page), "no file on the files page's shelf");

        // Dragged out to a window below: the file comes as a copy.
        DropTarget target;
        target.setGeometry(screen.center().x() - 150, screen.y() + 420, 300, 200);
        target.show();
        QVERIFY(QTest::qWaitForWindowExposed(&target, patience));
        pointTo(itemAt.x(), itemAt.y() - 10);
        QTest::qWait(300);
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        const QString out = glide(0, 20, 4) + glide(target.geometry().center().x() - itemAt.x(),
                                                     target.geometry().center().y() - itemAt.y() - 30)
                            + QStringLiteral("sleep 0.5; xdotool mousemove_relative -- 2 0; sleep 0.3; xdotool mouseup 1");
        QProcess::startDetached(QStringLiteral("sh"), {QStringLiteral("-c"), out});
        QTRY_COMPARE_WITH_TIMEOUT(target.dropped, QList<QUrl>{url}, settle);
        QCOMPARE(target.action, Qt::CopyAction);
        QVERIFY(QFile::exists(path));
        target.hide();

        // Taken off the shelf from its menu, while the page shows: the tile
        // is empty at once. The menu's last entry, "Aus der Ablage nehmen".
        // The island may have closed behind the drag: the top edge opens it.
        // The click goes where the file is drawn once the island has opened
        // all the way on the files page, not to where it is on the way; an
        // island still closing behind the drag is opened again, as a user
        // would, from the top edge.
        const auto filesPageBack = [&] {
            pointTo(screen.center().x(), 0);
            if (!shownOpen(true))
                return false;
            pointTo(screen.center().x(), 18);
            const QImage now = settledGrab();
            return TilePages::selectedTab(now) == 0 && fileShown(now);
        };
        QVERIFY2(filesPageBack() || filesPageBack(), "the files page does not show the shelf's file again after the drag");
        QVERIFY2(!X11Tools::keyboardGrabbed(), "the keyboard is held before the menu");
        const QStringList beforeMenu = X11Tools::programWindows();
        // A right click a loaded machine loses is given again, once the page
        // shows the file again, and never while a menu shows.
        bool again = false;
        const bool menu = X11Tools::waitFor([&] {
            if (!X11Tools::newProgramWindow(beforeMenu, 0).isEmpty())
                return true;
            if (std::exchange(again, true) && !filesPageBack())
                return false;
            X11Tools::clickAt(QPoint(itemAt.x(), itemAt.y() - 10), 3);
            return !X11Tools::newProgramWindow(beforeMenu, 5000).isEmpty();
        });
        keep(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), "files_page_menu.png");
        QVERIFY2(menu, "no menu on the shelf's file");
        QVERIFY2(X11Tools::keyboardTaken(), "the menu never took the keyboard");
        xdotool({QStringLiteral("key"), QStringLiteral("Up"), QStringLiteral("Return")});
        // Without files the tile's header offers "Am Zeiger" alone: its
        // accent-coloured text shrinks by "Leeren".
        const auto headerAccent = [&shelfCard](const QImage& image) {
            int count = 0;
            for (int y = shelfCard.top() + 6; y < shelfCard.top() + 26; ++y)
                for (int x = shelfCard.center().x(); x < shelfCard.right(); ++x) {
                    const QColor c(image.pixel(x, y));
                    count += c.saturation() > 120 && c.value() > 120 ? 1 : 0;
                }
            return count;
        };
        const int withFile = headerAccent(page);
        QVERIFY(withFile > 0);
        QVERIFY2(QTest::qWaitFor([&] { return headerAccent(grab()) < withFile * 3 / 4; }, settle),
                 "the file stays on the files page's shelf");
        keep(grab(), "files_page_empty.png");
        QVERIFY(files.app.state() == QProcess::Running);
    }
    // A video dragged from another program onto Zeru's zone: the island
    // never had the keyboard, yet Alt held over the panel shows the tools
    // (trimming), and letting go hides them. (It runs a program of its own.)
    void zeruToolsComeWithAltAfterADrop()
    {
        program.stop();
        Program zeru;
        zeru.modules = {QStringLiteral("island"), QStringLiteral("zeru")}; // Zeru's zone, then the shelf's
        QVERIFY(zeru.start());
        Backdrop backdrop;
        QVERIFY(showBackdrop(backdrop));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ferien.mp4"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("kein echtes Video");
        }
        // Onto the first zone, Zeru's, left of the shelf's.
        Backdrop source;
        const Dropped dropped = dropOnZone(source, QUrl::fromLocalFile(path), -160);
        QVERIFY2(dropped.lit, "Zeru's zone did not light up under the file");
        QCOMPARE(dropped.action, Qt::CopyAction);

        // The panel shows the video's targets; the keyboard stays with the
        // window it was with.
        const QRect island(screen.center().x() - 372, 0, 744, 260);
        const auto reads = [&](const QString& text) {
            return X11Tools::bare(X11Tools::readScreen(island)).contains(X11Tools::bare(text));
        };
        const QString targets = QStringLiteral("Für das Web");
        const QString trim = QStringLiteral("Sekunden");
        const bool shown = waitFor([&] { return reads(targets); });
        keep(grab(), "zeru_after_drop.png");
        QVERIFY2(shown, qPrintable(X11Tools::readScreen(island)));
        QVERIFY(!reads(trim));
        xdotool({QStringLiteral("keydown"), QStringLiteral("alt")});
        const bool tools = waitFor([&] { return reads(trim); });
        keep(grab(), "zeru_tools.png");
        xdotool({QStringLiteral("keyup"), QStringLiteral("alt")});
        QVERIFY2(tools, qPrintable(X11Tools::readScreen(island)));
        // Alt pressed and let go alone was a tap: the tools stay, as a window
        // manager may take Alt and a click; the next tap puts them away.
        QVERIFY2(reads(trim), qPrintable(X11Tools::readScreen(island)));
        xdotool({QStringLiteral("key"), QStringLiteral("alt")});
        QVERIFY2(waitFor([&] { return reads(targets) && !reads(trim); }), qPrintable(X11Tools::readScreen(island)));
        QVERIFY(zeru.app.state() == QProcess::Running);
    }
};

QTEST_MAIN(TstIslandX11)
#include "tst_island_x11.moc"
