#pragma once

// Small helpers of the tests that drive an X server from outside.

#include "support/patience.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <initializer_list>

#include <xcb/xcb.h>

#ifdef QT_GUI_LIB
#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#endif

namespace X11Tools {

/// Runs a tool, with `input` on its standard input when given, and returns
/// its output; empty when it does not end in time. One OpenMP thread: the
/// OCR's threads spin while they wait for each other, and on a busy machine
/// one small picture then takes minutes instead of half a second.
inline QString run(const QString& program, const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!input.isNull()) {
        p.waitForStarted();
        p.write(input);
        p.closeWriteChannel();
    }
    if (!p.waitForFinished(patience))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

#ifdef QT_GUI_LIB
/// Why the test cannot drive an X server here: it runs on none, or one of
/// the tools is not installed (named then); empty when all is there.
inline QString missingForX11(std::initializer_list<const char*> tools)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return QStringLiteral("needs an X11 server");
    for (const char* tool : tools) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return QStringLiteral("needs %1 (scripts/install-deps.sh)").arg(QLatin1String(tool));
    }
    return {};
}

/// What the screen shows in the area.
inline QImage grabScreen(const QRect& area)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

/// What to make of a picture that does not come to rest.
enum class Unsettled {
    /// The running test fails: what it decides from the picture would be
    /// decided from a moment of an animation.
    fails,
    /// The output says so: for a picture kept only for people.
    warns,
};

/// What `grab` shows once springs, fades and layout have finished: three
/// grabs in a row, 150 ms apart, that agree (the 150 ms say what "at rest"
/// means; the wait ends with the rest). A picture that does not come to rest
/// within the patience is returned as it was last, and fails the running
/// test at the caller's line (or, with Unsettled::warns, is named in the
/// output).
/// Where a helper was called from. (std::source_location needs a newer
/// clang than Debian 12's for the sanitizer build; these builtins do the same
/// as default arguments: they are read at the caller.)
struct CallSite {
    const char* file;
    int line;
};

template<typename Grab>
inline QImage settled(Grab grab, Unsettled unsettled = Unsettled::fails,
                      CallSite where = CallSite{__builtin_FILE(), __builtin_LINE()})
{
    QElapsedTimer t;
    t.start();
    QImage last = grab();
    int same = 0;
    while (same < 2 && t.elapsed() < patience) {
        QTest::qWait(150);
        const QImage now = grab();
        same = now == last ? same + 1 : 0;
        last = now;
    }
    if (same < 2) {
        const QByteArray why = QByteArrayLiteral("settled: the picture did not come to rest in ")
            + QByteArray::number(patience / 1000) + QByteArrayLiteral(" s; its last state is used");
        if (unsettled == Unsettled::fails)
            QTest::qFail(why.constData(), where.file, where.line);
        else
            qWarning("%s (%s:%d)", why.constData(), where.file, where.line);
    }
    return last;
}

/// A picture of the area for people, written to the folder
/// QUELLIX_SCREENSHOTS names, and only when it names one.
inline void keepShot(const QRect& area, const char* name)
{
    const QString folder = qEnvironmentVariable("QUELLIX_SCREENSHOTS");
    if (!folder.isEmpty())
        grabScreen(area).save(QDir(folder).filePath(QLatin1String(name)));
}

/// The same once the area's picture has come to rest (named in the output
/// when it does not): for a window just drawn or changed. Waits only when a
/// folder is named.
inline void keepShotAtRest(const QRect& area, const char* name)
{
    const QString folder = qEnvironmentVariable("QUELLIX_SCREENSHOTS");
    if (!folder.isEmpty())
        settled([&] { return grabScreen(area); }, Unsettled::warns).save(QDir(folder).filePath(QLatin1String(name)));
}

/// The text in an area of the screen, as OCR reads it (German). Light text
/// on a dark surface (the island's) is turned dark on light first;
/// `oneLine` reads the area as a single line (a button, a field); `only`,
/// when given, holds the characters the text can have (a clock's digits and
/// colons), so that OCR takes none for another letter.
inline QString readScreen(const QRect& area, bool oneLine = false, const QString& only = {})
{
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("area.png"));
    QImage shot = grabScreen(area).convertToFormat(QImage::Format_Grayscale8);
    qint64 sum = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            sum += qGray(shot.pixel(x, y));
    if (!shot.isNull() && sum / (qint64(shot.width()) * shot.height()) < 128)
        shot.invertPixels();
    if (!shot.scaled(shot.size() * 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(picture))
        return {};
    QStringList args{picture, QStringLiteral("-"), QStringLiteral("-l"), QStringLiteral("deu")};
    if (oneLine)
        args << QStringLiteral("--psm") << QStringLiteral("7");
    if (!only.isEmpty())
        args << QStringLiteral("-c") << QStringLiteral("tessedit_char_whitelist=") + only;
    return run(QStringLiteral("tesseract"), args);
}

