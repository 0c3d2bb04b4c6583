// The Wayland keys module: a one-pixel toplevel of the program's own on the
// compositor's protocol, with the compositor's keyboard translated by its
// keymap. See platform/x11/wayland_keys_api.h.

#include "platform/x11/wayland_keys_api.h"

#include "virtual-keyboard-client-protocol.h"
#include "xdg-shell-client-protocol.h"
// The protocols' tables, generated: they need the headers' declarations, after
// which the generator's visibility mark is ignored (the module hides every
// symbol but its entry anyway).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
#include "virtual-keyboard-protocol.c"
#include "xdg-shell-protocol.c"
#pragma GCC diagnostic pop

#include <wayland-client.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

const char* composeLocale()
{
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return "C";
}

class Surface final : public WaylandKeyboardSurface {
public:
    Surface(WaylandKeyboardSink* sink, const char* title) : m_sink(sink), m_title(title ? title : "") {}

    ~Surface() override
    {
        hide();
        if (m_keyboard)
            wl_keyboard_destroy(m_keyboard);
        if (m_buffer)
            wl_buffer_destroy(m_buffer);
        if (m_wm)
            xdg_wm_base_destroy(m_wm);
        if (m_seat)
            wl_seat_destroy(m_seat);
        if (m_shm)
            wl_shm_destroy(m_shm);
        if (m_compositor)
            wl_compositor_destroy(m_compositor);
        if (m_registry)
            wl_registry_destroy(m_registry);
        if (m_compose)
            xkb_compose_state_unref(m_compose);
        if (m_state)
            xkb_state_unref(m_state);
        if (m_keymap)
            xkb_keymap_unref(m_keymap);
        if (m_xkb)
            xkb_context_unref(m_xkb);
        if (m_display)
            wl_display_disconnect(m_display);
    }

    bool start()
    {
        m_display = wl_display_connect(nullptr);
        if (!m_display)
            return false;
        m_xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        if (!m_xkb)
            return false;
        if (xkb_compose_table* table = xkb_compose_table_new_from_locale(m_xkb, composeLocale(), XKB_COMPOSE_COMPILE_NO_FLAGS)) {
            m_compose = xkb_compose_state_new(table, XKB_COMPOSE_STATE_NO_FLAGS);
            xkb_compose_table_unref(table);
        }
        m_registry = wl_display_get_registry(m_display);
        wl_registry_add_listener(m_registry, &registryListener, this);
        // The globals, then what the seat offers.
        if (wl_display_roundtrip(m_display) < 0 || !m_compositor || !m_shm || !m_wm || !m_seat)
            return false;
        if (wl_display_roundtrip(m_display) < 0 || !m_keyboard)
            return false;
        return makeBuffer();
    }

    int fd() const override { return wl_display_get_fd(m_display); }

    bool dispatch() override
    {
        while (wl_display_prepare_read(m_display) != 0) {
            if (wl_display_dispatch_pending(m_display) < 0)
                return false;
        }
        // The socket is readable: this reads without waiting.
        if (wl_display_read_events(m_display) < 0 || wl_display_dispatch_pending(m_display) < 0)
            return false;
        return flush();
    }

    void show() override
    {
        if (m_surface)
            return;
        m_surface = wl_compositor_create_surface(m_compositor);
        // Clicks pass to whatever lies below.
        wl_region* nothing = wl_compositor_create_region(m_compositor);
        wl_surface_set_input_region(m_surface, nothing);
        wl_region_destroy(nothing);
        m_xdgSurface = xdg_wm_base_get_xdg_surface(m_wm, m_surface);
        xdg_surface_add_listener(m_xdgSurface, &xdgSurfaceListener, this);
        m_toplevel = xdg_surface_get_toplevel(m_xdgSurface);
        xdg_toplevel_add_listener(m_toplevel, &toplevelListener, this);
        xdg_toplevel_set_title(m_toplevel, m_title.c_str());
        xdg_toplevel_set_app_id(m_toplevel, "quellix");
        // A tiling compositor floats a window of one fixed size.
        xdg_toplevel_set_min_size(m_toplevel, 1, 1);
        xdg_toplevel_set_max_size(m_toplevel, 1, 1);
        m_drawn = false;
        wl_surface_commit(m_surface);
        flush();
    }

