// The window-system layer against a real X server with openbox: what it
// lists is what wmctrl and xprop say, and what it asks for happens.

#include "platform/x11/island_x11.h"
#include "platform/x11/window_system_x11.h"
#include "platform/x11/xcb_util.h"
#include "support/x11_redirect.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "x11_tools.h"

namespace {

using X11Tools::run;
using X11Tools::waitFor;

/// waitFor() for what the window system reports by its own signals: the
/// loop goes to sleep between looks, as the program's does. Events that one
/// of its reply waits left in xcb's queue are read only then, and a qWait()
/// loop never sleeps.
bool waitSleeping(const std::function<bool()>& condition)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > patience)
            return false;
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

/// The number the next request on `c` gets: what went out in between two
/// calls is the difference less one.
unsigned nextRequest(xcb_connection_t* c)
{
    const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(c);
    std::free(xcb_get_input_focus_reply(c, cookie, nullptr));
    return cookie.sequence;
}

class Counting final : public QWindow {
public:
    int presses = 0;
    /// Where the last press was, on the screen.
    QPoint lastAt;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        lastAt = event->globalPosition().toPoint();
    }
};

} // namespace

class TstWindowSystemX11 final : public QObject {
    Q_OBJECT
    std::unique_ptr<X11WindowSystem> ws;
    // Every active window the window system has reported, from its start.
    std::unique_ptr<QSignalSpy> reported;
    QProcess message;
    Counting window;

    std::optional<ClientWindow> byTitle(const QString& title)
    {
        for (const ClientWindow& c : ws->clients()) {
            if (c.title == title)
                return c;
        }
        return std::nullopt;
    }

private Q_SLOTS:
    void initTestCase()
    {
        X11_TOOLS_REQUIRE("wmctrl", "xprop", "xmessage", "xdotool");
        ws = std::make_unique<X11WindowSystem>();
        reported = std::make_unique<QSignalSpy>(ws.get(), &WindowSystem::activeWindowChanged);
        QVERIFY(waitFor([this] { return ws->available(); }));
        message.start(QStringLiteral("xmessage"), {QStringLiteral("-name"), QStringLiteral("probe"), QStringLiteral("-title"),
                                                   QStringLiteral("Nachricht"), QStringLiteral("-geometry"),
                                                   QStringLiteral("300x200+100+100"), QStringLiteral("Hallo")});
        window.setTitle(QStringLiteral("Qt ") + QChar(0x202E) + QStringLiteral("Fenster"));
        window.setGeometry(600, 300, 320, 240);
        window.show();
        QVERIFY(waitFor([this] { return byTitle(QStringLiteral("Nachricht")).has_value(); }));
    }

    void cleanupTestCase()
    {
        message.kill();
        message.waitForFinished(2000);
    }

    void listsWhatTheWindowManagerLists()
    {
        // wmctrl -lpx: id, desktop, pid, instance.class, host, title.
        const QString list = run(QStringLiteral("wmctrl"), {QStringLiteral("-lpx")});
        const QList<ClientWindow> clients = ws->clients();
        int compared = 0;
        for (const QString& line : list.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList f = line.simplified().split(QLatin1Char(' '));
            const quint32 id = f.at(0).toUInt(nullptr, 16);
            const auto it = std::find_if(clients.begin(), clients.end(), [id](const ClientWindow& c) { return c.id == id; });
            QVERIFY2(it != clients.end(), qPrintable(line));
            QCOMPARE(it->wmInstance + QLatin1Char('.') + it->wmClass, f.at(3));
            if (f.at(2) != QLatin1String("0"))
                QCOMPARE(QString::number(it->pid), f.at(2));
            ++compared;
        }
        QCOMPARE(compared, clients.size());
        const auto note = byTitle(QStringLiteral("Nachricht"));
        QVERIFY(note);
        // Xaw does not name its process; the server does.
        QCOMPARE(note->pid, message.processId());
        QVERIFY(note->isTaskbarWindow());
        QVERIFY(note->extents.top() > 0);
        const auto own = byTitle(QStringLiteral("Qt ⟨U+202E⟩Fenster"));
        QVERIFY2(own, "a title is plain text with its format characters shown");
        QCOMPARE(own->pid, QCoreApplication::applicationPid());
        QCOMPARE(ws->stacking().size(), clients.size());
        QCOMPARE(ws->clientAt(note->frame.center()), note->id);
    }