/// Whether a grab of one of the closed island's wings shows it: mostly black,
/// with a symbol or text lit in it.
inline bool wingShows(const QImage& wing)
{
    int black = 0, lit = 0;
    for (int y = 0; y < wing.height(); ++y)
        for (int x = 0; x < wing.width(); ++x) {
            const int l = QColor(wing.pixel(x, y)).lightness();
            black += l < 25;
            lit += l > 60;
        }
    return black > wing.width() * wing.height() / 2 && lit >= 8;
}

/// Whether the open island's dark panel covers `at` in a picture over a
/// light desktop: most of a short strip across `at` is dark. One pixel does
/// not tell: the panel's cards draw text there, and a frame in which a pink
/// or white stroke passes under the one pixel would read as a closed island.
inline bool panelCovers(const QImage& image, QPoint at)
{
    int dark = 0, all = 0;
    for (int y = at.y() - 1; y <= at.y() + 1; ++y)
        for (int x = at.x() - 30; x <= at.x() + 30; ++x) {
            if (!image.valid(x, y))
                continue;
            ++all;
            dark += QColor(image.pixel(x, y)).lightness() < 100;
        }
    return all > 0 && dark * 2 > all;
}
#endif

/// Letters and digits alone, lower case: what OCR reads the same of a text
/// however it spaces and breaks it.
inline QString bare(const QString& text)
{
    QString out;
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            out += c.toLower();
    return out;
}

/// The tool's output, without the line end.
inline QString xdotool(const QStringList& args)
{
    return run(QStringLiteral("xdotool"), args).trimmed();
}

/// Moves the pointer the way a mouse does: a jump alone is a warp, which no
/// input device reports, so a one-pixel nudge follows.
inline void pointTo(int x, int y)
{
    xdotool({QStringLiteral("mousemove"), QString::number(x + 1), QString::number(y), QStringLiteral("mousemove_relative"),
             QStringLiteral("--"), QStringLiteral("-1"), QStringLiteral("0")});
}

inline void pointTo(const QPoint& p)
{
    pointTo(p.x(), p.y());
}

/// A piece of a pointer script that holds until the file exists: the test
/// writes it when what the hand waits for has shown (the island open under
/// a drag, its drop targets); after 25 s the hand goes on, and the test's
/// checks fail. The hand holding the drag trembles by a pixel meanwhile: a
/// drag source tells the window under the pointer of the drag only as the
/// pointer moves, so a drop target that came up after the last move would
/// not hear of it while the hand kept still.
inline QString hoverUntilFile(const QString& path)
{
    return QStringLiteral("i=0; while [ ! -e '%1' ] && [ $i -lt 125 ]; do xdotool mousemove_relative -- 1 0; sleep 0.1; "
                          "xdotool mousemove_relative -- -1 0; sleep 0.1; i=$((i+1)); done; ")
        .arg(path);
}

/// Polls until the condition holds or the time is up (each poll may take
/// long, as tools run in it); the condition's last value.
inline bool waitFor(const std::function<bool()>& condition, int milliseconds = patience)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > milliseconds)
            return false;
        QTest::qWait(50);
    }
    return true;
}

/// Does `act`, then waits up to `each` ms for `done`; again until `done`
/// holds or `milliseconds` are up: for a step a program misses while it is
/// not ready for it (a hot key before it holds the key) and that is harmless
/// to repeat. False when `done` never held.
inline bool repeatUntil(const std::function<void()>& act, const std::function<bool()>& done, int each = 2000,
                        int milliseconds = patience)
{
    QElapsedTimer t;
    t.start();
    do {
        act();
        if (waitFor(done, each))
            return true;
    } while (t.elapsed() < milliseconds);
    return false;
}

/// Where the X server has the pointer now; (-1, -1) when xdotool says nothing.
inline QPoint pointerPosition()
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("X=(-?\\d+)\\s+Y=(-?\\d+)"))
                                          .match(xdotool({QStringLiteral("getmouselocation"), QStringLiteral("--shell")}));
    return m.hasMatch() ? QPoint(m.captured(1).toInt(), m.captured(2).toInt()) : QPoint(-1, -1);
}

