// The island's pointer watch on a real X server: a movement reaches it even
// when it came while the watch waited for an answer of the server, the way
// asking whether the button is held does between two movements.

#include "platform/x11/island_x11.h"
#include "platform/x11/xcb_util.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

#include <xcb/xtest.h>

#include "x11_tools.h"

namespace {

/// Runs the event loop as the program does (it sleeps when idle) until
/// `done` or the patience runs out.
bool runLoopUntil(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(20);
    QTimer::singleShot(patience, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

/// The server has done everything sent on `c` so far.
void roundTrip(xcb_connection_t* c)
{
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace

class TstPointerWatchX11 final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void movementDuringAnAnswerIsNotLeftWaiting_data()
    {
        QTest::addColumn<bool>("askFirst");
        QTest::newRow("moved while idle") << false;
        QTest::newRow("moved while an answer was awaited") << true;
    }

    void movementDuringAnAnswerIsNotLeftWaiting()
    {
        QFETCH(bool, askFirst);
        X11_TOOLS_REQUIRE();
        X11PointerWatch watch;
        QVERIFY(watch.available());
        int moves = 0;
        connect(&watch, &PointerWatch::moved, this, [&moves] { ++moves; });
        watch.start();
        watch.leftButtonHeld(); // its selection is in place
        xcb_connection_t* hand = Xcb::ownConnection();
        QVERIFY(hand);
        const xcb_window_t root = Xcb::rootOf(hand);
        static int x = 100;
        x += 37;
        xcb_test_fake_input(hand, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, static_cast<int16_t>(x), 200, 0);
        roundTrip(hand);
        // The movement's event is on its way to the watch. A question asked
        // now reads it off the socket together with the answer, and nothing
        // more comes: the pointer rests.
        if (askFirst)
            watch.leftButtonHeld();
        QVERIFY2(runLoopUntil([&moves] { return moves > 0; }), "the movement never reached the watch");
        xcb_disconnect(hand);
        watch.stop();
    }
};

QTEST_MAIN(TstPointerWatchX11)
#include "tst_pointer_watch_x11.moc"
