#include "core/hot_keys.h"
#include "platform/fake/key_watch_fake.h"
#include "platform/hot_key_grabber.h"
#include "platform/own_key_events.h"
#include "platform/x11/xcb_extensions.h"
#include "platform/x11/xcb_util.h"

#include <xcb/xcb_keysyms.h>
// xkb.h names a member "explicit"; renamed while it is read.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
#include <xkbcommon/xkbcommon-x11.h>

#include <QSet>

#include <cstdlib>

namespace {

/// XInput 2 raw key events on the root window of a connection of its own:
/// every key of every keyboard, whoever has the focus, and nobody misses one.
class X11KeyWatch final : public KeyWatch {
public:
    ~X11KeyWatch() override { stop(); }

    bool start() override
    {
        if (m_c)
            return true;
        if (!Xcb::isX11Session())
            return false;
        xcb_connection_t* c = Xcb::ownConnection();
        if (!c)
            return false;
        const XcbExtApi* x = XcbExtensions::get();
        const xcb_query_extension_reply_t* ext = x ? xcb_get_extension_data(c, x->input) : nullptr;
        Xcb::Reply<xcb_input_xi_query_version_reply_t> version(
            ext && ext->present ? x->xcb_input_xi_query_version_reply(c, x->xcb_input_xi_query_version(c, 2, 2), nullptr) : nullptr);
        if (!version || version->major_version < 2) {
            xcb_disconnect(c);
            return false;
        }
        struct {
            xcb_input_event_mask_t head;
            uint32_t bits;
        } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
               XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE
                   | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
        x->xcb_input_xi_select_events(c, Xcb::rootOf(c), 1, &mask.head);
        m_synthetic = syntheticKeyboards(c, *x);
        xcb_flush(c);
        m_c = c;
        m_opcode = ext->major_opcode;
        m_syms = xcb_key_symbols_alloc(c);
        m_mods = 0;
        setUpLayout();
        m_events = new Xcb::EventReader(c, [this] { drain(); }, this);
        m_events->setEnabled(true);
        return true;
    }

    void stop() override
    {
        if (!m_c)
            return;
        // stop() may run inside the reader's own call.
        m_events->setEnabled(false);
        m_events->deleteLater();
        m_events = nullptr;
        if (m_syms)
            xcb_key_symbols_free(m_syms);
        m_syms = nullptr;
        dropLayout();
        if (m_xkbContext)
            xkb_context_unref(m_xkbContext);
        m_xkbContext = nullptr;
        xcb_disconnect(m_c);
        m_c = nullptr;
    }

    bool isWatching() const override { return m_c != nullptr; }

private:
    /// The server's XTest keyboards: the only source of the program's own
    /// key events (and of other programs' synthetic ones).
    static QSet<quint16> syntheticKeyboards(xcb_connection_t* c, const XcbExtApi& x)
    {
        QSet<quint16> ids;
        Xcb::Reply<xcb_input_xi_query_device_reply_t> devices(
            x.xcb_input_xi_query_device_reply(c, x.xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL), nullptr));
        if (!devices)
            return ids;
        for (auto it = x.xcb_input_xi_query_device_infos_iterator(devices.p); it.rem > 0; x.xcb_input_xi_device_info_next(&it)) {
            const char* name = x.xcb_input_xi_device_info_name(it.data);
            const int length = x.xcb_input_xi_device_info_name_length(it.data);
            if (it.data->type == XCB_INPUT_DEVICE_TYPE_SLAVE_KEYBOARD
                && QByteArray::fromRawData(name, length).contains("XTEST"))
                ids.insert(it.data->deviceid);
        }
        return ids;
    }

    /// The live layout through XKB: the core keyboard's keymap, followed by
    /// the raw key stream, read again whenever the server's map changes
    /// (setxkbmap, a tool that remaps a spare key code).
    void setUpLayout()
    {
        if (!xkb_x11_setup_xkb_extension(m_c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                         XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &m_xkbEvent, nullptr))
            return;
        m_device = xkb_x11_get_core_keyboard_device_id(m_c);
        if (m_device < 0)
            return;
        const uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
        const uint16_t parts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP
                               | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS
                               | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
        xcb_xkb_select_events(m_c, XCB_XKB_ID_USE_CORE_KBD, events, 0, events, parts, parts, nullptr);
        m_xkbContext = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        loadLayout();
    }