/// One step of a drag: moves the pointer there with the button held and
/// returns once the X server has it there. A press held by a client's grab
/// freezes the pointer until that client lets it go on, so a step after the
/// press is done only then. False when the pointer did not get there.
inline bool dragStep(const QPoint& to, int milliseconds = patience)
{
    xdotool({QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y())});
    return waitFor([&] { return pointerPosition() == to; }, milliseconds);
}

/// The window the running window manager names as its own
/// (_NET_SUPPORTING_WM_CHECK); empty while none runs.
inline QString windowManagerCheck()
{
    return QRegularExpression(QStringLiteral("window id # (0x[0-9a-f]+)"))
        .match(run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}))
        .captured(1);
}

/// Restarts openbox so it reads the monitors again, and returns once the
/// new instance runs: a window mapped while it restarts is unmapped and
/// mapped again under the test's hands. The old instance's window is marked
/// first, as the new one may get the same id.
inline bool restartWindowManager()
{
    if (!waitFor([] { return !windowManagerCheck().isEmpty(); }))
        return false;
    const QString mark = QStringLiteral("QUELLIX_OLD_WM");
    run(QStringLiteral("xprop"), {QStringLiteral("-id"), windowManagerCheck(), QStringLiteral("-f"), mark,
                                  QStringLiteral("8s"), QStringLiteral("-set"), mark, QStringLiteral("1")});
    run(QStringLiteral("openbox"), {QStringLiteral("--restart")});
    return waitFor(
        [&mark] {
            const QString now = windowManagerCheck();
            return !now.isEmpty() &&
                   !run(QStringLiteral("xprop"), {QStringLiteral("-id"), now, mark}).contains(QStringLiteral("= "));
        });
}

/// Why the running openbox does not bind keys and buttons as it ships (its
/// own /etc/xdg/openbox/rc.xml, where Alt+click and Alt+drag move a window);
/// empty when it does. Openbox reads the first rc.xml of
/// $XDG_CONFIG_HOME/openbox and then of each $XDG_CONFIG_DIRS entry, unless
/// it was started with --config-file.
inline QString openboxNotStock()
{
    const QString stock = QStringLiteral("/etc/xdg/openbox/rc.xml");
    QFile rc(stock);
    if (!rc.open(QIODevice::ReadOnly))
        return QStringLiteral("no %1 (openbox not installed?)").arg(stock);
    if (!rc.readAll().contains("<mousebind button=\"A-Left\" action=\"Drag\">"))
        return QStringLiteral("%1 does not bind Alt+drag").arg(stock);
    const QString pid = QRegularExpression(QStringLiteral("= (\\d+)"))
                            .match(run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_OPENBOX_PID")}))
                            .captured(1);
    if (pid.isEmpty())
        return QStringLiteral("openbox is not the running window manager");
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly) || !environ.open(QIODevice::ReadOnly))
        return QStringLiteral("openbox's command line cannot be read");
    if (cmdline.readAll().contains("--config-file"))
        return QStringLiteral("openbox runs with a configuration file of its own");
    QHash<QByteArray, QString> env;
    for (const QByteArray& entry : environ.readAll().split('\0')) {
        const qsizetype eq = entry.indexOf('=');
        if (eq > 0)
            env.insert(entry.left(eq), QString::fromLocal8Bit(entry.mid(eq + 1)));
    }
    QStringList folders{env.value("XDG_CONFIG_HOME", env.value("HOME") + QStringLiteral("/.config"))};
    folders += env.value("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")).split(u':', Qt::SkipEmptyParts);
    for (const QString& folder : std::as_const(folders)) {
        const QString file = folder + QStringLiteral("/openbox/rc.xml");
        if (QFile::exists(file))
            return file == stock ? QString() : QStringLiteral("openbox reads %1").arg(file);
    }
    return QStringLiteral("openbox finds no rc.xml");
}

