#include "platform/fake/key_intercept_fake.h"
#include "platform/x11/hot_key_grabber_x11.h"
#include "platform/x11/xcb_extensions.h"
#include "platform/x11/xcb_util.h"

#include <QHash>
#include <QTimer>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>

namespace {

// Caps Lock and Num Lock must not change whether a combination is taken.
constexpr std::array<quint16, 4> lockVariants{0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
constexpr quint16 lockBits = XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2;
constexpr quint8 evdevOffset = 8;

/// The modifier keys (X key codes of the evdev keymap): the left one is
/// pressed when a modifier is missing, either counts as held.
struct ModifierKeys {
    quint32 bit;
    quint8 left;
    quint8 right;
};
constexpr ModifierKeys modifierKeys[] = {{Shortcut::control, 29 + evdevOffset, 97 + evdevOffset},
                                         {Shortcut::option, 56 + evdevOffset, 100 + evdevOffset},
                                         {Shortcut::shift, 42 + evdevOffset, 54 + evdevOffset},
                                         {Shortcut::command, 125 + evdevOffset, 126 + evdevOffset}};

/// Core key grabs on the root window and XTest on a connection of its own.
/// The server's automatic repeat sends a release and a press with the same
/// time, which tells a held key from a second press.
/// How often, and how many times, a passed-on key is looked at until the
/// hand has let go of it.
constexpr int releasePollMs = 10;
constexpr int releaseTries = 50;

class X11KeyIntercept final : public KeyIntercept {
public:
    X11KeyIntercept()
    {
        m_c = Xcb::ownConnection();
        if (!m_c)
            return;
        m_x = XcbExtensions::get();
        const xcb_query_extension_reply_t* ext = m_x ? xcb_get_extension_data(m_c, m_x->test) : nullptr;
        if (!ext || !ext->present) {
            xcb_disconnect(m_c);
            m_c = nullptr;
            return;
        }
        m_root = Xcb::rootOf(m_c);
        m_events = new Xcb::EventReader(m_c, [this] { read(); }, this);
        m_events->setEnabled(true);
    }
    ~X11KeyIntercept() override
    {
        if (!m_c)
            return;
        for (const Shortcut& s : std::as_const(m_taken))
            ungrab(s);
        xcb_flush(m_c);
        delete m_events;
        xcb_disconnect(m_c);
    }

    bool available() const override { return m_c != nullptr; }

    QList<Shortcut> intercept(const QList<Shortcut>& combinations) override
    {
        if (!m_c)
            return combinations;
        for (const Shortcut& s : std::as_const(m_taken))
            ungrab(s);
        m_taken.clear();
        QList<Shortcut> refused;
        for (const Shortcut& s : combinations) {
            if (grab(s))
                m_taken.append(s);
            else
                refused.append(s);
        }
        xcb_flush(m_c);
        return refused;
    }

    void press(const Shortcut& combination) override
    {
        const auto key = HotKeyGrabber::nativeKeyCode(combination.keyCode);
        if (!m_c || !key)
            return;
        xcb_ungrab_keyboard(m_c, XCB_CURRENT_TIME);
        xcb_flush(m_c);
        pressOnceUp(combination, 0);
    }

private:
    /// The server drops a press of a key that is still down, so the key is
    /// passed on once the hand has let go of it (Control may stay down).
    void pressOnceUp(const Shortcut& combination, int tries)
    {
        const auto key = HotKeyGrabber::nativeKeyCode(combination.keyCode);
        if (!m_c || !key)
            return;
        Xcb::Reply<xcb_query_keymap_reply_t> now(xcb_query_keymap_reply(m_c, xcb_query_keymap(m_c), nullptr));
        const bool held = now && (now->keys[*key / 8] & (1 << (*key % 8)));
        if (held && tries < releaseTries) {
            QTimer::singleShot(releasePollMs, this, [this, combination, tries] { pressOnceUp(combination, tries + 1); });
            return;
        }
        pressNow(combination);
    }

    void pressNow(const Shortcut& combination)
    {
        const auto key = HotKeyGrabber::nativeKeyCode(combination.keyCode);
        if (!m_c || !key)
            return;
        // End the grab the press of a taken combination started, and let our
        // own key pass our passive grab.
        xcb_ungrab_keyboard(m_c, XCB_CURRENT_TIME);
        const bool taken = m_taken.contains(combination);
        if (taken)
            ungrab(combination);
        Xcb::Reply<xcb_query_keymap_reply_t> map(xcb_query_keymap_reply(m_c, xcb_query_keymap(m_c), nullptr));
        auto down = [&](quint8 code) { return map && (map->keys[code / 8] & (1 << (code % 8))); };
        QList<quint8> pressed;
        for (const ModifierKeys& m : modifierKeys) {
            const bool wanted = combination.modifiers & m.bit;
            for (quint8 code : {m.left, m.right}) {
                if (!wanted && down(code))
                    fake(XCB_KEY_RELEASE, code);
            }
            if (wanted && !down(m.left) && !down(m.right)) {
                fake(XCB_KEY_PRESS, m.left);
                pressed.append(m.left);
            }
        }
        fake(XCB_KEY_PRESS, quint8(*key));
        fake(XCB_KEY_RELEASE, quint8(*key));
        for (auto it = pressed.crbegin(); it != pressed.crend(); ++it)
            fake(XCB_KEY_RELEASE, *it);
        if (taken)
            grab(combination);
        xcb_flush(m_c);
    }

    void fake(quint8 type, quint8 code)
    {
        m_x->xcb_test_fake_input(m_c, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    bool grab(const Shortcut& s)
    {
        const auto key = HotKeyGrabber::nativeKeyCode(s.keyCode);
        if (!key)
            return false;
        const quint16 mods = X11HotKeyGrabber::nativeModifiers(s.modifiers);
        std::array<xcb_void_cookie_t, lockVariants.size()> cookies{};
        for (size_t i = 0; i < lockVariants.size(); ++i)
            cookies[i] = xcb_grab_key_checked(m_c, 0, m_root, mods | lockVariants[i], quint8(*key), XCB_GRAB_MODE_ASYNC,
                                              XCB_GRAB_MODE_ASYNC);
        bool refused = false;
        for (const xcb_void_cookie_t& cookie : cookies) {
            if (xcb_generic_error_t* error = xcb_request_check(m_c, cookie)) {
                refused = true;
                std::free(error);
            }
        }
        if (refused)
            ungrab(s);
        return !refused;
    }

    void ungrab(const Shortcut& s)
    {
        const auto key = HotKeyGrabber::nativeKeyCode(s.keyCode);
        if (!key)
            return;
        for (quint16 variant : lockVariants)
            xcb_ungrab_key(m_c, quint8(*key), m_root, X11HotKeyGrabber::nativeModifiers(s.modifiers) | variant);
    }

    void read()
    {
        while (xcb_generic_event_t* event = m_events->next()) {
            const quint8 type = event->response_type & 0x7f;
            if (type == XCB_KEY_RELEASE) {
                const auto* e = reinterpret_cast<xcb_key_release_event_t*>(event);
                m_released.insert(e->detail, e->time);
            } else if (type == XCB_KEY_PRESS) {
                const auto* e = reinterpret_cast<xcb_key_press_event_t*>(event);
                const quint16 mods = e->state & 0xff & ~lockBits;
                const bool repeat = m_released.value(e->detail, 0) == e->time;
                for (const Shortcut& s : std::as_const(m_taken)) {
                    const auto key = HotKeyGrabber::nativeKeyCode(s.keyCode);
                    if (key && *key == e->detail && X11HotKeyGrabber::nativeModifiers(s.modifiers) == mods) {
                        const Shortcut copy = s;
                        std::free(event);
                        event = nullptr;
                        Q_EMIT pressed(copy, repeat);
                        break;
                    }
                }
            }
            std::free(event);
        }
        if (xcb_connection_has_error(m_c))
            m_events->setEnabled(false);
    }

    xcb_connection_t* m_c = nullptr;
    /// XTEST's functions; set whenever m_c is.
    const XcbExtApi* m_x = nullptr;
    xcb_window_t m_root = 0;
    Xcb::EventReader* m_events = nullptr;
    QList<Shortcut> m_taken;
    QHash<quint8, xcb_timestamp_t> m_released;
};

} // namespace

std::unique_ptr<KeyIntercept> KeyIntercept::create()
{
    if (Xcb::isX11Session()) {
        auto x11 = std::make_unique<X11KeyIntercept>();
        if (x11->available())
            return x11;
    }
    return std::make_unique<FakeKeyIntercept>(false);
}
