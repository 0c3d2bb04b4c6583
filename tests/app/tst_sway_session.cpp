// The real program in a sway login: a headless sway with XWayland, a native
// Wayland terminal (foot) over the whole screen with the keyboard, and the
// session variables sway hands every program. What the user sees is read
// with grim (the compositor's screen copy); the keys come through the
// compositor's virtual keyboard (wtype), so they land where sway sends them.
// The island opens by its action, as a key bound in sway runs it, and by a
// click: the pointer is sway's own seat cursor (`swaymsg seat seat0 cursor`),
// on a virtual pointer device that the headless compositor lacks otherwise.
// Where the island's fields are comes from the accessibility bus, as a screen
// reader has them.

#include "app/set_up_user.h"
#include "permission_request.h"
#include "program_log.h"
#include "support/accessibility_bus.h"
#include "support/atspi_tree.h"
#include "support/notifier_watcher.h"
#include "wayland_pictures.h"
#include "x11_tools.h"

#include <QColor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace WaylandPictures;

constexpr int screenWidth = 1280;
constexpr int screenHeight = 800;

QString tool(const char* name)
{
    const QString found = QStandardPaths::findExecutable(QLatin1String(name));
    if (!found.isEmpty())
        return found;
    // The desktop's services (its portals) live outside the PATH.
    const QString libexec = QStringLiteral("/usr/libexec/") + QLatin1String(name);
    return QFileInfo(libexec).isExecutable() ? libexec : QString();
}

} // namespace