/// Splits the screen into two monitors of 1440 × 900 side by side, "links"
/// and "rechts"; false when the X server offers no second one. A window
/// manager sees them only after a restart.
inline bool splitIntoTwoMonitors()
{
    run(QStringLiteral("xrandr"), {QStringLiteral("--setmonitor"), QStringLiteral("links"),
                                   QStringLiteral("1440/381x900/238+0+0"), QStringLiteral("screen")});
    run(QStringLiteral("xrandr"), {QStringLiteral("--setmonitor"), QStringLiteral("rechts"),
                                   QStringLiteral("1440/381x900/238+1440+0"), QStringLiteral("none")});
    return run(QStringLiteral("xrandr"), {QStringLiteral("--listmonitors")}).contains(QStringLiteral("Monitors: 2"));
}

/// The settings window's title while it shows the page of that title.
inline QString settingsTitle(const QString& page) { return page + QString::fromUtf8(" – Quellix-Einstellungen"); }

/// The visible windows whose title is exactly the text.
inline QStringList windowsNamed(const QString& title)
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                           QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

/// The first window whose title is exactly the text (only mapped ones when
/// `visible`), or nothing.
inline QString windowNamed(const QString& title, bool visible = true)
{
    QStringList args{QStringLiteral("search")};
    if (visible)
        args << QStringLiteral("--onlyvisible");
    args << QStringLiteral("--name") << QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$');
    return xdotool(args).section(QLatin1Char('\n'), 0, 0);
}

/// The settings window while it shows the page of that title, or nothing.
inline QString settingsWindow(const QString& page, bool visible = true) { return windowNamed(settingsTitle(page), visible); }

/// The active window (_NET_ACTIVE_WINDOW) as xdotool names windows, or nothing.
inline QString activeWindow()
{
    return xdotool({QStringLiteral("getactivewindow")});
}

/// Makes `window` (its id as xdotool gives it) the active window and waits
/// until the window manager says so. Asked again while another window takes
/// the focus after the ask, as one that maps late on a busy machine does.
inline bool activate(const QString& window, int milliseconds = patience)
{
    return repeatUntil([&] { xdotool({QStringLiteral("windowactivate"), window}); },
                       [&] { return activeWindow() == window; }, 2000, milliseconds);
}

/// The window that has the X input focus, as xdotool names windows, or nothing.
inline QString focusWindow()
{
    return xdotool({QStringLiteral("getwindowfocus")});
}

/// Waits until `window` (its id as xdotool gives it) has the X input focus:
/// keys typed then go to it. The window manager names a window active a
/// moment before the X server hands it the keyboard. False when it did not
/// get it within `milliseconds`.
inline bool keyboardWith(const QString& window, int milliseconds = patience)
{
    return waitFor([&] { return focusWindow() == window; }, milliseconds);
}

/// Makes `window` the active window and waits until it has the keyboard.
inline bool activateForKeys(const QString& window, int milliseconds = patience)
{
    return activate(window, milliseconds) && keyboardWith(window, milliseconds);
}

