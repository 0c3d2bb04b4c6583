// The real program in a Wayland login: a headless weston with XWayland, a
// native Wayland window over the whole screen, and the session variables a
// Wayland desktop hands every program. What the user sees is read from the
// compositor's own screenshots; the pointer is a seat of the compositor, so a
// click lands on whatever is on top there, and keys go where the compositor
// has the keyboard. Where the island's fields are comes from the
// accessibility bus, as a screen reader has them.

#include "app/set_up_user.h"
#include "permission_request.h"
#include "support/accessibility_bus.h"
#include "support/atspi_tree.h"
#include "wayland_pictures.h"
#include "x11_tools.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

using namespace WaylandPictures;

constexpr int screenWidth = 1280;
constexpr int screenHeight = 800;
constexpr int escapeKey = 1; // the evdev code
constexpr int returnKey = 28;
constexpr int controlKey = 29;
constexpr int shiftKey = 42;

/// The evdev codes of the letters typed (a US keyboard, lower case).
int letterKey(QChar c)
{
    static const QString rows[] = {QStringLiteral("qwertyuiop"), QStringLiteral("asdfghjkl"), QStringLiteral("zxcvbnm")};
    static const int firsts[] = {16, 30, 44};
    for (int r = 0; r < 3; ++r) {
        if (const qsizetype i = rows[r].indexOf(c); i >= 0)
            return firsts[r] + int(i);
    }
    return c == u' ' ? 57 : 0;
}

QString tool(const char* name)
{
    return QStandardPaths::findExecutable(QLatin1String(name));
}

} // namespace

