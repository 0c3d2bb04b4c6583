#include "platform/x11/hot_key_grabber_x11.h"

#include "platform/x11/xcb_util.h"

#include <QDateTime>
#include <QLoggingCategory>

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <cstdlib>

Q_LOGGING_CATEGORY(lcX11Keys, "ch.tarnwick.quellix.hotkeys")

namespace {

constexpr quint8 kBadAccess = 10;
// Caps Lock and Num Lock (Mod2 on every common keymap) must not change
// whether a shortcut fires, so each grab comes in these four variants.
constexpr std::array<quint16, 4> kLockVariants{0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                               XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
constexpr quint16 kIgnoredOnPress = XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2;
// How long a read keymap is trusted; the user may switch layouts meanwhile.
constexpr qint64 kKeymapMaxAgeMs = 1000;

} // namespace

X11HotKeyGrabber::X11HotKeyGrabber(QObject* parent) : QObject(parent)
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
    m_root = it.data->root;
    m_events = new Xcb::EventReader(m_connection, [this] { readEvents(); }, this);
    m_events->setEnabled(true);

    m_xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (m_xkb
        && xkb_x11_setup_xkb_extension(m_connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                       XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        m_device = xkb_x11_get_core_keyboard_device_id(m_connection);
}

X11HotKeyGrabber::~X11HotKeyGrabber()
{
    if (m_keymap)
        xkb_keymap_unref(m_keymap);
    if (m_xkb)
        xkb_context_unref(m_xkb);
    if (m_connection) {
        for (const Grab& grab : std::as_const(m_grabs))
            ungrabAll(grab);
        xcb_flush(m_connection);
        delete m_events;
        xcb_disconnect(m_connection);
    }
}

QString X11HotKeyGrabber::notice() const
{
    return connected() ? QString() : QStringLiteral("Globale Kurzbefehle brauchen eine X11-Sitzung.");
}

quint16 X11HotKeyGrabber::nativeModifiers(quint32 modifiers)
{
    quint16 mask = 0;
    if (modifiers & Shortcut::shift)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Shortcut::control)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Shortcut::option)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Shortcut::command)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

bool X11HotKeyGrabber::grabAll(const Grab& grab)
{
    std::array<xcb_void_cookie_t, kLockVariants.size()> cookies{};
    for (size_t i = 0; i < kLockVariants.size(); ++i) {
        cookies[i] = xcb_grab_key_checked(m_connection, 1, m_root, grab.modifiers | kLockVariants[i], grab.keycode,
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
    bool refused = false;
    for (const xcb_void_cookie_t& cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
            // BadAccess: another client holds the combination. Anything else
            // (a keycode the server lacks) makes it just as unusable.
            if (error->error_code != kBadAccess)
                qCWarning(lcX11Keys) << "key grab failed with X error" << error->error_code;
            refused = true;
            std::free(error);
        }
    }
    if (refused)
        ungrabAll(grab);
    return !refused;
}

void X11HotKeyGrabber::ungrabAll(const Grab& grab)
{
    // Ungrabbing a variant we never got is harmless: it only touches our own grabs.
    for (quint16 variant : kLockVariants)
        xcb_ungrab_key(m_connection, grab.keycode, m_root, grab.modifiers | variant);
}

bool X11HotKeyGrabber::grab(quint32 id, const Shortcut& shortcut)
{
    if (!m_connection)
        return false;
    release(id);
    const std::optional<quint32> keycode = nativeKeyCode(shortcut.keyCode);
    if (!keycode || *keycode > 255)
        return false;
    const Grab grab{quint8(*keycode), nativeModifiers(shortcut.modifiers)};
    for (const Grab& other : std::as_const(m_grabs)) {
        if (other.keycode == grab.keycode && other.modifiers == grab.modifiers)
            return false;
    }
    const bool ok = grabAll(grab);
    if (ok)
        m_grabs.insert(id, grab);
    // Waiting for the grab's answer may have queued key events that the
    // socket will not announce again.
    QMetaObject::invokeMethod(this, &X11HotKeyGrabber::readEvents, Qt::QueuedConnection);
    return ok;
}

void X11HotKeyGrabber::release(quint32 id)
{
    const auto it = m_grabs.constFind(id);
    if (it == m_grabs.cend())
        return;
    ungrabAll(*it);
    m_grabs.erase(it);
    xcb_flush(m_connection);
}

void X11HotKeyGrabber::readEvents()
{
    while (xcb_generic_event_t* event = m_events->next()) {
        const quint8 type = event->response_type & 0x7f;
        if (type == XCB_KEY_PRESS) {
            const auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
            const quint16 modifiers = press->state & 0xff & ~kIgnoredOnPress;
            for (auto it = m_grabs.cbegin(); it != m_grabs.cend(); ++it) {
                if (it->keycode == press->detail && it->modifiers == modifiers) {
                    if (onPressed)
                        onPressed(it.key());
                    break;
                }
            }
        }
        std::free(event);
    }
    if (xcb_connection_has_error(m_connection)) {
        // The server went away: nothing more will arrive.
        qCWarning(lcX11Keys) << "X connection for shortcuts lost";
        m_events->setEnabled(false);
    }
}

xkb_keymap* X11HotKeyGrabber::keymap() const
{
    if (m_device < 0)
        return nullptr;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (m_keymap && now - m_keymapAt < kKeymapMaxAgeMs)
        return m_keymap;
    if (xkb_keymap* fresh = xkb_x11_keymap_new_from_device(m_xkb, m_connection, m_device, XKB_KEYMAP_COMPILE_NO_FLAGS)) {
        if (m_keymap)
            xkb_keymap_unref(m_keymap);
        m_keymap = fresh;
        m_keymapAt = now;
    }
    return m_keymap;
}

std::optional<QString> X11HotKeyGrabber::keyLabel(quint32 keyCode) const
{
    const std::optional<quint32> keycode = nativeKeyCode(keyCode);
    xkb_keymap* map = keymap();
    if (!keycode || !map)
        return std::nullopt;
    // The current layout group, at the first shift level: the key as the user
    // sees it printed, without modifiers.
    xkb_layout_index_t layout = 0;
    if (xkb_state* state = xkb_x11_state_new_from_device(map, m_connection, m_device)) {
        layout = xkb_state_key_get_layout(state, *keycode);
        xkb_state_unref(state);
    }
    QMetaObject::invokeMethod(const_cast<X11HotKeyGrabber*>(this), &X11HotKeyGrabber::readEvents, Qt::QueuedConnection);
    if (layout == XKB_LAYOUT_INVALID)
        return std::nullopt;
    const xkb_keysym_t* syms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(map, *keycode, layout, 0, &syms);
    if (count < 1)
        return std::nullopt;
    char buffer[16] = {};
    const int length = xkb_keysym_to_utf8(syms[0], buffer, sizeof buffer);
    if (length <= 1)
        return std::nullopt;
    const QString text = QString::fromUtf8(buffer);
    if (text.isEmpty() || !text.at(0).isPrint())
        return std::nullopt;
    return text;
}
