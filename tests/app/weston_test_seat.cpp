// A weston module for the tests: a seat with a pointer and a keyboard (the
// headless backend has none, and XWayland fails on input without one), fed
// from the FIFO that QUELLIX_WESTON_INPUT names, one command a line:
//   move X Y         pointer to X Y of the screen
//   button 1|0       left button down or up
//   key CODE 1|0     an evdev key code down or up
// The input goes through the compositor as a device's would: to the surface
// on top under the pointer, to the surface that has the keyboard.

#include <libweston/libweston.h>
#include <weston/weston.h>

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// libweston exports these to its backends without installing their header.
extern "C" {
void weston_seat_init(struct weston_seat* seat, struct weston_compositor* ec, const char* name);
int weston_seat_init_pointer(struct weston_seat* seat);
int weston_seat_init_keyboard(struct weston_seat* seat, struct xkb_keymap* keymap);
void notify_motion_absolute(struct weston_seat* seat, const struct timespec* time, double x, double y);
void notify_button(struct weston_seat* seat, const struct timespec* time, int32_t button,
                   enum wl_pointer_button_state state);
void notify_pointer_frame(struct weston_seat* seat);
void notify_key(struct weston_seat* seat, const struct timespec* time, uint32_t key,
                enum wl_keyboard_key_state state, enum weston_key_state_update update);
}

namespace {

struct TestSeat {
    weston_seat seat {};
    std::string pending;
};

timespec now()
{
    timespec ts {};
    weston_compositor_get_time(&ts);
    return ts;
}

void run(TestSeat* t, const std::string& line)
{
    double x = 0;
    double y = 0;
    unsigned code = 0;
    unsigned down = 0;
    const timespec ts = now();
    if (std::sscanf(line.c_str(), "move %lf %lf", &x, &y) == 2) {
        notify_motion_absolute(&t->seat, &ts, x, y);
        notify_pointer_frame(&t->seat);
    } else if (std::sscanf(line.c_str(), "button %u", &down) == 1) {
        notify_button(&t->seat, &ts, BTN_LEFT, down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
        notify_pointer_frame(&t->seat);
    } else if (std::sscanf(line.c_str(), "key %u %u", &code, &down) == 2) {
        notify_key(&t->seat, &ts, code, down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED,
                   STATE_UPDATE_AUTOMATIC);
    } else {
        weston_log("test seat: unknown command '%s'\n", line.c_str());
    }
}

int readable(int fd, uint32_t, void* data)
{
    auto* t = static_cast<TestSeat*>(data);
    char buf[512];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        t->pending.append(buf, static_cast<size_t>(n));
    for (size_t end; (end = t->pending.find('\n')) != std::string::npos;) {
        run(t, t->pending.substr(0, end));
        t->pending.erase(0, end + 1);
    }
    return 0;
}

} // namespace

extern "C" WL_EXPORT int wet_module_init(weston_compositor* compositor, int*, char**)
{
    const char* path = std::getenv("QUELLIX_WESTON_INPUT");
    if (!path || !*path) {
        weston_log("test seat: QUELLIX_WESTON_INPUT is not set\n");
        return -1;
    }
    // Read and write: the FIFO then never ends when a writer goes away.
    const int fd = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        weston_log("test seat: cannot open %s\n", path);
        return -1;
    }
    // Lives as long as the compositor.
    auto* t = new TestSeat;
    weston_seat_init(&t->seat, compositor, "default");
    weston_seat_init_pointer(&t->seat);
    weston_seat_init_keyboard(&t->seat, nullptr);
    wl_event_loop_add_fd(wl_display_get_event_loop(compositor->wl_display), fd, WL_EVENT_READABLE, readable, t);
    weston_log("test seat: reading %s\n", path);
    return 0;
}