class TstWaylandSession final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_weston;
    QProcess m_app;
    QProcess m_native;
    QByteArray m_westonLog;
    QFile m_input;
    QProcessEnvironment m_wayland;
    QRect m_closed;
    int m_panel = 0;
    bool m_opened = false;

    QString path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

    void send(const QString& command)
    {
        m_input.write(command.toUtf8() + '\n');
        m_input.flush();
    }

    void moveTo(const QPoint& p) { send(QStringLiteral("move %1 %2").arg(p.x()).arg(p.y())); }

    void key(int code)
    {
        send(QStringLiteral("key %1 1").arg(code));
        send(QStringLiteral("key %1 0").arg(code));
    }

    /// What the native window got of the keys.
    QString keysOfTheNativeWindow() const
    {
        QFile f(path("native-keys.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QString todayFile() const
    {
        QFile f(qEnvironmentVariable("APP_DATA") + QStringLiteral("/today.json"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    /// Where XWayland has the pointer: it follows only over X windows.
    static QPoint xPointer()
    {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("x:(-?\\d+) y:(-?\\d+)"))
                                              .match(X11Tools::run(tool("xdotool"), {QStringLiteral("getmouselocation")}));
        return m.hasMatch() ? QPoint(m.captured(1).toInt(), m.captured(2).toInt()) : QPoint(-1, -1);
    }

    /// What the compositor shows now; a null picture when it cannot say.
    QImage screenshot()
    {
        const QString folder = path("shots");
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QProcess shooter;
        shooter.setProcessEnvironment(m_wayland);
        shooter.setWorkingDirectory(folder);
        shooter.start(tool("weston-screenshooter"), QStringList());
        if (!shooter.waitForFinished(10000)) {
            shooter.kill();
            shooter.waitForFinished();
            return {};
        }
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.png")});
        return files.isEmpty() ? QImage() : QImage(QDir(folder).filePath(files.first())).convertToFormat(QImage::Format_RGB32);
    }

    /// Polls the screen until `shows` agrees with a picture; that picture,
    /// or the last one when time ran out.
    QImage waitForScreen(const std::function<bool(const QImage&)>& shows, int milliseconds = 15000)
    {
        QImage shot;
        X11Tools::waitFor([&] { return !(shot = screenshot()).isNull() && shows(shot); }, milliseconds);
        return shot;
    }

    QString island() const { return X11Tools::windowsNamed(QStringLiteral("Quellix Insel")).value(0); }

    bool closedNow(const QImage& s) const { return notNative(s).height() < m_closed.height() + 30; }

private Q_SLOTS:
    void initTestCase()
    {
        for (const char* name : {"weston", "Xwayland", "weston-screenshooter", "xdotool", "xwininfo", "xprop"}) {
            if (tool(name).isEmpty())
                QSKIP(qPrintable(QStringLiteral("needs %1 (scripts/install-deps.sh)").arg(QLatin1String(name))));
        }
        if (!QFile::exists(QStringLiteral(QUELLIX_WESTON_SEAT)))
            QSKIP("needs libweston-10-dev at build time for the compositor's test seat");
        if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqwayland-generic.so")))
            QSKIP("needs qt6-wayland for the native test window");
        QVERIFY(m_dir.isValid());
        // XWayland's sockets live there; a system without an X server may
        // not have the folder yet.
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix"))) {
            QVERIFY(QDir().mkpath(QStringLiteral("/tmp/.X11-unix")));
            ::chmod("/tmp/.X11-unix", 01777);
        }

        QFile ini(path("weston.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The stock panel across the top, where the island hangs, drawn
        // above every X window. Windows open and close as weston's defaults
        // have them (a closed window fades out), as for the users.
        ini.write("[core]\nidle-time=0\n[shell]\nbackground-color=0xff202080\nbackground-image=\n");
        ini.close();
        QVERIFY(::mkfifo(qPrintable(path("input")), 0600) == 0);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        QProcessEnvironment compositor = env;
        compositor.insert(QStringLiteral("QUELLIX_WESTON_INPUT"), path("input"));
        m_weston.setProcessEnvironment(compositor);
        m_weston.setProcessChannelMode(QProcess::MergedChannels);
        connect(&m_weston, &QProcess::readyRead, this, [this] { m_westonLog += m_weston.readAll(); });
        // The pixman renderer draws into memory (the headless default draws
        // nothing, so no screenshot); --debug lets the screenshot tool in.
        m_weston.start(tool("weston"), {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--use-pixman"),
                                        QStringLiteral("--xwayland"), QStringLiteral("--debug"),
                                        QStringLiteral("--socket=quellix-test"),
                                        QStringLiteral("--width=%1").arg(screenWidth),
                                        QStringLiteral("--height=%1").arg(screenHeight),
                                        QStringLiteral("--config=") + path("weston.ini"),
                                        QStringLiteral("--modules=" QUELLIX_WESTON_SEAT)});
        QVERIFY(m_weston.waitForStarted());
        const QRegularExpression listening(QStringLiteral("xserver listening on display (:\\d+)"));
        QTRY_VERIFY2_WITH_TIMEOUT(listening.match(QString::fromUtf8(m_westonLog)).hasMatch(), m_westonLog.constData(), patience);
        QVERIFY2(m_westonLog.contains("test seat: reading"), m_westonLog.constData());
        m_input.setFileName(path("input"));
        QVERIFY(m_input.open(QIODevice::WriteOnly | QIODevice::Unbuffered));

        const QString display = listening.match(QString::fromUtf8(m_westonLog)).captured(1);
        qputenv("DISPLAY", display.toLocal8Bit());
        // The first X client starts XWayland; a desktop's X window manager
        // runs before the programs of the login start.
        QVERIFY2(X11Tools::waitFor([] { return !X11Tools::windowManagerCheck().isEmpty(); }, patience),
                 m_westonLog.constData());

        m_wayland = env;
        m_wayland.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("quellix-test"));
        m_wayland.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));

        setUpUser({QStringLiteral("island"), QStringLiteral("today"), QStringLiteral("agent")});
        {
            Defaults suite(Prefs::suiteName());
            // Only the click may open it: the pointer rests on the pill first.
            suite.set(QStringLiteral("island.hover"), false);
            // The pictures are of the island alone.
            suite.set(QStringLiteral("island.mascot"), false);
            suite.sync();
        }
        // The desktop's accessibility on, as for a screen reader: the
        // program's fields are found by their names.
        QVERIFY2(AccessibilityBus::switchOn(), "needs at-spi2-core (scripts/install-deps.sh)");
        // What a Wayland login hands every program; no platform of our choosing.
        QProcessEnvironment session = m_wayland;
        session.insert(QStringLiteral("DISPLAY"), display);
        session.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
        m_app.setProcessEnvironment(session);
        m_app.setProcessChannelMode(QProcess::ForwardedChannels);
        m_app.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), QStringList());
        QVERIFY(m_app.waitForStarted());
        // The island runs on XWayland, so the X server lists it.
        QVERIFY(X11Tools::waitFor([this] { return !island().isEmpty(); }, patience));

        // The native window comes after the island: the newest window, with
        // the keyboard, where a window manager puts the windows it manages.
        QProcessEnvironment native = m_wayland;
        native.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        m_native.setProcessEnvironment(native);
        m_native.setProcessChannelMode(QProcess::ForwardedChannels);
        m_native.start(QStringLiteral(QUELLIX_BIN_DIR "/wayland_window"), {WaylandPictures::nativeColour.name(), path("native-keys.txt")});
        QVERIFY(m_native.waitForStarted());
    }

    void cleanupTestCase() { X11Tools::endAll({&m_native, &m_app, &m_weston}); }

    void itSaysThatNativeDragsDoNotReachIt()
    {
        // This compositor hands the drags of native programs to no X
        // window: dragging a file from one to the island does nothing, so
        // the island says so once it is up, rather than leaving the user
        // dragging in vain.
        QStringList said;
        const auto told = [&] {
            for (const AtSpi::Node& n : AtSpi::showingIn(QStringLiteral("Quellix"), QStringLiteral("Quellix Insel"))) {
                if (!n.name.isEmpty() && !said.contains(n.name))
                    said << n.name;
            }
            return !said.filter(QStringLiteral("Wayland-Programmen")).isEmpty();
        };
        QVERIFY2(X11Tools::waitFor(told, 60000), qPrintable(said.join(QStringLiteral(" | "))));
    }

    void islandHangsAtTheTopCentreAboveTheNativeWindow()
    {
        // Out of the way, on the native window: a click there makes it the
        // window the user works in.
        moveTo({screenWidth / 2, screenHeight - 100});
        send(QStringLiteral("button 1"));
        send(QStringLiteral("button 0"));
        const QImage shot = waitForScreen([](const QImage& s) {
            const QRect box = notNative(s);
            return isBright(s.pixel(4, screenHeight - 4)) && isBright(s.pixel(screenWidth - 1, screenHeight - 1))
                && !box.isEmpty() && box.bottom() < screenHeight / 2;
        });
        QVERIFY(!shot.isNull());
        m_closed = notNative(shot);
        m_panel = panelBottom(shot);
        QVERIFY2(m_panel > 0 && m_panel < 100, qPrintable(QStringLiteral("panel down to %1").arg(m_panel)));
        QVERIFY2(!m_closed.isEmpty(), qPrintable(QStringLiteral("island at %1,%2 %3x%4")
                                                     .arg(m_closed.x()).arg(m_closed.y())
                                                     .arg(m_closed.width()).arg(m_closed.height())));
        // Hanging from the panel's lower edge, not hidden under it, its
        // middle on the screen's middle.
        QCOMPARE(m_closed.top(), m_panel);
        QVERIFY2(qAbs(m_closed.left() + m_closed.right() + 1 - screenWidth) <= 2,
                 qPrintable(QStringLiteral("from x %1 to %2").arg(m_closed.left()).arg(m_closed.right())));
        // All of the pill, none of it under the panel.
        QVERIFY2(m_closed.width() > 40 && m_closed.height() >= 20 && m_closed.height() < 120,
                 qPrintable(QStringLiteral("%1x%2 seen").arg(m_closed.width()).arg(m_closed.height())));
        // Those pixels are the X window's: XWayland shows it where the X
        // server has it.
        QVERIFY(X11Tools::screenRect(island()).contains(m_closed));
    }

    void clickOnThePillOpensIt()
    {
        QVERIFY(!m_closed.isEmpty());
        const QPoint pill(screenWidth / 2, m_closed.top() + m_closed.height() / 2);
        moveTo(pill);
        // Over the island's surface the compositor hands the pointer to
        // XWayland; only then does the click reach it.
        QVERIFY(X11Tools::waitFor([&] { return (xPointer() - pill).manhattanLength() <= 1; }, patience));
        send(QStringLiteral("button 1"));
        send(QStringLiteral("button 0"));
        // The island springs open about the top centre; a picture taken while
        // the compositor has the new size but not yet the new place is off
        // centre for a frame, so the wait is for the open island in its place.
        const auto centred = [](const QRect& box) { return qAbs(box.left() + box.right() + 1 - screenWidth) <= 2; };
        const QImage shot = waitForScreen([this, centred](const QImage& s) {
            const QRect box = notNative(s);
            return box.top() == m_panel && box.height() > m_closed.height() + 60 && centred(box);
        });
        const QRect open = notNative(shot);
        QVERIFY2(open.height() > m_closed.height() + 60,
                 qPrintable(QStringLiteral("%1x%2 after the click").arg(open.width()).arg(open.height())));
        QVERIFY2(centred(open), qPrintable(QStringLiteral("from x %1 to %2 after the click").arg(open.left()).arg(open.right())));
        // The dim around the open island covers the whole screen, down to
        // the far corner.
        // The island itself lies above that dim, its text at full brightness
        // (under the dim the brightest is about 150).
        const auto inner = [](const QImage& s) { return notNative(s).adjusted(30, 30, -30, -30); };
        const QImage dimmed = waitForScreen([inner](const QImage& s) {
            return !isBright(s.pixel(2, screenHeight - 2)) && brightest(s, inner(s)) > 230;
        });
        QVERIFY(!isBright(dimmed.pixel(2, screenHeight - 2)));
        QVERIFY2(brightest(dimmed, inner(dimmed)) > 230,
                 qPrintable(QStringLiteral("brightest %1 in the open island").arg(brightest(dimmed, inner(dimmed)))));
        m_opened = true;
    }

    void clickIntoTheTaskFieldTakesTheKeys()
    {
        // The click on the pill opened the island; a click on Today's tab
        // and one into its task field, and what is typed through the
        // compositor adds the task: none of it reaches the native window.
        QVERIFY(m_opened);
        const QString program = QStringLiteral("Quellix");
        const QString window = QStringLiteral("Quellix Insel");
        AtSpi::Node found;
        const auto shown = [&](const QString& name) {
            return X11Tools::waitFor([&] { return !(found = AtSpi::findIn(program, window, name)).extents.isEmpty(); }, patience);
        };
        const auto clickAt = [this](const QPoint& p) {
            moveTo(p);
            QVERIFY(X11Tools::waitFor([&] { return (xPointer() - p).manhattanLength() <= 1; }, patience));
            send(QStringLiteral("button 1"));
            send(QStringLiteral("button 0"));
        };
        QVERIFY(shown(QStringLiteral("Heute")));
        clickAt(found.extents.center());
        QVERIFY(shown(QStringLiteral("Aufgabe hinzufügen")));
        const AtSpi::Node field = found;
        clickAt(field.extents.center());
        // The click reaches the program through XWayland, the keys straight
        // from the compositor: typed once the field has the focus.
        QVERIFY(X11Tools::waitFor([&] { return AtSpi::focused(field); }, patience));
        // Capitals with Shift held: the compositor's keymap and modifiers
        // make the text.
        const QString typed = QStringLiteral("Milch holen");
        for (const QChar c : typed) {
            if (c.isUpper())
                send(QStringLiteral("key %1 1").arg(shiftKey));
            key(letterKey(c.toLower()));
            if (c.isUpper())
                send(QStringLiteral("key %1 0").arg(shiftKey));
        }
        key(returnKey);
        QVERIFY2(X11Tools::waitFor([&] { return todayFile().contains(typed); }, patience),
                 qPrintable(QStringLiteral("the native window got «%1»").arg(keysOfTheNativeWindow())));
        QCOMPARE(keysOfTheNativeWindow(), QString());
    }

    void escapeThroughTheCompositorClosesIt()
    {
        // The click handed the open island the keyboard; the native window
        // had it before and must not keep it.
        QVERIFY(m_opened);
        send(QStringLiteral("key %1 1").arg(escapeKey));
        send(QStringLiteral("key %1 0").arg(escapeKey));
        const QImage shot = waitForScreen([this](const QImage& s) { return notNative(s).height() < m_closed.height() + 30; });
        const QRect after = notNative(shot);
        QVERIFY2(after.height() < m_closed.height() + 30,
                 qPrintable(QStringLiteral("%1x%2 after Escape").arg(after.width()).arg(after.height())));
        QCOMPARE(keysOfTheNativeWindow(), QString());
    }

    void aPermissionCardIsAnsweredAndTheKeysGoBack_data()
    {
        QTest::addColumn<QList<int>>("answer"); // key codes pressed in turn and let go the other way; empty: a click
        QTest::addColumn<QString>("decision");
        QTest::newRow("Strg+Eingabe") << QList<int>{controlKey, returnKey} << QStringLiteral("allow");
        QTest::newRow("Escape") << QList<int>{escapeKey} << QStringLiteral("deny");
        QTest::newRow("click") << QList<int>() << QStringLiteral("allow");
    }

    void aPermissionCardIsAnsweredAndTheKeysGoBack()
    {
        // The agent asks through its hook while the native window has the
        // keyboard: the island opens with the card and takes the keys, which
        // answer it once it is armed, or a click does. Then the keyboard goes
        // back: what is typed reaches the native window, every key of it,
        // and nothing before did.
        QFETCH(QList<int>, answer);
        QFETCH(QString, decision);
        QVERIFY(m_opened);
        moveTo({screenWidth / 2, screenHeight - 100});
        QVERIFY(closedNow(waitForScreen([this](const QImage& s) { return closedNow(s); })));
        const QString before = keysOfTheNativeWindow();

        QProcess hook;
        QVERIFY(PermissionRequest::ask(hook, m_app.processEnvironment()));
        QVERIFY2(X11Tools::waitFor([] { return !PermissionRequest::allowButton().extents.isEmpty(); }, patience),
                 "no card with «Erlauben» on the island");

        // Each press until the agent has its answer: the card is armed a
        // moment after it shows, and it grows into its place.
        const auto answered = [&] {
            if (answer.isEmpty()) {
                const AtSpi::Node allow = PermissionRequest::allowButton();
                const QPoint p = allow.extents.center();
                moveTo(p);
                if (!X11Tools::waitFor([&] { return (xPointer() - p).manhattanLength() <= 1; }, patience))
                    return false;
                send(QStringLiteral("button 1"));
                send(QStringLiteral("button 0"));
            } else {
                for (const int code : answer)
                    send(QStringLiteral("key %1 1").arg(code));
                for (auto code = answer.crbegin(); code != answer.crend(); ++code)
                    send(QStringLiteral("key %1 0").arg(*code));
            }
            return hook.waitForFinished(2000);
        };
        QVERIFY2(X11Tools::waitFor(answered, patience), "the card was not answered");
        QCOMPARE(PermissionRequest::decision(hook), decision);

        // The keyboard goes back with the card: typing goes on the moment the
        // card has gone from the island (and the island has closed, where a
        // key answered it), and every key of it reaches the native window.
        QVERIFY(X11Tools::waitFor([] { return PermissionRequest::allowButton().extents.isEmpty(); }, patience));
        if (!answer.isEmpty())
            QVERIFY(closedNow(waitForScreen([this](const QImage& s) { return closedNow(s); })));
        const QString typed = QStringLiteral("abcdefgh");
        for (const QChar c : typed)
            key(letterKey(c));
        QVERIFY2(X11Tools::waitFor([&] { return keysOfTheNativeWindow().size() >= before.size() + typed.size(); }, patience),
                 qPrintable(QStringLiteral("the native window got «%1»").arg(keysOfTheNativeWindow().mid(before.size()))));
        QCOMPARE(keysOfTheNativeWindow(), before + typed);
    }
};

QTEST_GUILESS_MAIN(TstWaylandSession)
#include "tst_wayland_session.moc"
