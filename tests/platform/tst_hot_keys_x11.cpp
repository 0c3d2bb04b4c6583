#include "core/defaults.h"
#include "core/hot_keys.h"
#include "platform/x11/hot_key_grabber_x11.h"
#include "support/patience.h"

#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>

namespace {

// Keys of an evdev keymap, as Xvfb and Xorg use it.
constexpr quint8 kControlL = 37;
constexpr quint8 kAltL = 64;
constexpr quint8 kSuperL = 133;
constexpr quint8 kCapsLock = 66;

/// A second X client, as another program holding shortcuts would be.
class OtherClient {
public:
    OtherClient()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~OtherClient() { xcb_disconnect(m_connection); }
    bool grab(quint8 keycode, quint16 modifiers)
    {
        xcb_generic_error_t* error = xcb_request_check(
            m_connection, xcb_grab_key_checked(m_connection, 1, m_root, modifiers, keycode, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return !error;
    }
    void key(quint8 keycode, bool down)
    {
        xcb_test_fake_input(m_connection, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE,
                            0, 0, 0);
    }
    void chord(std::initializer_list<quint8> keys)
    {
        for (quint8 k : keys)
            key(k, true);
        for (auto it = std::rbegin(keys); it != std::rend(keys); ++it)
            key(*it, false);
        xcb_aux_sync();
    }
    void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root;
};

} // namespace

class TestHotKeysX11 final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        qunsetenv("WAYLAND_DISPLAY");
        qunsetenv("XDG_SESSION_TYPE");
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X server");
    }

    void refusedCombinationIsUnavailable()
    {
        OtherClient other;
        const quint16 mods = X11HotKeyGrabber::nativeModifiers(6400);
        QVERIFY(other.grab(31, mods)); // Strg+Alt+Super+I, before Quellix asks for it

        X11HotKeyGrabber grabber;
        QVERIFY(grabber.connected());
        Defaults store(QStringLiteral("hotkeys-x11-refused"));
        store.removeAll();
        HotKeys keys(store);
        keys.setRegistrar(&grabber);
        keys.setEnabledRule([](HotKeyAction a) { return a == HotKeyAction::toggleIsland || a == HotKeyAction::grid; });
        keys.refresh();
        QCOMPARE(keys.unavailable(), QSet<HotKeyAction>{HotKeyAction::toggleIsland});

        // Moving the island to a free combination makes it work again.
        keys.change(HotKeyAction::toggleIsland, Shortcut{34, 6400 | Shortcut::shift});
        QVERIFY(keys.unavailable().isEmpty());
        keys.setRegistrar(nullptr);
    }

    void pressReachesHandlerWhateverTheLocks()
    {
        X11HotKeyGrabber grabber;
        Defaults store(QStringLiteral("hotkeys-x11-press"));
        store.removeAll();
        HotKeys keys(store);
        keys.setRegistrar(&grabber);
        keys.setEnabledRule([](HotKeyAction a) { return a == HotKeyAction::grid; });
        int fired = 0;
        keys.handlers.insert(HotKeyAction::grid, [&] { ++fired; });
        keys.refresh();
        QVERIFY(keys.unavailable().isEmpty());

        OtherClient other;
        const quint8 g = quint8(*HotKeyGrabber::nativeKeyCode(5));
        other.chord({kControlL, kAltL, kSuperL, g});
        QTRY_COMPARE_WITH_TIMEOUT(fired, 1, patience);

        other.chord({kCapsLock});
        other.chord({kControlL, kAltL, kSuperL, g});
        other.chord({kCapsLock});
        QTRY_COMPARE_WITH_TIMEOUT(fired, 2, patience);

        // Without the grab the press goes elsewhere. The island's chord
        // after it, grabbed, is heard later than that press would have been.
        int island = 0;
        keys.handlers.insert(HotKeyAction::toggleIsland, [&] { ++island; });
        keys.setEnabledRule([](HotKeyAction a) { return a == HotKeyAction::toggleIsland; });
        keys.refresh();
        QVERIFY(keys.unavailable().isEmpty());
        other.chord({kControlL, kAltL, kSuperL, g});
        other.chord({kControlL, kAltL, kSuperL, quint8(*HotKeyGrabber::nativeKeyCode(34))});
        QTRY_COMPARE_WITH_TIMEOUT(island, 1, patience);
        QCOMPARE(fired, 2);
        keys.setRegistrar(nullptr);
    }

    void keyNamesFollowTheLayout()
    {
        X11HotKeyGrabber grabber;
        Defaults store(QStringLiteral("hotkeys-x11-names"));
        HotKeys keys(store);
        keys.setRegistrar(&grabber);
        QCOMPARE(Shortcut::keyName(0), QStringLiteral("A"));
        QCOMPARE((Shortcut{34, 6400}).display(), QStringLiteral("Strg+Alt+Super+I"));
        QCOMPARE((Shortcut{23, 2816}).display(), QStringLiteral("Alt+Umschalt+Super+5"));
        QCOMPARE(Shortcut::keyName(49), QStringLiteral("Leertaste"));
        keys.setRegistrar(nullptr);
    }

    void factoryOnWaylandAsksThePortal()
    {
        // No portal on this bus: the desktop's own notice, with XWayland there.
        qputenv("XDG_SESSION_TYPE", "wayland");
        qputenv("XDG_CURRENT_DESKTOP", "KDE");
        auto grabber = HotKeyGrabber::create();
        qunsetenv("XDG_SESSION_TYPE");
        qunsetenv("XDG_CURRENT_DESKTOP");
        QTRY_VERIFY_WITH_TIMEOUT(!grabber->available(), patience);
        QCOMPARE(grabber->notice(), QStringLiteral("Globale Kurzbefehle brauchen unter Wayland KDE Plasma 5.27 oder neuer "
                                                   "(Kurzbefehle über das Desktop-Portal) oder eine X11-Sitzung."));
        QVERIFY(!grabber->grab(0, Shortcut{34, 6400}));
        QVERIFY(HotKeyGrabber::create()->available());
    }
};

QTEST_GUILESS_MAIN(TestHotKeysX11)
#include "tst_hot_keys_x11.moc"