/// The windows the window manager keeps, from the lowest to the highest
/// (_NET_CLIENT_LIST_STACKING), as xdotool names windows.
inline QStringList stackingOrder()
{
    const QString line =
        run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QStringList ids;
    for (const QString& part : line.section(QLatin1Char('#'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qulonglong id = part.trimmed().toULongLong(&ok, 16);
        if (ok)
            ids << QString::number(id);
    }
    return ids;
}

/// Whether the window manager keeps `upper` above `lower` now; false while
/// either is not among its windows.
inline bool stackedAbove(const QString& upper, const QString& lower)
{
    const QStringList order = stackingOrder();
    const qsizetype u = order.indexOf(upper), l = order.indexOf(lower);
    return u >= 0 && l >= 0 && u > l;
}

/// The program's visible windows.
inline QStringList programWindows()
{
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                    QStringLiteral("quellix")})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

/// Whether a window of the program has the X input focus: keys typed now
/// go to it (a key typed before, right after the click that gives it the
/// keyboard, may still reach the window that had it).
inline bool programHasKeyboard()
{
    return programWindows().contains(focusWindow());
}

/// Whether another client holds the keyboard by an X grab now: an open Qt
/// menu takes the keyboard so a moment after its window maps, and keys sent
/// before go to the window that had it. Asked by grabbing it from a
/// connection of the test's own; a grab that succeeds is let go at once
/// (the round trip returns once the X server let it go). Tests that ask
/// link PkgConfig::XCB.
inline bool keyboardGrabbed()
{
    static xcb_connection_t* const c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    const bool held = reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    if (reply && reply->status == XCB_GRAB_STATUS_SUCCESS) {
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    std::free(reply);
    return held;
}

/// Waits until a menu (or another client) holds the keyboard: keys sent
/// then reach it. False when none took it within `milliseconds`.
inline bool keyboardTaken(int milliseconds = patience)
{
    return waitFor(keyboardGrabbed, milliseconds);
}

/// Waits for a visible window of the program that is not among `before`;
/// its id, or nothing. A count would miss it when one of `before` (a toast,
/// a label) closes meanwhile.
inline QString newProgramWindow(const QStringList& before, int milliseconds = patience)
{
    QString found;
    waitFor(
        [&] {
            for (const QString& id : programWindows())
                if (!before.contains(id)) {
                    found = id;
                    return true;
                }
            return false;
        },
        milliseconds);
    return found;
}

/// Where a window is on the screen (its content, without the frame).
inline QRect screenRect(const QString& id)
{
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    auto field = [&info](const char* name) {
        return QRegularExpression(QLatin1String(name) + QStringLiteral(":\\s+(-?\\d+)")).match(info).captured(1).toInt();
    };
    return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")};
}

/// The window with the window manager's frame around it (the extents it
/// reports on the window); the window alone while it has reported none.
inline QRect framedRect(const QString& id)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"))
                                          .match(run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")}));
    const QRect inner = screenRect(id);
    if (!m.hasMatch())
        return inner;
    return inner.marginsAdded(QMargins(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(2).toInt(), m.captured(4).toInt()));
}

/// Clicks there. A control of this program sees the pointer enter before
/// the press, as the X server sends both in that order. With `hoverMs`, the
/// pointer rests that long once the X server has it there (`--sync`), for a
/// control that answers a hover by itself in its own time (a rest that makes
/// the hover believable, not a verdict: what the click does is waited for
/// by the caller).
inline void clickAt(const QPoint& p, int button = 1, int hoverMs = 0)
{
    const QStringList click{QStringLiteral("click"), QString::number(button)};
    if (hoverMs <= 0) {
        xdotool(QStringList{QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())} + click);
        return;
    }
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(p.x()), QString::number(p.y())});
    QTest::qWait(hoverMs);
    xdotool(click);
}

#ifdef QT_GUI_LIB
/// The colour the screen shows at the point.
inline QColor pixelAt(const QPoint& p)
{
    return grabScreen(QRect(p, QSize(1, 1))).pixelColor(0, 0);
}

/// Clicks the spot `inside` the window (from its top left corner) once a
/// control is drawn there: once the spot differs from the window's
/// background straight above it at the top edge. False when it never did.
inline bool clickWhenDrawn(const QString& window, const QPoint& inside)
{
    const QPoint at = screenRect(window).topLeft() + inside;
    const QColor background = pixelAt(screenRect(window).topLeft() + QPoint(inside.x(), 4));
    if (!waitFor([&] { return pixelAt(at) != background; }))
        return false;
    clickAt(at);
    return true;
}
#endif

/// Ends the processes a test started: politely, then by force.
inline void endAll(std::initializer_list<QProcess*> processes)
{
    for (QProcess* p : processes) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->terminate();
        if (!p->waitForFinished(10'000)) {
            p->kill();
            p->waitForFinished(10'000);
        }
    }
}

#ifdef QUELLIX_BIN_DIR
/// Starts the program in the environment and waits until its island
/// shows; false when it does not (within the patience).
/// Its log goes to the test's own, or into `logFile` when one is named.
inline bool startQuellix(QProcess& app, const QProcessEnvironment& env, const QString& logFile = {})
{
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(logFile.isEmpty() ? QProcess::ForwardedErrorChannel : QProcess::SeparateChannels);
    app.setStandardErrorFile(logFile);
    app.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), QStringList());
    return app.waitForStarted() && waitFor([] { return !windowsNamed(QStringLiteral("Quellix Insel")).isEmpty(); });
}

/// The same with its own data folder and nothing else changed.
inline bool startQuellix(QProcess& app, const QString& appData, const QString& logFile = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("APP_DATA"), appData);
    return startQuellix(app, env, logFile);
}
#endif

} // namespace X11Tools

#ifdef QT_GUI_LIB
/// Skips the test (from initTestCase or a test function) unless it runs on
/// an X server with all the named tools installed.
#define X11_TOOLS_REQUIRE(...)                                                \
    do {                                                                      \
        const QString x11Missing = X11Tools::missingForX11({__VA_ARGS__});    \
        if (!x11Missing.isEmpty())                                            \
            QSKIP(qPrintable(x11Missing));                                    \
    } while (false)
#endif