    void hide() override
    {
        if (!m_surface)
            return;
        // Without content it is gone from the screen before it is destroyed.
        wl_surface_attach(m_surface, nullptr, 0, 0);
        wl_surface_commit(m_surface);
        xdg_toplevel_destroy(m_toplevel);
        xdg_surface_destroy(m_xdgSurface);
        wl_surface_destroy(m_surface);
        m_toplevel = nullptr;
        m_xdgSurface = nullptr;
        m_surface = nullptr;
        m_swallowed.clear();
        if (m_compose)
            xkb_compose_state_reset(m_compose);
        const bool had = m_entered;
        m_entered = false;
        flush();
        if (had)
            m_sink->keyboardEntered(false);
    }

    bool hasKeyboard() const override { return m_entered; }

private:
    bool flush()
    {
        return wl_display_flush(m_display) >= 0 || errno == EAGAIN;
    }

    bool makeBuffer()
    {
        // One transparent pixel: a compositor maps a window once it has content.
        const int fd = memfd_create("quellix-keys", MFD_CLOEXEC);
        if (fd < 0)
            return false;
        constexpr int size = 4;
        if (ftruncate(fd, size) != 0) {
            close(fd);
            return false;
        }
        wl_shm_pool* pool = wl_shm_create_pool(m_shm, fd, size);
        m_buffer = wl_shm_pool_create_buffer(pool, 0, 1, 1, 4, WL_SHM_FORMAT_ARGB8888);
        wl_shm_pool_destroy(pool);
        close(fd);
        return m_buffer != nullptr;
    }

    void configured(uint32_t serial)
    {
        xdg_surface_ack_configure(m_xdgSurface, serial);
        if (!m_drawn) {
            m_drawn = true;
            wl_surface_attach(m_surface, m_buffer, 0, 0);
            wl_surface_damage(m_surface, 0, 0, 1, 1);
        }
        wl_surface_commit(m_surface);
    }