class TstSwaySession final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_sway;
    QProcess m_app;
    QProcess m_terminal;
    QProcess m_pointer;
    QProcess m_portal;
    QProcess m_portalBackend;
    QProcess m_pipewire;
    QProcessEnvironment m_wayland;
    QStringList m_asSway; // sway refuses to run as root: it runs as nobody then
    QString m_ipc;
    NotifierWatcher m_watcher;
    ProgramLog m_log;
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

    /// The first window of sway's tree that `matches`, depth first; empty
    /// when there is none.
    QJsonObject swayNode(const std::function<bool(const QJsonObject&)>& matches)
    {
        const QJsonDocument tree = QJsonDocument::fromJson(
            client(tool("swaymsg"), {QStringLiteral("-s"), m_ipc, QStringLiteral("-t"), QStringLiteral("get_tree")}).toUtf8());
        std::function<QJsonObject(const QJsonObject&)> find = [&](const QJsonObject& node) -> QJsonObject {
            if (matches(node))
                return node;
            for (const char* list : {"nodes", "floating_nodes"}) {
                for (const QJsonValue& child : node.value(QLatin1String(list)).toArray()) {
                    const QJsonObject found = find(child.toObject());
                    if (!found.isEmpty())
                        return found;
                }
            }
            return {};
        };
        return find(tree.object());
    }

    /// The app id (or X class) of the window sway has given the keyboard.
    QString focusedWindow()
    {
        const QJsonObject node = swayNode([](const QJsonObject& n) { return n.value(QStringLiteral("focused")).toBool(); });
        const QString app = node.value(QStringLiteral("app_id")).toString();
        return !app.isEmpty() ? app : node.value(QStringLiteral("window_properties")).toObject().value(QStringLiteral("class")).toString();
    }

    QString island() const { return X11Tools::windowsNamed(QStringLiteral("Quellix Insel")).value(0); }

    /// Where sway shows the window titled `title`; empty while it has none.
    QRect windowRect(const QString& title)
    {
        const QJsonObject r = swayNode([&](const QJsonObject& n) { return n.value(QStringLiteral("name")).toString() == title; })
                                  .value(QStringLiteral("rect")).toObject();
        return QRect(r.value(QStringLiteral("x")).toInt(), r.value(QStringLiteral("y")).toInt(), r.value(QStringLiteral("width")).toInt(),
                     r.value(QStringLiteral("height")).toInt());
    }

    QString sway(const QStringList& command) { return client(tool("swaymsg"), QStringList{QStringLiteral("-s"), m_ipc} + command); }

    /// Where XWayland has the pointer: it follows only over X windows.
    static QPoint xPointer()
    {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("x:(-?\\d+) y:(-?\\d+)"))
                                              .match(X11Tools::run(tool("xdotool"), {QStringLiteral("getmouselocation")}));
        return m.hasMatch() ? QPoint(m.captured(1).toInt(), m.captured(2).toInt()) : QPoint(-1, -1);
    }

    /// A left click of sway's seat cursor at `p`: the compositor hands it to
    /// the surface on top there. Over an X window the press waits until
    /// XWayland has the pointer there.
    void click(const QPoint& p, bool overX = true)
    {
        sway({QStringLiteral("seat"), QStringLiteral("seat0"), QStringLiteral("cursor"), QStringLiteral("set"),
              QString::number(p.x()), QString::number(p.y())});
        if (overX)
            QVERIFY2(X11Tools::waitFor([&] { return (xPointer() - p).manhattanLength() <= 1; }, patience),
                     qPrintable(QStringLiteral("XWayland has the pointer at %1,%2").arg(xPointer().x()).arg(xPointer().y())));
        for (const char* what : {"press", "release"})
            sway({QStringLiteral("seat"), QStringLiteral("seat0"), QStringLiteral("cursor"), QLatin1String(what),
                  QStringLiteral("button1")});
    }

    bool closedNow(const QImage& s) const { return notNative(s).height() < m_closed.height() + 30; }

    /// The showing text field named `name` in the island (not a heading of
    /// the same name); empty extents while there is none.
    static AtSpi::Node field(const QString& name)
    {
        for (const AtSpi::Node& n : AtSpi::showingIn(QStringLiteral("Quellix"), QStringLiteral("Quellix Insel"))) {
            if (n.name == name && (n.role == u"text" || n.role == u"entry"))
                return n;
        }
        return {};
    }

    /// The text of an editable field the accessibility bus names.
    static QString fieldText(const AtSpi::Node& field) { return AtSpi::text(field); }

    QString todayFile() const
    {
        QFile f(qEnvironmentVariable("APP_DATA") + QStringLiteral("/today.json"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    /// What a native program reads from the clipboard now (wl-paste).
    QString pasted() { return client(tool("wl-paste"), {QStringLiteral("--no-newline")}); }

    /// The clipboard's bytes in one type, as a native program pastes them.
    QByteArray pastedBytes(const QString& type)
    {
        QProcess p;
        p.setProcessEnvironment(m_wayland);
        p.start(tool("wl-paste"), {QStringLiteral("--no-newline"), QStringLiteral("--type"), type});
        if (!p.waitForFinished(patience)) {
            p.kill();
            p.waitForFinished();
            return {};
        }
        return p.exitCode() == 0 ? p.readAllStandardOutput() : QByteArray();
    }

    QString pictures() const { return path("Bilder"); }

    /// Starts the program anew (it reads the desktop's services at start).
    void restartApp()
    {
        m_app.terminate();
        QVERIFY(m_app.waitForFinished(patience));
        QVERIFY(X11Tools::waitFor([this] { return island().isEmpty(); }, patience));
        m_app.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), QStringList());
        QVERIFY(m_app.waitForStarted());
        QVERIFY(X11Tools::waitFor([this] { return !island().isEmpty(); }, patience));
    }

    /// Clicks the entry `label` of the program's tray menu as a host does
    /// that shows the exported menu (the program keeps it built).
    bool clickTrayEntry(const QString& label)
    {
        if (m_watcher.registered.isEmpty())
            return false;
        const QString item = m_watcher.registered.constLast();
        QDBusConnection bus = QDBusConnection::sessionBus();
        const auto call = [&](const QString& method, const QVariantList& args) {
            QDBusMessage m = QDBusMessage::createMethodCall(item, QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"), method);
            m.setArguments(args);
            return bus.call(m, QDBus::Block, patience);
        };
        const QDBusMessage layout = call(QStringLiteral("GetLayout"), {0, -1, QStringList{QStringLiteral("label")}});
        if (layout.type() != QDBusMessage::ReplyMessage)
            return false;
        int found = -1;
        NotifierWatcher::walk(qvariant_cast<QDBusArgument>(layout.arguments().value(1)), [&](int id, const QString& text) {
            if (QString(text).remove(QLatin1Char('&')) == label)
                found = id;
        });
        if (found < 0)
            return false;
        return call(QStringLiteral("Event"), {found, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u}).type()
            == QDBusMessage::ReplyMessage;
    }

    /// Every name the island shows until `wanted` is among them; all it
    /// showed meanwhile.
    QStringList islandSays(const QString& wanted)
    {
        QStringList said;
        X11Tools::waitFor([&] {
            for (const AtSpi::Node& n : AtSpi::showingIn(QStringLiteral("Quellix"), QStringLiteral("Quellix Insel"))) {
                if (!n.name.isEmpty() && !said.contains(n.name))
                    said << n.name;
            }
            return said.contains(wanted);
        }, patience);
        return said;
    }

private Q_SLOTS:
    void initTestCase()
    {
        for (const char* name : {"sway", "swaymsg", "Xwayland", "grim", "wtype", "foot", "xhost", "xdotool", "xwininfo", "wl-copy", "wl-paste"}) {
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
        // The window files are dragged from floats in a corner, out of the
        // terminal's way.
        config.write("xwayland force\noutput HEADLESS-1 resolution 1280x800 position 0 0 bg #202080 solid_color\n"
                     "default_border none\nfocus_follows_mouse no\n"
                     "for_window [title=\"Ziehquelle\"] floating enable, move position 60 560\n");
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

        {
            Defaults suite(Prefs::suiteName());
            // The fields the clicks go into: Today's task field and note,
            // the quick note tile on the tools page, the assistant's question;
            // the agent's cards; the screenshots and the edge dial for what
            // this session lacks.
            // The links and downloads for the clipboard's roads.
            // The clipboard's history, for what native programs copy.
            setUpUser(suite, {QStringLiteral("island"), QStringLiteral("today"), QStringLiteral("agent"), QStringLiteral("assistant"),
                              QStringLiteral("screenshots"), QStringLiteral("dial"), QStringLiteral("links"), QStringLiteral("downloads"),
                              QStringLiteral("clipboard")});
            QVERIFY(QDir().mkpath(pictures()));
            suite.set(QStringLiteral("downloads.folder"), pictures());
            onlyTiles(suite, {QStringLiteral("quickNote")});
            for (const char* flag : {"modules.assistantMigrated", "modules.screenshotsMigrated", "modules.downloadsMigrated"})
                suite.set(QString::fromLatin1(flag), true);
            suite.set(QStringLiteral("island.hover"), false);
            suite.sync();
        }
        // The desktop's accessibility on, as for a screen reader: the
        // program's fields are found by their names.
        QVERIFY2(AccessibilityBus::switchOn(), "needs at-spi2-core (scripts/install-deps.sh)");
        QProcessEnvironment session = m_wayland;
        session.insert(QStringLiteral("DISPLAY"), display);
        session.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("sway"));
        session.insert(QStringLiteral("SWAYSOCK"), m_ipc);
        // What the clipboard's watch saw, for a failure's report.
        session.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("ch.tarnwick.quellix.clipboard.wayland.debug=true"));
        // The bar's tray, as swaybar offers one: the program's menu is
        // reached over the bus.
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &m_watcher,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        QVERIFY(bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        m_app.setProcessEnvironment(session);
        m_app.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        m_log.follow(m_app);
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
        // The seat's pointer: without one sway moves and clicks nothing.
        if (QLatin1String(QUELLIX_SWAY_POINTER).isEmpty())
            QSKIP("needs libwayland-dev at build time for the compositor's pointer");
        m_pointer.setProcessEnvironment(m_wayland);
        m_pointer.start(QStringLiteral(QUELLIX_SWAY_POINTER), QStringList());
        QVERIFY(m_pointer.waitForStarted());
        QVERIFY2(X11Tools::waitFor([this] {
            return sway({QStringLiteral("-t"), QStringLiteral("get_seats")}).contains(QStringLiteral("virtual_pointer"));
        }, patience), m_pointer.readAllStandardError().constData());
        // Only once it has the keyboard: what is typed then lands there.
        QVERIFY(X11Tools::waitFor([this] { return focusedWindow() == QStringLiteral("foot"); }, patience));
        type({QStringLiteral("vorher"), QStringLiteral("-k"), QStringLiteral("Return")});
        QVERIFY(X11Tools::waitFor([this] { return typedIntoTerminal() == QStringLiteral("vorher\n"); }, patience));
    }

    void cleanupTestCase()
    {
        m_pointer.closeWriteChannel();
        X11Tools::endAll({&m_pointer, &m_terminal, &m_app, &m_portal, &m_portalBackend, &m_pipewire, &m_sway});
    }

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
        // text at full brightness above that dim (under it about 150; the
        // first page's grey hint is about 217).
        const QImage shot = waitForScreen([this, inner](const QImage& s) {
            return notNative(s).height() > m_closed.height() + 60 && !isBright(s.pixel(2, screenHeight - 2))
                && brightest(s, inner(s)) > 200;
        });
        const QRect open = notNative(shot);
        QVERIFY2(open.height() > m_closed.height() + 60, qPrintable(QStringLiteral("%1x%2").arg(open.width()).arg(open.height())));
        QVERIFY(!isBright(shot.pixel(2, screenHeight - 2)));
        QVERIFY2(brightest(shot, inner(shot)) > 200,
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

    void clickedFieldTakesTheKeys_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("needed"); // a field the island always has with these modules
        // Return adds the task; the note keeps what is typed.
        QTest::newRow("task") << QStringLiteral("Heute") << QStringLiteral("Aufgabe hinzufügen") << QStringLiteral("Milch holen")
                              << true;
        QTest::newRow("note") << QStringLiteral("Heute") << QStringLiteral("Notiz") << QStringLiteral("Brief an Anna") << true;
        QTest::newRow("quick note") << QStringLiteral("Werkzeuge") << QStringLiteral("Schnellnotiz")
                                    << QStringLiteral("Idee zum Garten") << false;
        QTest::newRow("assistant") << QStringLiteral("Fragen") << QStringLiteral("Frag etwas oder sag, was ich tun soll")
                                   << QStringLiteral("Wie warm wird es") << false;
    }

    void clickedFieldTakesTheKeys()
    {
        // The terminal has the keyboard; a click on the pill opens the
        // island, a click on a tab and one into a field give that field the
        // keys: what is typed lands there and never in the terminal.
        QFETCH(QString, tab);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(bool, needed);
        QVERIFY(!m_closed.isEmpty());
        const QString before = typedIntoTerminal();
        QVERIFY(closedNow(waitForScreen([this](const QImage& s) { return closedNow(s); })));
        QVERIFY(X11Tools::waitFor([this] { return focusedWindow() == QStringLiteral("foot"); }, patience));

        click({screenWidth / 2, m_closed.top() + m_closed.height() / 2});
        const QString program = QStringLiteral("Quellix");
        const QString window = QStringLiteral("Quellix Insel");
        // Open, at rest in its place: the picture shows it open, its tabs
        // are there (Heute is, with its module).
        QVERIFY2(!closedNow(waitForScreen([this](const QImage& s) {
                     return notNative(s).height() > m_closed.height() + 60 && !isBright(s.pixel(2, screenHeight - 2));
                 })),
                 "the click on the pill did not open the island");
        QVERIFY(X11Tools::waitFor([&] { return !AtSpi::findIn(program, window, QStringLiteral("Heute")).extents.isEmpty(); },
                                  patience));
        AtSpi::Node found;
        const auto shown = [&](const std::function<AtSpi::Node()>& find) {
            return X11Tools::waitFor([&] { return !(found = find()).extents.isEmpty(); }, needed ? patience : 5000);
        };
        const bool there = shown([&] { return AtSpi::findIn(program, window, tab); }) && (click(found.extents.center()), true)
            && shown([&] { return TstSwaySession::field(field); });
        if (!there) {
            type({QStringLiteral("-k"), QStringLiteral("Escape")});
            QVERIFY(closedNow(waitForScreen([this](const QImage& s) { return closedNow(s); })));
            QVERIFY2(!needed, qPrintable(QStringLiteral("no field «%1» on «%2»").arg(field, tab)));
            QSKIP(qPrintable(QStringLiteral("the island shows no field «%1» on «%2» here").arg(field, tab)));
        }
        click(found.extents.center());
        type({typed});
        const bool question = field.startsWith(QStringLiteral("Frag etwas"));
        // Return adds the task and puts the quick note into Today's note;
        // the note and the question keep what is typed.
        if (field == QStringLiteral("Aufgabe hinzufügen") || field == QStringLiteral("Schnellnotiz"))
            type({QStringLiteral("-k"), QStringLiteral("Return")});
        // Read back from the program: the task and the notes in the day's
        // file, the question in its field.
        const auto arrived = [&] { return question ? fieldText(found) == typed : todayFile().contains(typed); };
        QVERIFY2(X11Tools::waitFor(arrived, patience),
                 qPrintable(QStringLiteral("«%1» did not reach the field «%2»; the terminal has «%3»")
                                .arg(typed, field, typedIntoTerminal())));

        // Escape closes the island and gives the keyboard back: what is typed
        // next lands in the terminal, on a line of its own (a stray key
        // before would stand in front of it).
        type({QStringLiteral("-k"), QStringLiteral("Escape")});
        const QImage shot = waitForScreen([this](const QImage& s) { return closedNow(s); });
        QVERIFY2(closedNow(shot), qPrintable(QStringLiteral("%1 high after Escape").arg(notNative(shot).height())));
        type({QStringLiteral("danach"), QStringLiteral("-k"), QStringLiteral("Return")});
        QVERIFY(X11Tools::waitFor([&] { return typedIntoTerminal().endsWith(u'\n') && typedIntoTerminal().size() > before.size(); },
                                  patience));
        QCOMPARE(typedIntoTerminal(), before + QStringLiteral("danach\n"));
    }

    void aPermissionCardIsAnsweredAndTheKeysGoBack_data()
    {
        QTest::addColumn<QStringList>("answer"); // wtype's arguments; empty: a click on «Erlauben»
        QTest::addColumn<QString>("decision");
        QTest::newRow("Strg+Eingabe") << QStringList{QStringLiteral("-M"), QStringLiteral("ctrl"), QStringLiteral("-k"),
                                                     QStringLiteral("Return"), QStringLiteral("-m"), QStringLiteral("ctrl")}
                                      << QStringLiteral("allow");
        QTest::newRow("Escape") << QStringList{QStringLiteral("-k"), QStringLiteral("Escape")} << QStringLiteral("deny");
        QTest::newRow("click") << QStringList() << QStringLiteral("allow");
    }

    void aPermissionCardIsAnsweredAndTheKeysGoBack()
    {
        // The agent asks through its hook while the user types in the
        // terminal: the island opens with the card and takes the keyboard.
        // The card's keys answer it (once it is armed), or a click does; then
        // the keys go back to the terminal at once, the island open or not,
        // and nothing typed there is lost.
        QFETCH(QStringList, answer);
        QFETCH(QString, decision);
        QVERIFY(!m_closed.isEmpty());
        QVERIFY(closedNow(waitForScreen([this](const QImage& s) { return closedNow(s); })));
        QVERIFY(X11Tools::waitFor([this] { return focusedWindow() == QStringLiteral("foot"); }, patience));
        const QString before = typedIntoTerminal();

        QProcess hook;
        QVERIFY(PermissionRequest::ask(hook, m_app.processEnvironment()));
        QVERIFY2(X11Tools::waitFor([] { return !PermissionRequest::allowButton().extents.isEmpty(); }, patience),
                 "no card with «Erlauben» on the island");
        QVERIFY(X11Tools::waitFor([this] { return focusedWindow() != QStringLiteral("foot"); }, patience));

        // Each press until the agent has its answer: the card grows into its
        // place while the island opens.
        const auto answered = [&] {
            if (!answer.isEmpty()) {
                type(answer);
            } else {
                const AtSpi::Node allow = PermissionRequest::allowButton();
                click(allow.extents.center());
            }
            return hook.waitForFinished(2000);
        };
        QVERIFY2(X11Tools::waitFor(answered, patience), "the card was not answered");
        QCOMPARE(PermissionRequest::decision(hook), decision);

        // The keys go back to the terminal; the very first of them arrive.
        QVERIFY(X11Tools::waitFor([this] { return focusedWindow() == QStringLiteral("foot"); }, patience));
        type({QStringLiteral("danach"), QStringLiteral("-k"), QStringLiteral("Return")});
        QVERIFY2(X11Tools::waitFor([&] { return typedIntoTerminal().endsWith(u'\n') && typedIntoTerminal().size() > before.size(); },
                                   patience),
                 qPrintable(QStringLiteral("the terminal got «%1»").arg(typedIntoTerminal().mid(before.size()))));
        QCOMPARE(typedIntoTerminal(), before + QStringLiteral("danach\n"));
        // Answered under the pointer, it stays open: a click away closes it.
        click({screenWidth / 2, screenHeight - 50}, false);
        QVERIFY(closedNow(waitForScreen([this](const QImage& s) { return closedNow(s); })));
    }

    void aKeyTypedAtOnceAfterTheAnswerReachesTheTerminal_data()
    {
        QTest::addColumn<bool>("card"); // a permission card answered, else the island closed
        QTest::addColumn<QStringList>("answer"); // wtype's arguments
        const QStringList allow{QStringLiteral("-M"), QStringLiteral("ctrl"), QStringLiteral("-k"), QStringLiteral("Return"),
                                QStringLiteral("-m"), QStringLiteral("ctrl")};
        const QStringList escape{QStringLiteral("-k"), QStringLiteral("Escape")};
        QTest::newRow("card, Strg+Eingabe") << true << allow;
        QTest::newRow("card, Escape") << true << escape;
        QTest::newRow("island, Escape") << false << escape;
    }

    void aKeyTypedAtOnceAfterTheAnswerReachesTheTerminal()
    {
        // The user answers the card (or closes the island) and types a key
        // with no pause at all: the compositor sends it to the island's
        // keyboard window before the program has read the answer. It reaches
        // the terminal all the same, before what is typed next, and nothing
        // else does: what follows arrives as typed (no modifier stays held).
        QFETCH(bool, card);
        QFETCH(QStringList, answer);
        QVERIFY(!m_closed.isEmpty());
        QVERIFY(closedNow(waitForScreen([this](const QImage& s) { return closedNow(s); })));
        QVERIFY(X11Tools::waitFor([this] { return focusedWindow() == QStringLiteral("foot"); }, patience));
        const QString before = typedIntoTerminal();
        const QStringList typed = answer + QStringList{QStringLiteral("z")};

        QProcess hook;
        if (card) {
            QVERIFY(PermissionRequest::ask(hook, m_app.processEnvironment()));
            QVERIFY2(X11Tools::waitFor([] { return !PermissionRequest::allowButton().extents.isEmpty(); }, patience),
                     "no card with «Erlauben» on the island");
            QVERIFY(X11Tools::waitFor([this] { return focusedWindow() != QStringLiteral("foot"); }, patience));
            // Until the card is armed its keys answer nothing, and what
            // follows them stays on the island.
            QVERIFY2(X11Tools::waitFor([&] {
                type(typed);
                return hook.waitForFinished(2000);
            }, patience), "the card was not answered");
        } else {
            action(QStringLiteral("toggleIsland"));
            QVERIFY(!closedNow(waitForScreen([this](const QImage& s) { return notNative(s).height() > m_closed.height() + 60; })));
            QVERIFY(X11Tools::waitFor([this] { return focusedWindow() != QStringLiteral("foot"); }, patience));
            type(typed);
            QVERIFY(closedNow(waitForScreen([this](const QImage& s) { return closedNow(s); })));
        }
        // The terminal hands on whole lines: the keys show with the next.
        QVERIFY(X11Tools::waitFor([this] { return focusedWindow() == QStringLiteral("foot"); }, patience));
        type({QStringLiteral("danach"), QStringLiteral("-k"), QStringLiteral("Return")});
        QVERIFY(X11Tools::waitFor([&] { return typedIntoTerminal().endsWith(u'\n') && typedIntoTerminal().size() > before.size(); },
                                  patience));
        QCOMPARE(typedIntoTerminal(), before + QStringLiteral("zdanach\n"));
        if (card) {
            // Answered under the pointer, it may stay open: a click away closes it.
            click({screenWidth / 2, screenHeight - 50}, false);
            QVERIFY(closedNow(waitForScreen([this](const QImage& s) { return closedNow(s); })));
        }
    }

    void filesDraggedFromANativeProgramAreShelvedAndEachDragEnds()
    {
        // A native program drags a file (as a file manager does) onto the
        // pill: the drop targets open, and the file dropped on «Ablegen»
        // lands on the shelf; the targets go with the drop. The program hears
        // each drag end (the compositor hands it the island's answer), so
        // that it drags again: ten drags in a row, each its own file.
        QVERIFY(!m_closed.isEmpty());
        if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqwayland-generic.so")))
            QSKIP("needs qt6-wayland for the native drag source");
        QVERIFY(closedNow(waitForScreen([this](const QImage& s) { return closedNow(s); })));
        constexpr int drags = 10;
        for (int i = 1; i <= drags; ++i) {
            QFile file(path("Bericht-%1.txt").replace(QStringLiteral("%1"), QString::number(i)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Quartalsbericht " + QByteArray::number(i) + "\n");
        }

        QProcess source;
        QProcessEnvironment native = m_wayland;
        native.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        source.setProcessEnvironment(native);
        source.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        source.start(QStringLiteral(QUELLIX_BIN_DIR "/wayland_window"), {QStringLiteral("#c80000"), QString(), path("Bericht-%1.txt")});
        QVERIFY(source.waitForStarted());
        QRect from;
        QVERIFY2(X11Tools::waitFor([&] { return !(from = windowRect(QStringLiteral("Ziehquelle"))).isEmpty(); }, patience),
                 "the drag source never showed");
        QString ends;
        const auto ended = [&](int drag) {
            ends += QString::fromUtf8(source.readAllStandardOutput());
            return ends.contains(QStringLiteral("Zug %1 beendet").arg(drag));
        };

        // Pressed in the source and carried to the pill in steps, as a hand
        // moves; then onto the shelf's target and let go. The pointer device
        // itself moves: the compositor's cursor commands carry no drag.
        const auto moveTo = [this](const QPoint& p) {
            m_pointer.write(QStringLiteral("move %1 %2 %3 %4\n").arg(p.x()).arg(p.y()).arg(screenWidth).arg(screenHeight).toUtf8());
            m_pointer.waitForBytesWritten();
        };
        const auto button = [this](bool down) {
            m_pointer.write(down ? "button 1\n" : "button 0\n");
            m_pointer.waitForBytesWritten();
        };
        const auto carry = [&](const QPoint& a, const QPoint& b) {
            for (int i = 1; i <= 12; ++i) {
                moveTo(a + (b - a) * i / 12);
                QTest::qWait(20);
            }
        };
        const QString program = QStringLiteral("Quellix");
        const QString window = QStringLiteral("Quellix Insel");
        const QString target = QStringLiteral("Ablegen, In die Ablage");
        // A click away from the island closes it and gives the terminal the
        // keyboard again.
        const auto putAway = [this] {
            click({screenWidth / 2, screenHeight - 50}, false);
            QVERIFY(closedNow(waitForScreen([this](const QImage& s) { return closedNow(s); })));
            QVERIFY(X11Tools::waitFor([this] { return focusedWindow() == QStringLiteral("foot"); }, patience));
        };
        for (int drag = 1; drag <= drags; ++drag) {
            moveTo(from.center());
            QTest::qWait(50);
            button(true);
            const QPoint pill(screenWidth / 2, m_closed.top() + m_closed.height() / 2);
            carry(from.center(), pill);
            AtSpi::Node shelf;
            const bool opened = X11Tools::waitFor([&] {
                moveTo(pill + QPoint(1, 0));
                moveTo(pill);
                return !(shelf = AtSpi::findIn(program, window, target)).extents.isEmpty();
            }, patience);
            if (opened) {
                // Let go only once the target shows the drag over it: the drop
                // goes where the island last answered the compositor's position,
                // and on a crowded machine that answer comes after the pointer.
                const QPoint at = shelf.extents.center();
                const QPoint probe(at.x(), shelf.extents.top() + 5);
                carry(pill, at);
                const bool targeted = X11Tools::waitFor([&] {
                    moveTo(at + QPoint(1, 0));
                    moveTo(at);
                    const QImage s = screenshot();
                    return !s.isNull() && s.rect().contains(probe) && QColor(s.pixel(probe)).hsvSaturation() > 120;
                }, patience);
                if (!targeted)
                    qWarning("the shelf's target never showed the drag over it");
            }
            button(false);
            QVERIFY2(opened, qPrintable(QStringLiteral("drag %1 did not open the drop targets; the source said: %2").arg(drag).arg(ends)));

            QStringList said;
            const QString count = QStringLiteral("%1 in der Ablage").arg(drag);
            const auto shelved = [&] {
                for (const AtSpi::Node& n : AtSpi::showingIn(program, window)) {
                    if (!n.name.isEmpty() && !said.contains(n.name))
                        said << n.name;
                }
                return said.contains(count);
            };
            QVERIFY2(X11Tools::waitFor(shelved, patience), qPrintable(QStringLiteral("drag %1: ").arg(drag) + said.join(QStringLiteral(" | "))));
            QVERIFY2(X11Tools::waitFor([&] { return AtSpi::findIn(program, window, target).extents.isEmpty(); }, patience),
                     "the drop targets stayed after the drop");
            // The source hears that its drag ended, and that the copy was taken.
            if (!X11Tools::waitFor([&] { return ended(drag); }, patience)) {
                // wlroots before 0.16 forgets the drop's window as the drag
                // ends, before any X program can answer the drop, and so
                // drops every answer: the source's drag never ends there,
                // whatever the program does (its answer comes from the window
                // the drop went to).
                const QString forgotten = QStringLiteral("ignoring XdndFinished client message because it doesn't match the finished drag focus window ID");
                if (log().contains(forgotten)) {
                    source.kill();
                    source.waitForFinished();
                    putAway();
                    QSKIP("this compositor (wlroots before 0.16) drops an X program's answer to a native drag: the source never hears its end");
                }
                QFAIL(qPrintable(QStringLiteral("drag %1 never ended for its source; it said: «%2»").arg(drag).arg(ends)));
            }
            QVERIFY2(ends.contains(QStringLiteral("Zug %1 beendet: kopiert").arg(drag)), qPrintable(ends));
            putAway();
        }
        source.kill();
        source.waitForFinished();
    }

    void aLinkCopiedInTheTerminalIsCleanedFromTheTray()
    {
        // The user copies a link in a native program, and cleans it from
        // the tray while that program keeps the keyboard. The compositor
        // hands an X program the clipboard only while it has the keyboard:
        // the program takes it for the read and the write and gives it back.
        QVERIFY(!m_closed.isEmpty());
        QVERIFY(X11Tools::waitFor([this] { return focusedWindow() == QStringLiteral("foot"); }, patience));
        const QString before = typedIntoTerminal();
        const QString link = QStringLiteral("https://example.com/artikel?id=7&utm_source=newsletter&fbclid=abc");
        const QString clean = QStringLiteral("https://example.com/artikel?id=7");
        client(tool("wl-copy"), {link});
        QVERIFY2(X11Tools::waitFor([&] { return pasted() == link; }, patience), qPrintable(pasted()));
        QVERIFY2(X11Tools::waitFor([this] { return !m_watcher.registered.isEmpty(); }, patience), "the program put no item in the tray");

        QVERIFY2(clickTrayEntry(QStringLiteral("Kopierten Link bereinigen")), "no tray entry «Kopierten Link bereinigen»");
        const QString copied = QStringLiteral("Bereinigter Link kopiert");
        const QStringList said = islandSays(copied);
        QVERIFY2(said.contains(copied), qPrintable(said.join(QStringLiteral(" | ")) + QStringLiteral("; pasted: ") + pasted()));
        // What it said is what a native program pastes.
        QCOMPARE(pasted(), clean);
        // The keyboard is back with the terminal, and nothing typed is lost.
        QVERIFY(X11Tools::waitFor([this] { return focusedWindow() == QStringLiteral("foot"); }, patience));
        type({QStringLiteral("danach"), QStringLiteral("-k"), QStringLiteral("Return")});
        QVERIFY(X11Tools::waitFor([&] { return typedIntoTerminal().size() > before.size() && typedIntoTerminal().endsWith(u'\n'); },
                                  patience));
        QCOMPARE(typedIntoTerminal(), before + QStringLiteral("danach\n"));
    }

    void theDownloadPagePastesALinkCopiedInTheTerminal()
    {
        // Laden, opened from the tray; the link the native terminal's user
        // copied comes in by the page's paste button.
        QVERIFY(!m_closed.isEmpty());
        QVERIFY(closedNow(waitForScreen([this](const QImage& s) { return closedNow(s); })));
        QVERIFY(X11Tools::waitFor([this] { return focusedWindow() == QStringLiteral("foot"); }, patience));
        const QString link = QStringLiteral("https://vimeo.com/76979871");
        client(tool("wl-copy"), {link});
        QVERIFY2(X11Tools::waitFor([&] { return pasted() == link; }, patience), qPrintable(pasted()));

        QVERIFY2(clickTrayEntry(QStringLiteral("Seite «Laden» öffnen")), "no tray entry «Seite «Laden» öffnen»");
        const QString program = QStringLiteral("Quellix");
        const QString window = QStringLiteral("Quellix Insel");
        AtSpi::Node paste;
        QVERIFY2(X11Tools::waitFor([&] {
            return !(paste = AtSpi::findIn(program, window, QStringLiteral("Link aus der Zwischenablage einfügen"))).extents.isEmpty();
        }, patience), "the page Laden shows no paste button");
        const auto field = [&] {
            for (const AtSpi::Node& n : AtSpi::showingIn(program, window)) {
                if (n.name == u"Link" && (n.role == u"text" || n.role == u"entry"))
                    return n;
            }
            return AtSpi::Node();
        };
        QVERIFY(X11Tools::waitFor([&] { return !field().extents.isEmpty(); }, patience));
        // Pressed until it lands: the button moves while the island grows.
        const auto pasteTakes = [&] {
            paste = AtSpi::findIn(program, window, QStringLiteral("Link aus der Zwischenablage einfügen"));
            click(paste.extents.center());
            return X11Tools::waitFor([&] { return fieldText(field()) == link; }, 3000);
        };
        QVERIFY2(X11Tools::waitFor(pasteTakes, patience),
                 qPrintable(fieldText(field()) + QStringLiteral("; the island says: ") + islandSays(QString()).join(QStringLiteral(" | "))));
        // A click away closes the island; the terminal has the keyboard.
        click({screenWidth / 2, screenHeight - 50}, false);
        QVERIFY(closedNow(waitForScreen([this](const QImage& s) { return closedNow(s); })));
        QVERIFY(X11Tools::waitFor([this] { return focusedWindow() == QStringLiteral("foot"); }, patience));
    }

    void theHistorySeesWhatANativeProgramCopies()
    {
        // The terminal's user copies; the clipboard window lists it. The
        // window opens only after the copy: the history saw it by itself.
        QVERIFY(X11Tools::waitFor([this] { return focusedWindow() == QStringLiteral("foot"); }, patience));
        const QString text = QStringLiteral("Notiz aus dem Terminal 4711");
        client(tool("wl-copy"), {text});
        QVERIFY2(X11Tools::waitFor([&] { return pasted() == text; }, patience), qPrintable(pasted()));
        action(QStringLiteral("clipboard"));
        QStringList names;
        QVERIFY2(X11Tools::waitFor([&] {
            names.clear();
            for (const AtSpi::Node& n : AtSpi::showingIn(QStringLiteral("Quellix"), QStringLiteral("Zwischenablage")))
                names << n.name;
            return names.contains(text);
        }, patience), qPrintable(names.join(QStringLiteral(" | ")) + QStringLiteral(" windows: ")
                                 + X11Tools::windowsNamed(QStringLiteral("Zwischenablage")).join(u',')));
        QVERIFY(!names.contains(QStringLiteral("Noch nichts kopiert")));
        sway({QStringLiteral("[title=\"^Zwischenablage$\"]"), QStringLiteral("kill")});
        QVERIFY(X11Tools::waitFor([this] { return focusedWindow() == QStringLiteral("foot"); }, patience));
    }

    void aScreenshotByShortcutIsInTheClipboardEveryTime()
    {
        // The desktop's screenshot portal, as a sway login has it (its
        // backend takes the picture with grim); the program finds it at start.
        for (const char* name : {"xdg-desktop-portal", "xdg-desktop-portal-wlr"}) {
            if (tool(name).isEmpty())
                QSKIP(qPrintable(QStringLiteral("needs %1 (scripts/install-deps.sh)").arg(QLatin1String(name))));
        }
        QProcessEnvironment env = m_wayland;
        env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("sway"));
        // The backend speaks to PipeWire for its screen casts, and will not
        // start without one.
        if (tool("pipewire").isEmpty())
            QSKIP("needs pipewire (scripts/install-deps.sh)");
        m_pipewire.setProcessEnvironment(env);
        m_pipewire.start(tool("pipewire"), QStringList());
        QVERIFY(m_pipewire.waitForStarted());
        QVERIFY(X11Tools::waitFor([] { return QFile::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + u"/pipewire-0"); }, patience));
        m_portalBackend.setProcessEnvironment(env);
        m_portalBackend.setProcessChannelMode(QProcess::ForwardedChannels);
        m_portalBackend.start(tool("xdg-desktop-portal-wlr"), {QStringLiteral("-r"), QStringLiteral("-l"), QStringLiteral("ERROR")});
        QVERIFY(m_portalBackend.waitForStarted());
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        QVERIFY(X11Tools::waitFor([bus] { return bus->isServiceRegistered(QStringLiteral("org.freedesktop.impl.portal.desktop.wlr")); }, patience));
        m_portal.setProcessEnvironment(env);
        m_portal.setProcessChannelMode(QProcess::ForwardedChannels);
        m_portal.start(tool("xdg-desktop-portal"), {QStringLiteral("-r")});
        QVERIFY(m_portal.waitForStarted());
        QVERIFY(X11Tools::waitFor([bus] { return bus->isServiceRegistered(QStringLiteral("org.freedesktop.portal.Desktop")); }, patience));
        // The portal takes its name before it has set up its interfaces (on
        // a crowded machine, seconds before): the program is started once
        // the screenshot interface answers, as at a login whose portal is up.
        const auto screenshotAnswers = [] {
            QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                              QStringLiteral("/org/freedesktop/portal/desktop"),
                                                              QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
            get << QStringLiteral("org.freedesktop.portal.Screenshot") << QStringLiteral("version");
            return QDBusConnection::sessionBus().call(get, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage;
        };
        QVERIFY2(X11Tools::waitFor(screenshotAnswers, 60000), "the portal never offered its screenshot interface");
        restartApp();

        const QString copied = QStringLiteral("Bildschirmfoto gesichert und kopiert");
        const QStringList titles{copied, QStringLiteral("Bildschirmfoto gesichert, aber nicht kopiert"),
                                 QStringLiteral("Bildschirmfoto gesichert, vielleicht nicht kopiert")};
        QDir folder(pictures());
        int inClipboard = 0;
        for (int shot = 0; shot < 20; ++shot) {
            // A native program has the keyboard, as when the key is pressed.
            QVERIFY(X11Tools::waitFor([this] { return focusedWindow() == QStringLiteral("foot"); }, patience));
            const QStringList before = folder.entryList({QStringLiteral("*.png")}, QDir::Files);
            action(QStringLiteral("captureScreen"));
            QString file;
            QVERIFY2(X11Tools::waitFor([&] {
                const QStringList now = folder.entryList({QStringLiteral("*.png")}, QDir::Files);
                for (const QString& name : now) {
                    if (!before.contains(name))
                        file = name;
                }
                return !file.isEmpty();
            }, 30000), qPrintable(QStringLiteral("shot %1 saved nothing").arg(shot)));
            // The card, for this file: what it says of the copy.
            QString title;
            QStringList said;
            const bool carded = X11Tools::waitFor([&] {
                bool named = false;
                title.clear();
                said.clear();
                for (const AtSpi::Node& n : AtSpi::showingIn(QStringLiteral("Quellix"), QStringLiteral("Quellix Insel"))) {
                    said << n.name;
                    if (titles.contains(n.name))
                        title = n.name;
                    const QString shown = QString(n.name).remove(u'…');
                    named = named || (shown.contains(QRegularExpression(QStringLiteral("\\d{4}"))) && file.startsWith(shown));
                }
                return named && !title.isEmpty();
            }, patience);
            if (!carded)
                QFAIL(qPrintable(QStringLiteral("shot %1: the island says %2").arg(shot).arg(said.join(u'|'))));
            QFile saved(folder.filePath(file));
            QVERIFY(saved.open(QIODevice::ReadOnly));
            const QByteArray bytes = saved.readAll();
            const QByteArray pasted = pastedBytes(QStringLiteral("image/png"));
            if (title == copied) {
                QVERIFY2(pasted == bytes, qPrintable(QStringLiteral("shot %1: «kopiert», and a native program pastes %2 of %3 bytes")
                                                         .arg(shot).arg(pasted.size()).arg(bytes.size())));
                ++inClipboard;
            } else {
                QVERIFY2(pasted != bytes, qPrintable(QStringLiteral("shot %1: «%2» with the picture pasteable").arg(shot).arg(title)));
            }
        }
        // sway lets clipboard programs at its clipboard: never refused.
        QCOMPARE(inClipboard, 20);
        // The next tests find the session without a screenshot portal.
        X11Tools::endAll({&m_portal, &m_portalBackend, &m_pipewire});
    }

    void laterLadenAsksForTextAndTheCompositorKeepsAnswering()
    {
        // The program's picture stays on the clipboard past its restart; the
        // page Laden looks at the clipboard when it opens. The compositor
        // answers its own clients all the while.
        const QByteArray picture = pastedBytes(QStringLiteral("image/png"));
        QVERIFY2(!picture.isEmpty(), "the clipboard holds no picture of the program");
        restartApp();
        QVERIFY(X11Tools::waitFor([this] { return focusedWindow() == QStringLiteral("foot"); }, patience));
        int slowest = 0;
        const auto answers = [&] {
            QElapsedTimer t;
            t.start();
            const QString version = sway({QStringLiteral("-t"), QStringLiteral("get_version")});
            slowest = std::max(slowest, int(t.elapsed()));
            return version.contains(QStringLiteral("sway"));
        };
        QVERIFY(answers());
        QVERIFY2(X11Tools::waitFor([&] { return answers() && clickTrayEntry(QStringLiteral("Seite «Laden» öffnen")); }, patience),
                 "no tray entry «Seite «Laden» öffnen»");
        const QString paste = QStringLiteral("Link aus der Zwischenablage einfügen");
        QVERIFY2(X11Tools::waitFor([&] {
            return answers() && !AtSpi::findIn(QStringLiteral("Quellix"), QStringLiteral("Quellix Insel"), paste).extents.isEmpty();
        }, patience), "the page Laden shows no paste button");
        // A while on the open page, as the user reads it.
        for (int round = 0; round < 20; ++round)
            QVERIFY(answers());
        QVERIFY2(slowest < 1000, qPrintable(QStringLiteral("sway took %1 ms to answer").arg(slowest)));
        // What the clipboard held is still there, untouched by the look.
        QCOMPARE(pastedBytes(QStringLiteral("image/png")), picture);
        click({screenWidth / 2, screenHeight - 50}, false);
        QVERIFY(closedNow(waitForScreen([this](const QImage& s) { return closedNow(s); })));
        QVERIFY(X11Tools::waitFor([this] { return focusedWindow() == QStringLiteral("foot"); }, patience));
    }

    void theLogHoldsNoLinePerOpening()
    {
        // The island opened a dozen times by now, by its shortcut, a click,
        // a card and a drag, its fields clicked: none of it is news for the
        // program's log.
        QVERIFY(m_opened);
        const QStringList refused = m_log.lines(QStringLiteral("requestActivate() called for"));
        QVERIFY2(refused.isEmpty(), qPrintable(QStringLiteral("%1 lines, the first: %2").arg(refused.size()).arg(refused.value(0))));
    }

    void aFreshStartSaysWhatThisSessionLacks()
    {
        // The program just started, its island barely on the screen, and the
        // area capture asked for at once (a shortcut pressed while the login
        // comes up). This session has no screenshot portal that answers, no
        // global shortcuts and no pointer at the screen's edge: the user
        // reads each, one after the other, the screenshot's with its reason.
        restartApp();
        if (QTest::currentTestFailed())
            return;
        action(QStringLiteral("captureArea"));
        const QString dial = QStringLiteral("Der Rand-Regler braucht eine X11-Sitzung.");
        QStringList said;
        QString screenshot;
        const auto allRead = [&] {
            for (const AtSpi::Node& n : AtSpi::showingIn(QStringLiteral("Quellix"), QStringLiteral("Quellix Insel"))) {
                if (n.name.isEmpty() || said.contains(n.name))
                    continue;
                said << n.name;
                if (n.name.startsWith(QStringLiteral("Bildschirmfoto")))
                    screenshot = n.name;
            }
            return !screenshot.isEmpty() && said.contains(dial)
                && std::any_of(said.cbegin(), said.cend(), [](const QString& t) { return t.contains(QStringLiteral("globalen Kurzbefehle")); });
        };
        QVERIFY2(X11Tools::waitFor(allRead, 60000), qPrintable(said.join(QStringLiteral(" | "))));
        // A reason, not the bare failure.
        QVERIFY2(screenshot != QStringLiteral("Bildschirmfoto fehlgeschlagen") && screenshot.size() > 40, qPrintable(screenshot));
    }

    void theWelcomeOffersNoShortcutThisSessionCannotTake()
    {
        // A first start: the welcome's first step. No program can take keys
        // under sway (no shortcuts portal): once the program knows, it names
        // the command to bind in sway's own settings, never the key.
        m_app.terminate();
        QVERIFY(m_app.waitForFinished(patience));
        {
            Defaults suite(Prefs::suiteName());
            suite.set(QStringLiteral("onboarded"), false);
            suite.set(QStringLiteral("setup.step"), 0);
            suite.sync();
        }
        m_app.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), QStringList());
        QVERIFY(m_app.waitForStarted());
        const QString welcome = QStringLiteral("Willkommen bei Quellix");
        QStringList said;
        const auto read = [&] {
            said.clear();
            for (const AtSpi::Node& n : AtSpi::showingIn(QStringLiteral("Quellix"), welcome))
                said << n.name;
            return said.filter(QStringLiteral("«quellix --action toggleIsland»")).size() == 1;
        };
        QVERIFY2(X11Tools::waitFor(read, patience), qPrintable(said.join(QStringLiteral(" | "))));
        QVERIFY2(said.filter(QStringLiteral("Super+I")).isEmpty(), qPrintable(said.join(QStringLiteral(" | "))));
    }
};

QTEST_GUILESS_MAIN(TstSwaySession)
#include "tst_sway_session.moc"