    void movesMinimisesAndActivates()
    {
        const auto note = byTitle(QStringLiteral("Nachricht"));
        QVERIFY(note);
        // A quick change away and back may reach the window system as one
        // look that finds nothing new. So that the note's activation is news
        // to it, the test's own window is made active first, and reported so.
        auto lastReported = [this] { return reported->isEmpty() ? 0u : reported->last().at(0).toUInt(); };
        const auto own = quint32(window.winId());
        ws->activate(own);
        QVERIFY(waitSleeping([&] { return lastReported() == own; }));
        ws->move(note->id, QRect(40, 50, 500, 400));
        QVERIFY(waitFor([&] { return ws->client(note->id)->frame == QRect(40, 50, 500, 400); }));
        ws->minimize(note->id);
        QVERIFY(waitFor([&] { return ws->client(note->id)->minimized; }));
        QVERIFY(run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(note->id), QStringLiteral("_NET_WM_STATE")})
                    .contains(QStringLiteral("_NET_WM_STATE_HIDDEN")));
        ws->activate(note->id);
        QVERIFY(waitFor([&] { return !ws->client(note->id)->minimized && ws->activeWindow() == note->id; }));
        QVERIFY(waitSleeping([&] { return lastReported() == note->id; }));
        // Window pictures are kept while a lease is held, and only then:
        // without a compositing manager no window keeps a pixmap after.
        QVERIFY(!x11Redirected(note->id));
        {
            const WindowSystem::PictureLease first = ws->keepPictures();
            WindowSystem::PictureLease second = ws->keepPictures();
            QVERIFY(first && second && ws->keepingPictures());
            QVERIFY(x11Redirected(note->id));
            // Openbox animates the frame back from its icon: the picture
            // takes the frame's full shape once that has ended.
            QImage picture;
            QVERIFY2(waitFor([&] {
                         picture = ws->picture(note->id, QSize(250, 250));
                         return picture.width() == 250 && picture.height() > 150;
                     }),
                     qPrintable(QStringLiteral("%1x%2").arg(picture.width()).arg(picture.height())));
            QVERIFY(picture.height() <= 250);
            second.reset();
            QVERIFY(x11Redirected(note->id));
        }
        QVERIFY(!ws->keepingPictures());
        QVERIFY(!x11Redirected(note->id));
        QVERIFY(ws->picture(note->id, QSize(250, 250)).isNull());
    }

    void screensAreMonitorsLessStruts()
    {
        const auto note = byTitle(QStringLiteral("Nachricht"));
        QVERIFY(note);
        const QRect before = ws->screens().first().available;
        // A panel 30 pixels high along the bottom of the whole width.
        run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(note->id), QStringLiteral("-f"),
                                      QStringLiteral("_NET_WM_STRUT_PARTIAL"), QStringLiteral("32c"), QStringLiteral("-set"),
                                      QStringLiteral("_NET_WM_STRUT_PARTIAL"),
                                      QStringLiteral("0,0,0,30,0,0,0,0,0,0,0,%1").arg(before.width() - 1)});
        QVERIFY(waitFor([&] { return ws->screens().first().available.height() == before.height() - 30; }));
        QCOMPARE(ws->screens().first().available.top(), before.top());
    }

    void altPressIsTakenOrPassedOn()
    {
        QVERIFY(ws->setMoveGrab(true));
        const QPoint inside = window.geometry().center();
        bool take = false;
        QPoint pressedAt;
        connect(ws.get(), &WindowSystem::grabPressed, this, [&](const QPoint& at, quint32) {
            pressedAt = at;
            if (take)
                ws->acceptGrab();
        });
        run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(inside.x()), QString::number(inside.y())});
        // Not taken: the press goes on to the window below.
        run(QStringLiteral("xdotool"), {QStringLiteral("keydown"), QStringLiteral("alt"), QStringLiteral("click"),
                                        QStringLiteral("1"), QStringLiteral("keyup"), QStringLiteral("alt")});
        QVERIFY(waitFor([&] { return window.presses == 1; }));
        QCOMPARE(pressedAt, inside);
        // Taken: the window never sees it.
        take = true;
        QSignalSpy released(ws.get(), &WindowSystem::grabReleased);
        run(QStringLiteral("xdotool"), {QStringLiteral("keydown"), QStringLiteral("alt"), QStringLiteral("click"),
                                        QStringLiteral("1"), QStringLiteral("keyup"), QStringLiteral("alt")});
        QVERIFY(waitSleeping([&] { return released.size() == 1; }));
        // A press passed on elsewhere after it reaches the window later than
        // the taken one would have.
        take = false;
        const QPoint later = inside + QPoint(10, 10);
        run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(later.x()), QString::number(later.y())});
        run(QStringLiteral("xdotool"), {QStringLiteral("keydown"), QStringLiteral("alt"), QStringLiteral("click"),
                                        QStringLiteral("1"), QStringLiteral("keyup"), QStringLiteral("alt")});
        QVERIFY2(waitFor([&] { return window.lastAt == later; }), "the press passed on never reached the window");
        QCOMPARE(window.presses, 2);
        QVERIFY(ws->setMoveGrab(false));
    }

    void atomsAreTheServersAndAskedOnce()
    {
        const auto serverAtom = [](xcb_connection_t* c, const char* name) {
            Xcb::Reply<xcb_intern_atom_reply_t> r(
                xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(std::strlen(name)), name), nullptr));
            return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        };
        xcb_connection_t* qt = IslandX11::qtConnection();
        xcb_connection_t* own = Xcb::ownConnection();
        QVERIFY(qt && own);
        const char* batch[] = {"_NET_WM_STATE", "QUELLIX_TEST_FRESH_ATOM", "_NET_WM_DESKTOP"};
        Xcb::internAtoms(own, {batch[0], batch[1], batch[2]});
        const unsigned before = nextRequest(own);
        for (const char* name : batch)
            QCOMPARE(Xcb::atom(own, name), serverAtom(qt, name));
        QCOMPARE(nextRequest(own), before + 1);
        // One not asked for before is asked once, then known.
        const unsigned first = nextRequest(own);
        const xcb_atom_t late = Xcb::atom(own, "QUELLIX_TEST_LATE_ATOM");
        QCOMPARE(late, serverAtom(qt, "QUELLIX_TEST_LATE_ATOM"));
        QCOMPARE(Xcb::atom(own, "QUELLIX_TEST_LATE_ATOM"), late);
        QCOMPARE(nextRequest(own), first + 2);
        xcb_disconnect(own);
    }

    void compositingFollowsTheManagerAndIsNotAskedEachTime()
    {
        // openbox alone composites nothing; a client that takes the
        // compositing manager's selection stands for one that starts.
        X11IslandWindowSystem island(IslandX11::qtConnection());
        QVERIFY(!island.compositing());
        xcb_connection_t* qt = IslandX11::qtConnection();
        const unsigned before = nextRequest(qt);
        for (int i = 0; i < 20; ++i)
            QVERIFY(!island.compositing());
        QCOMPARE(nextRequest(qt), before + 1);

        xcb_connection_t* manager = Xcb::ownConnection();
        QVERIFY(manager);
        const xcb_window_t w = xcb_generate_id(manager);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(manager)).data;
        xcb_create_window(manager, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(manager, w, Xcb::atom(manager, "_NET_WM_CM_S0"), XCB_CURRENT_TIME);
        xcb_flush(manager);
        QVERIFY(waitFor([&island] { return island.compositing(); }));
        // It goes with its connection.
        xcb_disconnect(manager);
        QVERIFY(waitFor([&island] { return !island.compositing(); }));
    }
};

QTEST_MAIN(TstWindowSystemX11)
#include "tst_window_system_x11.moc"
