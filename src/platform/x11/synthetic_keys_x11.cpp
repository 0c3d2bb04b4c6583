#include "platform/fake/synthetic_keys_fake.h"
#include "platform/own_key_events.h"
#include "platform/x11/xcb_extensions.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr xcb_keysym_t controlL = 0xffe3;
constexpr xcb_keysym_t shiftL = 0xffe1;
constexpr xcb_keysym_t altL = 0xffe9;
constexpr xcb_keysym_t superL = 0xffeb;

/// Keys of the keyboard map by their symbol: letters and digits as their
/// lower-case character, the rest by name.
xcb_keysym_t keysym(Qt::Key key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return xcb_keysym_t('a' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return xcb_keysym_t('0' + (key - Qt::Key_0));
    switch (key) {
    case Qt::Key_Return: return 0xff0d;
    case Qt::Key_Tab: return 0xff09;
    case Qt::Key_Backspace: return 0xff08;
    case Qt::Key_Escape: return 0xff1b;
    case Qt::Key_Insert: return 0xff63;
    case Qt::Key_PageDown: return 0xff56;
    case Qt::Key_PageUp: return 0xff55;
    default: return 0;
    }
}

/// XTest on a connection of its own: the presses reach the focused window
/// like those of a real keyboard.
class X11SyntheticKeys final : public SyntheticKeys {
public:
    X11SyntheticKeys()
    {
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c)) {
            xcb_disconnect(m_c);
            m_c = nullptr;
            return;
        }
        m_x = XcbExtensions::get();
        const xcb_query_extension_reply_t* ext = m_x ? xcb_get_extension_data(m_c, m_x->test) : nullptr;
        if (ext && ext->present)
            m_syms = xcb_key_symbols_alloc(m_c);
    }
    ~X11SyntheticKeys() override
    {
        if (m_syms)
            xcb_key_symbols_free(m_syms);
        if (m_c)
            xcb_disconnect(m_c);
    }
    bool available() const override { return m_syms != nullptr; }

    void post(Qt::Key key, Qt::KeyboardModifiers modifiers) override
    {
        if (!m_syms)
            return;
        const xcb_keycode_t code = keycode(keysym(key));
        if (code == 0)
            return;
        std::vector<xcb_keycode_t> held;
        const std::pair<Qt::KeyboardModifier, xcb_keysym_t> mods[] = {
            {Qt::ControlModifier, controlL}, {Qt::ShiftModifier, shiftL}, {Qt::AltModifier, altL}, {Qt::MetaModifier, superL}};
        for (const auto& [flag, sym] : mods) {
            if (modifiers & flag) {
                if (const xcb_keycode_t m = keycode(sym))
                    held.push_back(m);
            }
        }
        for (xcb_keycode_t m : held)
            fake(XCB_KEY_PRESS, m);
        fake(XCB_KEY_PRESS, code);
        fake(XCB_KEY_RELEASE, code);
        for (auto it = held.rbegin(); it != held.rend(); ++it)
            fake(XCB_KEY_RELEASE, *it);
        xcb_flush(m_c);
    }

    void postOwn(Qt::Key key) override
    {
        if (!m_syms)
            return;
        const xcb_keycode_t code = keycode(keysym(key));
        if (code == 0)
            return;
        OwnKeyEvents& own = OwnKeyEvents::shared();
        own.posted(code, true, OwnKeyEvents::now());
        own.posted(code, false, OwnKeyEvents::now());
        fake(XCB_KEY_PRESS, code);
        fake(XCB_KEY_RELEASE, code);
        xcb_flush(m_c);
    }

private:
    xcb_keycode_t keycode(xcb_keysym_t sym)
    {
        if (sym == 0)
            return 0;
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_syms, sym);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        return code == XCB_NO_SYMBOL ? 0 : code;
    }
    void fake(quint8 type, xcb_keycode_t code)
    {
        m_x->xcb_test_fake_input(m_c, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    xcb_connection_t* m_c = nullptr;
    /// XTEST's functions; set where the server has XTEST.
    const XcbExtApi* m_x = nullptr;
    xcb_key_symbols_t* m_syms = nullptr;
};

} // namespace

std::unique_ptr<SyntheticKeys> SyntheticKeys::create()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb") && qEnvironmentVariable("XDG_SESSION_TYPE") != QLatin1String("wayland")) {
        auto keys = std::make_unique<X11SyntheticKeys>();
        if (keys->available())
            return keys;
    }
    return std::make_unique<FakeSyntheticKeys>(false);
}