    void keymap(uint32_t format, int fd, uint32_t size)
    {
        if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
            close(fd);
            return;
        }
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        close(fd);
        if (text == MAP_FAILED)
            return;
        xkb_keymap* keymap = xkb_keymap_new_from_string(m_xkb, static_cast<const char*>(text), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                        XKB_KEYMAP_COMPILE_NO_FLAGS);
        munmap(text, size);
        if (!keymap)
            return;
        xkb_state* state = xkb_state_new(keymap);
        if (!state) {
            xkb_keymap_unref(keymap);
            return;
        }
        if (m_state)
            xkb_state_unref(m_state);
        if (m_keymap)
            xkb_keymap_unref(m_keymap);
        m_keymap = keymap;
        m_state = state;
    }

    void entered(wl_surface* surface, bool in)
    {
        // A leave may name a surface already destroyed (hide() told it).
        if (in && (!m_surface || surface != m_surface))
            return;
        if (!in && !m_entered)
            return;
        m_entered = in;
        if (!in) {
            m_swallowed.clear();
            if (m_compose)
                xkb_compose_state_reset(m_compose);
        }
        m_sink->keyboardEntered(in);
    }

    std::uint32_t modifiers() const
    {
        std::uint32_t held = 0;
        const auto active = [this](const char* name) {
            return xkb_state_mod_name_is_active(m_state, name, XKB_STATE_MODS_EFFECTIVE) > 0;
        };
        if (active(XKB_MOD_NAME_SHIFT))
            held |= waylandShift;
        if (active(XKB_MOD_NAME_CTRL))
            held |= waylandControl;
        if (active(XKB_MOD_NAME_ALT))
            held |= waylandAlt;
        if (active(XKB_MOD_NAME_LOGO))
            held |= waylandMeta;
        return held;
    }

    void key(uint32_t time, uint32_t evdev, bool pressed)
    {
        if (!m_state || !m_entered)
            return;
        WaylandKeyEvent e;
        e.pressed = pressed;
        e.code = evdev + 8;
        e.time = time;
        e.modifiers = modifiers();
        e.keysym = xkb_state_key_get_one_sym(m_state, e.code);
        e.repeats = xkb_keymap_key_repeats(m_keymap, e.code) != 0;
        xkb_state_key_get_utf8(m_state, e.code, e.text, sizeof e.text);
        if (!pressed) {
            // The release of a dead key and of the key that ended a
            // sequence is as silent as their press.
            if (m_swallowed.erase(e.code))
                return;
        } else if (m_compose && xkb_compose_state_feed(m_compose, e.keysym) == XKB_COMPOSE_FEED_ACCEPTED) {
            switch (xkb_compose_state_get_status(m_compose)) {
            case XKB_COMPOSE_COMPOSING:
                m_swallowed.insert(e.code);
                return;
            case XKB_COMPOSE_CANCELLED:
                m_swallowed.insert(e.code);
                xkb_compose_state_reset(m_compose);
                return;
            case XKB_COMPOSE_COMPOSED:
                e.keysym = xkb_compose_state_get_one_sym(m_compose);
                xkb_compose_state_get_utf8(m_compose, e.text, sizeof e.text);
                xkb_compose_state_reset(m_compose);
                e.repeats = false;
                m_swallowed.insert(e.code);
                m_sink->keyArrived(e);
                return;
            case XKB_COMPOSE_NOTHING:
                break;
            }
        }
        m_sink->keyArrived(e);
    }

    void held(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group)
    {
        if (m_state)
            xkb_state_update_mask(m_state, depressed, latched, locked, 0, 0, group);
    }

    void repeat(int32_t rate, int32_t delay) { m_sink->repeatChanged(rate, delay); }

    void global(wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
    {
        if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !m_compositor)
            m_compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
        else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !m_shm)
            m_shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0 && !m_wm) {
            m_wm = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
            xdg_wm_base_add_listener(m_wm, &wmListener, this);
        } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !m_seat) {
            // Version 4 brings the key repeat.
            m_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, version < 4 ? version : 4));
            wl_seat_add_listener(m_seat, &seatListener, this);
        }
    }

    void capabilities(uint32_t caps)
    {
        if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !m_keyboard) {
            m_keyboard = wl_seat_get_keyboard(m_seat);
            wl_keyboard_add_listener(m_keyboard, &keyboardListener, this);
        } else if (!(caps & WL_SEAT_CAPABILITY_KEYBOARD) && m_keyboard) {
            wl_keyboard_destroy(m_keyboard);
            m_keyboard = nullptr;
            entered(nullptr, false);
        }
    }

    static Surface* of(void* data) { return static_cast<Surface*>(data); }

    static const wl_registry_listener registryListener;
    static const xdg_wm_base_listener wmListener;
    static const xdg_surface_listener xdgSurfaceListener;
    static const xdg_toplevel_listener toplevelListener;
    static const wl_seat_listener seatListener;
    static const wl_keyboard_listener keyboardListener;

    WaylandKeyboardSink* m_sink;
    std::string m_title;
    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_compositor* m_compositor = nullptr;
    wl_shm* m_shm = nullptr;
    xdg_wm_base* m_wm = nullptr;
    wl_seat* m_seat = nullptr;
    wl_keyboard* m_keyboard = nullptr;
    wl_buffer* m_buffer = nullptr;
    wl_surface* m_surface = nullptr;
    xdg_surface* m_xdgSurface = nullptr;
    xdg_toplevel* m_toplevel = nullptr;
    bool m_drawn = false;
    bool m_entered = false;
    xkb_context* m_xkb = nullptr;
    xkb_keymap* m_keymap = nullptr;
    xkb_state* m_state = nullptr;
    xkb_compose_state* m_compose = nullptr;
    /// Keys whose press brought nothing of its own (compose sequences).
    std::set<std::uint32_t> m_swallowed;
};

