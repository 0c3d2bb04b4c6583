#include "core/hot_keys.h"
#include "platform/fake/key_watch_fake.h"
#include "platform/hot_key_grabber.h"
#include "platform/own_key_events.h"
#include "platform/x11/xcb_util.h"

#include <QSocketNotifier>

#include <xcb/xcb_keysyms.h>
#include <xcb/xinput.h>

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
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_input_id);
        Xcb::Reply<xcb_input_xi_query_version_reply_t> version(
            ext && ext->present ? xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr) : nullptr);
        if (!version || version->major_version < 2) {
            xcb_disconnect(c);
            return false;
        }
        struct {
            xcb_input_event_mask_t head;
            uint32_t bits;
        } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
               XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE};
        xcb_input_xi_select_events(c, Xcb::rootOf(c), 1, &mask.head);
        m_synthetic = syntheticKeyboards(c);
        xcb_flush(c);
        m_c = c;
        m_opcode = ext->major_opcode;
        m_syms = xcb_key_symbols_alloc(c);
        m_mods = 0;
        m_notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { drain(); });
        return true;
    }

    void stop() override
    {
        if (!m_c)
            return;
        // stop() may run inside the notifier's own signal.
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
        if (m_syms)
            xcb_key_symbols_free(m_syms);
        m_syms = nullptr;
        xcb_disconnect(m_c);
        m_c = nullptr;
    }

    bool isWatching() const override { return m_c != nullptr; }

private:
    /// The server's XTest keyboards: the only source of the program's own
    /// key events (and of other programs' synthetic ones).
    static QSet<quint16> syntheticKeyboards(xcb_connection_t* c)
    {
        QSet<quint16> ids;
        Xcb::Reply<xcb_input_xi_query_device_reply_t> devices(
            xcb_input_xi_query_device_reply(c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL), nullptr));
        if (!devices)
            return ids;
        for (auto it = xcb_input_xi_query_device_infos_iterator(devices.p); it.rem > 0; xcb_input_xi_device_info_next(&it)) {
            const char* name = xcb_input_xi_device_info_name(it.data);
            const int length = xcb_input_xi_device_info_name_length(it.data);
            if (it.data->type == XCB_INPUT_DEVICE_TYPE_SLAVE_KEYBOARD
                && QByteArray::fromRawData(name, length).contains("XTEST"))
                ids.insert(it.data->deviceid);
        }
        return ids;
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
        while (m_c) {
            xcb_generic_event_t* ev = xcb_poll_for_event(m_c);
            if (!ev)
                break;
            if ((ev->response_type & 0x7f) == XCB_GE_GENERIC) {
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
                    if (own)
                        continue;
                    Q_EMIT key(stored, held, down, repeat);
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
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace

std::unique_ptr<KeyWatch> KeyWatch::create()
{
    // Under XWayland a grab would lock out X clients only.
    if (Xcb::isX11Session() && !Xcb::isWaylandSession())
        return std::make_unique<X11KeyWatch>();
    return std::make_unique<FakeKeyWatch>(false);
}
