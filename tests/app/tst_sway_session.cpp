// The real program in a sway login: a headless sway with XWayland, a native
// Wayland terminal (foot) over the whole screen with the keyboard, and the
// session variables sway hands every program. What the user sees is read
// with grim (the compositor's screen copy); the keys come through the
// compositor's virtual keyboard (wtype), so they land where sway sends them.
// The island opens by its action, as a key bound in sway runs it.

#include "app/set_up_user.h"
#include "wayland_pictures.h"
#include "x11_tools.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace WaylandPictures;

constexpr int screenWidth = 1280;
constexpr int screenHeight = 800;

QString tool(const char* name)
{
    return QStandardPaths::findExecutable(QLatin1String(name));
}

} // namespace

class TstSwaySession final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_sway;
    QProcess m_app;
    QProcess m_terminal;
    QProcessEnvironment m_wayland;
    QStringList m_asSway; // sway refuses to run as root: it runs as nobody then
    QString m_ipc;
    QRect m_closed;
    bool m_opened = false;

    QString path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

    QString log() const
    {
        QFile f(path("sway.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    /// Runs a client of the compositor to its end; its output.
    QString client(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.setProcessEnvironment(m_wayland);
        p.start(program, args);
        if (!p.waitForFinished(patience)) {
            p.kill();
            p.waitForFinished();
            return QString();
        }
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    /// What a sway user binds to a key (the shortcuts pane names it): the
    /// headless compositor has no pointer to click with.
    void action(const QString& name)
    {
        QProcess p;
        p.setProcessEnvironment(m_app.processEnvironment());
        p.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), {QStringLiteral("--action"), name});
        QVERIFY(p.waitForFinished(patience));
        QCOMPARE(p.exitCode(), 0);
    }

    /// Keys through the compositor's virtual keyboard. wtype hands the
    /// compositor its keymap and types at once, and the first key of a fresh
    /// keymap is lost: it lets the keymap settle first.
    void type(const QStringList& args) { client(tool("wtype"), QStringList{QStringLiteral("-s"), QStringLiteral("200")} + args); }

    /// What the compositor shows now; a null picture when it cannot say.
    QImage screenshot()
    {
        const QString file = path("shot.png");
        QFile::remove(file);
        client(tool("grim"), {file});
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }

    QImage waitForScreen(const std::function<bool(const QImage&)>& shows, int milliseconds = 15000)
    {
        QImage shot;
        X11Tools::waitFor([&] { return !(shot = screenshot()).isNull() && shows(shot); }, milliseconds);
        return shot;
    }

    QString typedIntoTerminal() const
    {
        QFile f(path("typed.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    /// The app id (or X class) of the window sway has given the keyboard.
    QString focusedWindow()
    {
        const QJsonDocument tree = QJsonDocument::fromJson(
            client(tool("swaymsg"), {QStringLiteral("-s"), m_ipc, QStringLiteral("-t"), QStringLiteral("get_tree")}).toUtf8());
        std::function<QString(const QJsonObject&)> find = [&find](const QJsonObject& node) -> QString {
            if (node.value(QStringLiteral("focused")).toBool()) {
                const QString app = node.value(QStringLiteral("app_id")).toString();
                return !app.isEmpty() ? app
                                      : node.value(QStringLiteral("window_properties")).toObject().value(QStringLiteral("class")).toString();
            }
            for (const char* list : {"nodes", "floating_nodes"}) {
                for (const QJsonValue& child : node.value(QLatin1String(list)).toArray()) {
                    const QString found = find(child.toObject());
                    if (!found.isEmpty())
                        return found;
                }
            }
            return {};
        };
        return find(tree.object());
    }

    QString island() const { return X11Tools::windowsNamed(QStringLiteral("Quellix Insel")).value(0); }

private Q_SLOTS:
    void initTestCase()
    {
        for (const char* name : {"sway", "swaymsg", "Xwayland", "grim", "wtype", "foot", "xhost", "xdotool", "xwininfo"}) {
            if (tool(name).isEmpty())
                QSKIP(qPrintable(QStringLiteral("needs %1 (scripts/install-deps.sh)").arg(QLatin1String(name))));
        }
        QVERIFY(m_dir.isValid());
        if (::getuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            if (!nobody || tool("setpriv").isEmpty())
                QSKIP("sway does not run as root, and there is no user nobody to run it as");
            m_asSway = {QStringLiteral("--reuid=%1").arg(nobody->pw_uid), QStringLiteral("--regid=%1").arg(nobody->pw_gid),
                        QStringLiteral("--clear-groups")};
            QVERIFY(::chown(qPrintable(m_dir.path()), nobody->pw_uid, nobody->pw_gid) == 0);
        }
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix"))) {
            QVERIFY(QDir().mkpath(QStringLiteral("/tmp/.X11-unix")));
            ::chmod("/tmp/.X11-unix", 01777);
        }
        QVERIFY(QDir().mkpath(path("run")));
        ::chmod(qPrintable(path("run")), 0700);
        if (!m_asSway.isEmpty())
            QVERIFY(::chown(qPrintable(path("run")), ::getpwnam("nobody")->pw_uid, ::getpwnam("nobody")->pw_gid) == 0);

        QFile config(path("config"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // The X server from the start, as in a login whose programs use it;
        // no bar, no borders, a blue desktop.
        config.write("xwayland force\noutput HEADLESS-1 resolution 1280x800 position 0 0 bg #202080 solid_color\n"
                     "default_border none\nfocus_follows_mouse no\n");
        config.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("SWAYSOCK"));
        QProcessEnvironment compositor = env;
        compositor.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("run"));
        compositor.insert(QStringLiteral("HOME"), m_dir.path());
        compositor.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
        compositor.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
        compositor.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
        m_sway.setProcessEnvironment(compositor);
        m_sway.setStandardOutputFile(path("sway.log"));
        m_sway.setStandardErrorFile(path("sway.log"), QIODevice::Append);
        QStringList args = m_asSway;
        if (!args.isEmpty())
            args << tool("sway");
        args << QStringLiteral("-d") << QStringLiteral("-c") << path("config");
        m_sway.start(m_asSway.isEmpty() ? tool("sway") : tool("setpriv"), args);
        QVERIFY(m_sway.waitForStarted());
        const QRegularExpression running(QStringLiteral("Running compositor on wayland display '([^']+)'"));
        const QRegularExpression xserver(QStringLiteral("Starting Xwayland on (:\\d+)"));
        QVERIFY2(X11Tools::waitFor([&] { return running.match(log()).hasMatch() && xserver.match(log()).hasMatch(); }, patience),
                 qPrintable(log().right(3000)));
        const QString display = xserver.match(log()).captured(1);
        // An absolute WAYLAND_DISPLAY: the clients keep runtime folders of their own.
        const QString socket = path("run") + QLatin1Char('/') + running.match(log()).captured(1);
        m_ipc = QDir(path("run")).entryList({QStringLiteral("sway-ipc.*")}, QDir::System).value(0);
        QVERIFY2(!m_ipc.isEmpty(), qPrintable(log().right(3000)));
        m_ipc = path("run") + QLatin1Char('/') + m_ipc;

        qputenv("DISPLAY", display.toLocal8Bit());
        if (!m_asSway.isEmpty()) {
            // XWayland lets in its own user only: this one is let in too.
            QVERIFY(X11Tools::waitFor([&] {
                QProcess xhost;
                QProcessEnvironment e = compositor;
                e.insert(QStringLiteral("DISPLAY"), display);
                xhost.setProcessEnvironment(e);
                xhost.start(tool("setpriv"), QStringList(m_asSway) << tool("xhost") << QStringLiteral("+si:localuser:root"));
                return xhost.waitForFinished(patience) && xhost.exitCode() == 0;
            }, patience));
        }
        QVERIFY2(X11Tools::waitFor([] { return !X11Tools::windowManagerCheck().isEmpty(); }, patience),
                 qPrintable(log().right(3000)));

        m_wayland = env;
        m_wayland.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
        m_wayland.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));

        setUpUser({QStringLiteral("island")});
        {
            Defaults suite(Prefs::suiteName());
            suite.set(QStringLiteral("island.hover"), false);
            suite.set(QStringLiteral("island.mascot"), false);
            suite.sync();
        }
        QProcessEnvironment session = m_wayland;
        session.insert(QStringLiteral("DISPLAY"), display);
        session.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("sway"));
        session.insert(QStringLiteral("SWAYSOCK"), m_ipc);
        m_app.setProcessEnvironment(session);
        m_app.setProcessChannelMode(QProcess::ForwardedChannels);
        m_app.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), QStringList());
        QVERIFY(m_app.waitForStarted());
        QVERIFY(X11Tools::waitFor([this] { return !island().isEmpty(); }, patience));

        // The terminal the user works in, over the whole screen: its text and
        // cursor in its own colour, so that the pictures show the island
        // alone; what it is typed goes to a file.
        const QString green = nativeColour.name().mid(1);
        m_terminal.setProcessEnvironment(m_wayland);
        m_terminal.setProcessChannelMode(QProcess::ForwardedChannels);
        m_terminal.start(tool("foot"), {QStringLiteral("-o"), QStringLiteral("colors.background=") + green,
                                        QStringLiteral("-o"), QStringLiteral("colors.foreground=") + green,
                                        QStringLiteral("-o"), QStringLiteral("cursor.color=%1 %1").arg(green),
                                        QStringLiteral("sh"), QStringLiteral("-c"),
                                        QStringLiteral("exec cat > '%1'").arg(path("typed.txt"))});
        QVERIFY(m_terminal.waitForStarted());
        // Only once it has the keyboard: what is typed then lands there.
        QVERIFY(X11Tools::waitFor([this] { return focusedWindow() == QStringLiteral("foot"); }, patience));
        type({QStringLiteral("vorher"), QStringLiteral("-k"), QStringLiteral("Return")});
        QVERIFY(X11Tools::waitFor([this] { return typedIntoTerminal() == QStringLiteral("vorher\n"); }, patience));
    }

    void cleanupTestCase() { X11Tools::endAll({&m_terminal, &m_app, &m_sway}); }

    void islandHangsAtTheTopCentreAboveTheTerminal()
    {
        // The start's notices (no global shortcuts here) show on the pill
        // for some seconds; the test goes on once it rests.
        const QImage shot = waitForScreen([](const QImage& s) {
            const QRect box = notNative(s);
            return isBright(s.pixel(4, screenHeight - 4)) && !box.isEmpty() && box.height() < 40;
        }, 40000);
        m_closed = notNative(shot);
        QVERIFY2(!m_closed.isEmpty() && m_closed.top() == 0,
                 qPrintable(QStringLiteral("island at %1,%2 %3x%4").arg(m_closed.x()).arg(m_closed.y())
                                .arg(m_closed.width()).arg(m_closed.height())));
        QVERIFY(qAbs(m_closed.left() + m_closed.right() + 1 - screenWidth) <= 2);
        QVERIFY(m_closed.width() > 40 && m_closed.height() < 40);
    }

    void itOpensAboveItsBackdrop()
    {
        QVERIFY(!m_closed.isEmpty());
        action(QStringLiteral("toggleIsland"));
        const auto inner = [](const QImage& s) { return notNative(s).adjusted(30, 30, -30, -30); };
        // Open, the desktop dimmed down to the far corner, and the island's
        // text at full brightness above that dim (under it about 150).
        const QImage shot = waitForScreen([this, inner](const QImage& s) {
            return notNative(s).height() > m_closed.height() + 60 && !isBright(s.pixel(2, screenHeight - 2))
                && brightest(s, inner(s)) > 230;
        });
        const QRect open = notNative(shot);
        QVERIFY2(open.height() > m_closed.height() + 60, qPrintable(QStringLiteral("%1x%2").arg(open.width()).arg(open.height())));
        QVERIFY(!isBright(shot.pixel(2, screenHeight - 2)));
        QVERIFY2(brightest(shot, inner(shot)) > 230,
                 qPrintable(QStringLiteral("brightest %1 in the open island").arg(brightest(shot, inner(shot)))));
        m_opened = true;
    }

    void keysGoToTheIslandNotTheTerminal()
    {
        // Opened by its shortcut, the island has the keyboard: what is typed
        // now must not reach the terminal (a Return there would run it), and
        // Escape closes the island.
        QVERIFY(m_opened);
        type({QStringLiteral("insel"), QStringLiteral("-k"), QStringLiteral("Return")});
        type({QStringLiteral("-k"), QStringLiteral("Escape")});
        const QImage shot = waitForScreen([this](const QImage& s) { return notNative(s).height() < m_closed.height() + 30; });
        QVERIFY2(notNative(shot).height() < m_closed.height() + 30,
                 qPrintable(QStringLiteral("%1 high after Escape").arg(notNative(shot).height())));
        // The keyboard back where it was: the terminal takes keys again.
        type({QStringLiteral("nachher"), QStringLiteral("-k"), QStringLiteral("Return")});
        QVERIFY(X11Tools::waitFor([this] { return typedIntoTerminal().endsWith(QStringLiteral("nachher\n")); }, patience));
        QCOMPARE(typedIntoTerminal(), QStringLiteral("vorher\nnachher\n"));
    }
};

QTEST_GUILESS_MAIN(TstSwaySession)
#include "tst_sway_session.moc"