const wl_registry_listener Surface::registryListener = {
    [](void* data, wl_registry* r, uint32_t name, const char* interface, uint32_t version) {
        of(data)->global(r, name, interface, version);
    },
    [](void*, wl_registry*, uint32_t) {},
};
const xdg_wm_base_listener Surface::wmListener = {
    [](void*, xdg_wm_base* wm, uint32_t serial) { xdg_wm_base_pong(wm, serial); },
};
const xdg_surface_listener Surface::xdgSurfaceListener = {
    [](void* data, xdg_surface*, uint32_t serial) { of(data)->configured(serial); },
};
const xdg_toplevel_listener Surface::toplevelListener = {
    [](void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {},
    // Only the program closes it.
    [](void*, xdg_toplevel*) {},
};
const wl_seat_listener Surface::seatListener = {
    [](void* data, wl_seat*, uint32_t caps) { of(data)->capabilities(caps); },
    [](void*, wl_seat*, const char*) {},
};
const wl_keyboard_listener Surface::keyboardListener = {
    [](void* data, wl_keyboard*, uint32_t format, int fd, uint32_t size) { of(data)->keymap(format, fd, size); },
    [](void* data, wl_keyboard*, uint32_t, wl_surface* surface, wl_array*) { of(data)->entered(surface, true); },
    [](void* data, wl_keyboard*, uint32_t, wl_surface* surface) { of(data)->entered(surface, false); },
    [](void* data, wl_keyboard*, uint32_t, uint32_t time, uint32_t key, uint32_t state) {
        of(data)->key(time, key, state == WL_KEYBOARD_KEY_STATE_PRESSED);
    },
    [](void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
        of(data)->held(depressed, latched, locked, group);
    },
    [](void* data, wl_keyboard*, int32_t rate, int32_t delay) { of(data)->repeat(rate, delay); },
};

WaylandKeyboardSurface* connectSurface(WaylandKeyboardSink* sink, const char* title)
{
    auto* surface = new Surface(sink, title);
    if (!surface->start()) {
        delete surface;
        return nullptr;
    }
    return surface;
}

/// The keymap of the X server's keyboard and the locks it holds now.
struct XKeyboard {
    xkb_keymap* keymap = nullptr;
    xkb_mod_mask_t locked = 0;
    xkb_layout_index_t group = 0;
};

bool readXKeyboard(xkb_context* xkb, xcb_connection_t* x, XKeyboard& out)
{
    if (!xkb_x11_setup_xkb_extension(x, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        return false;
    const int32_t device = xkb_x11_get_core_keyboard_device_id(x);
    if (device < 0)
        return false;
    out.keymap = xkb_x11_keymap_new_from_device(xkb, x, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!out.keymap)
        return false;
    // Caps Lock and the layout stay as they are; a modifier held down now
    // was pressed before the keys to type, and is not theirs.
    if (xkb_state* state = xkb_x11_state_new_from_device(out.keymap, x, device)) {
        out.locked = xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED);
        out.group = xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_LOCKED);
        xkb_state_unref(state);
    }
    return true;
}

/// A connection of its own with a virtual keyboard on the compositor's first
/// seat.
class VirtualKeyboard final : public WaylandVirtualKeyboard {
public:
    ~VirtualKeyboard() override
    {
        disconnect();
        if (m_xkb)
            xkb_context_unref(m_xkb);
    }

    WaylandTypeResult prepare(xcb_connection_t* x) override
    {
        if (!m_display) {
            const WaylandTypeResult connected = connect();
            if (connected != WaylandTypeResult::typed) {
                disconnect();
                return connected;
            }
        }
        if (!m_xkb && !(m_xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS)))
            return WaylandTypeResult::failed;
        XKeyboard now;
        if (!readXKeyboard(m_xkb, x, now))
            return WaylandTypeResult::failed;
        char* text = xkb_keymap_get_as_string(now.keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        xkb_state* state = text ? xkb_state_new(now.keymap) : nullptr;
        xkb_keymap_unref(now.keymap);
        if (!state) {
            std::free(text);
            return WaylandTypeResult::failed;
        }
        xkb_state_update_mask(state, 0, 0, now.locked, 0, 0, now.group);
        if (m_state)
            xkb_state_unref(m_state);
        m_state = state;
        // The same keymap is handed over once.
        const bool sent = m_keymap == text || sendKeymap(text);
        m_keymap = text;
        std::free(text);
        if (!sent)
            m_keymap.clear();
        modifiers();
        if (!sent || wl_display_flush(m_display) < 0) {
            disconnect();
            return WaylandTypeResult::failed;
        }
        return WaylandTypeResult::typed;
    }

    bool type(const WaylandTypedKey* keys, int count) override
    {
        if (!m_display || !m_state)
            return false;
        std::vector<uint32_t> down;
        uint32_t last = 0;
        for (int i = 0; i < count; ++i) {
            const WaylandTypedKey& k = keys[i];
            const auto held = std::find(down.begin(), down.end(), k.code);
            // A key is pressed once and released once: a press of one down
            // already, or a release of one not down (pressed before the keys
            // to type), is left out.
            if (k.pressed == (held != down.end()))
                continue;
            if (k.pressed)
                down.push_back(k.code);
            else
                down.erase(held);
            key(k.time, k.code, k.pressed);
            last = k.time;
        }
        // Nothing stays held on the compositor's side.
        for (auto c = down.rbegin(); c != down.rend(); ++c)
            key(last, *c, false);
        if (wl_display_roundtrip(m_display) < 0) {
            disconnect();
            return false;
        }
        return true;
    }

private:
    WaylandTypeResult connect()
    {
        m_display = wl_display_connect(nullptr);
        if (!m_display)
            return WaylandTypeResult::failed;
        m_registry = wl_display_get_registry(m_display);
        wl_registry_add_listener(m_registry, &registryListener, this);
        if (wl_display_roundtrip(m_display) < 0 || !m_seat)
            return WaylandTypeResult::failed;
        if (!m_manager)
            return WaylandTypeResult::noVirtualKeyboard;
        m_keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(m_manager, m_seat);
        return m_keyboard ? WaylandTypeResult::typed : WaylandTypeResult::failed;
    }

    void disconnect()
    {
        if (m_keyboard)
            zwp_virtual_keyboard_v1_destroy(m_keyboard);
        if (m_manager)
            // The manager has no destructor request of its own.
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(m_manager));
        if (m_seat)
            wl_seat_destroy(m_seat);
        if (m_registry)
            wl_registry_destroy(m_registry);
        if (m_display) {
            wl_display_flush(m_display);
            wl_display_disconnect(m_display);
        }
        if (m_state)
            xkb_state_unref(m_state);
        m_keyboard = nullptr;
        m_manager = nullptr;
        m_seat = nullptr;
        m_registry = nullptr;
        m_display = nullptr;
        m_state = nullptr;
        m_keymap.clear();
    }

    bool sendKeymap(const char* text)
    {
        const size_t size = std::strlen(text) + 1;
        const int fd = memfd_create("quellix-keymap", MFD_CLOEXEC);
        bool written = fd >= 0;
        for (size_t done = 0; written && done < size;) {
            const ssize_t n = write(fd, text + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            written = n > 0;
            done += written ? size_t(n) : 0;
        }
        if (written)
            // The request takes a copy of the descriptor.
            zwp_virtual_keyboard_v1_keymap(m_keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, uint32_t(size));
        if (fd >= 0)
            close(fd);
        return written;
    }

    void key(uint32_t time, uint32_t code, bool pressed)
    {
        zwp_virtual_keyboard_v1_key(m_keyboard, time, code - 8,
                                    pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        xkb_state_update_key(m_state, code, pressed ? XKB_KEY_DOWN : XKB_KEY_UP);
        // The compositor takes the modifiers as told, not from the keys.
        modifiers();
    }

    void modifiers()
    {
        zwp_virtual_keyboard_v1_modifiers(m_keyboard, xkb_state_serialize_mods(m_state, XKB_STATE_MODS_DEPRESSED),
                                          xkb_state_serialize_mods(m_state, XKB_STATE_MODS_LATCHED),
                                          xkb_state_serialize_mods(m_state, XKB_STATE_MODS_LOCKED),
                                          xkb_state_serialize_layout(m_state, XKB_STATE_LAYOUT_EFFECTIVE));
    }

    void global(wl_registry* registry, uint32_t name, const char* interface)
    {
        if (std::strcmp(interface, wl_seat_interface.name) == 0 && !m_seat)
            m_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0 && !m_manager)
            m_manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
                wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }

    static const wl_registry_listener registryListener;

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_seat* m_seat = nullptr;
    zwp_virtual_keyboard_manager_v1* m_manager = nullptr;
    zwp_virtual_keyboard_v1* m_keyboard = nullptr;
    xkb_context* m_xkb = nullptr;
    xkb_state* m_state = nullptr;
    /// The keymap the compositor has for this keyboard.
    std::string m_keymap;
};

const wl_registry_listener VirtualKeyboard::registryListener = {
    [](void* data, wl_registry* r, uint32_t name, const char* interface, uint32_t) {
        static_cast<VirtualKeyboard*>(data)->global(r, name, interface);
    },
    [](void*, wl_registry*, uint32_t) {},
};

WaylandVirtualKeyboard* newVirtualKeyboard() { return new VirtualKeyboard; }

const WaylandKeysApi api = {waylandKeysModuleVersion, &connectSurface, &newVirtualKeyboard};

} // namespace

extern "C" QUELLIX_EXPORT const WaylandKeysApi* quellix_waylandkeys_module() { return &api; }