    void loadLayout()
    {
        dropLayout();
        if (!m_xkbContext || m_device < 0)
            return;
        m_keymap = xkb_x11_keymap_new_from_device(m_xkbContext, m_c, m_device, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (m_keymap)
            m_state = xkb_x11_state_new_from_device(m_keymap, m_c, m_device);
    }

    void dropLayout()
    {
        if (m_state)
            xkb_state_unref(m_state);
        if (m_keymap)
            xkb_keymap_unref(m_keymap);
        m_state = nullptr;
        m_keymap = nullptr;
    }

    QString charactersOf(xcb_keycode_t code, bool down)
    {
        if (!m_state)
            return {};
        QString text;
        if (down) {
            char utf8[64];
            const int n = xkb_state_key_get_utf8(m_state, code, utf8, sizeof utf8);
            if (n > 0 && n < int(sizeof utf8))
                text = QString::fromUtf8(utf8, n);
        }
        xkb_state_update_key(m_state, code, down ? XKB_KEY_DOWN : XKB_KEY_UP);
        return text;
    }

    /// The modifier a key is, from its symbol without Shift.
    quint32 modifierOf(xcb_keycode_t code) const
    {
        if (!m_syms)
            return 0;
        switch (xcb_key_symbols_get_keysym(m_syms, code, 0)) {
        case 0xffe3: case 0xffe4: return Shortcut::control;
        case 0xffe1: case 0xffe2: return Shortcut::shift;
        case 0xffe9: case 0xffea: case 0xfe03: return Shortcut::option;
        case 0xffeb: case 0xffec: return Shortcut::command;
        default: return 0;
        }
    }

    void drain()
    {
        while (m_c && m_events) {
            xcb_generic_event_t* ev = m_events->next();
            if (!ev)
                break;
            if (m_xkbEvent && (ev->response_type & 0x7f) == m_xkbEvent) {
                std::free(ev);
                loadLayout();
                continue;
            }
            if ((ev->response_type & 0x7f) == XCB_GE_GENERIC) {
                auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(ev);
                if (generic->extension == m_opcode && generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
                    const uint32_t button = reinterpret_cast<xcb_input_raw_button_press_event_t*>(ev)->detail;
                    std::free(ev);
                    if (button < 4 || button > 7)
                        Q_EMIT buttonPressed();
                    continue;
                }
                auto* ge = reinterpret_cast<xcb_ge_generic_event_t*>(ev);
                if (ge->extension == m_opcode
                    && (ge->event_type == XCB_INPUT_RAW_KEY_PRESS || ge->event_type == XCB_INPUT_RAW_KEY_RELEASE)) {
                    auto* raw = reinterpret_cast<xcb_input_raw_key_press_event_t*>(ev);
                    const bool down = ge->event_type == XCB_INPUT_RAW_KEY_PRESS;
                    const bool repeat = (raw->flags & XCB_INPUT_KEY_EVENT_FLAGS_KEY_REPEAT) != 0;
                    const xcb_keycode_t code = xcb_keycode_t(raw->detail);
                    const quint32 modifier = modifierOf(code);
                    if (down)
                        m_mods |= modifier;
                    const quint32 held = m_mods;
                    if (!down)
                        m_mods &= ~modifier;
                    const bool own = OwnKeyEvents::shared().claim(code, down, m_synthetic.contains(raw->sourceid),
                                                                   OwnKeyEvents::now());
                    const quint32 stored = HotKeyGrabber::keyCodeForNative(code).value_or(0xFFFFFFFFu);
                    std::free(ev);
                    const QString characters = charactersOf(code, down);
                    if (own)
                        continue;
                    Q_EMIT key(stored, held, down, repeat);
                    if (down && m_c)
                        Q_EMIT typed(stored, held, characters);
                    if (modifier && !repeat && m_c)
                        Q_EMIT modifiersChanged(m_mods);
                    continue;
                }
            }
            std::free(ev);
        }
        if (m_c && xcb_connection_has_error(m_c))
            stop();
    }

    xcb_connection_t* m_c = nullptr;
    uint8_t m_opcode = 0;
    xcb_key_symbols_t* m_syms = nullptr;
    quint32 m_mods = 0;
    QSet<quint16> m_synthetic;
    Xcb::EventReader* m_events = nullptr;
    uint8_t m_xkbEvent = 0;
    int32_t m_device = -1;
    xkb_context* m_xkbContext = nullptr;
    xkb_keymap* m_keymap = nullptr;
    xkb_state* m_state = nullptr;
};

} // namespace

QString KeyWatch::sessionNotice()
{
    return Xcb::isWaylandSession() ? QStringLiteral("Tastengeräusche und Tastenanzeige brauchen eine X11-Sitzung.")
                                   : QString();
}

std::unique_ptr<KeyWatch> KeyWatch::create()
{
    // Under XWayland a grab would lock out X clients only.
    if (Xcb::isX11Session() && !Xcb::isWaylandSession())
        return std::make_unique<X11KeyWatch>();
    return std::make_unique<FakeKeyWatch>(false);
}
