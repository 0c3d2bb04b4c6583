// A pointer device for a compositor that has none (a headless sway): it
// joins the default seat as a virtual pointer and stays until its standard
// input closes. The compositor's own commands move and click it
// (`swaymsg seat seat0 cursor set|press|release`), which act only on a seat
// that has a pointer; a drag, which those do not carry, it moves itself, one
// command a line on its standard input:
//   move X Y W H     to X Y of a screen of W by H
//   button 1|0       left button down or up
// Prints "ready" once the seat has it.

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
// The protocol's tables, compiled here: the header has declared them extern,
// so they keep their outside linkage as C++ (and its visibility: the hidden
// one of the tables does not apply after that).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
extern "C" {
#include "wlr-virtual-pointer-unstable-v1-protocol.c"
}
#pragma GCC diagnostic pop

#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

namespace {

struct Globals {
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
};

void announced(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto* g = static_cast<Globals*>(data);
    if (!g->seat && std::strcmp(interface, wl_seat_interface.name) == 0)
        g->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        g->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

void removed(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener = {announced, removed};

} // namespace

int main()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "sway_pointer: no Wayland display\n");
        return 1;
    }
    Globals g;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &g);
    wl_display_roundtrip(display);
    if (!g.manager) {
        std::fprintf(stderr, "sway_pointer: the compositor offers no virtual pointer\n");
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.manager, g.seat);
    wl_display_roundtrip(display);
    std::printf("ready\n");
    std::fflush(stdout);
    std::string pending;
    char buf[256];
    ssize_t n;
    while ((n = read(STDIN_FILENO, buf, sizeof buf)) > 0) {
        pending.append(buf, static_cast<size_t>(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            timespec ts {};
            clock_gettime(CLOCK_MONOTONIC, &ts);
            const auto ms = static_cast<uint32_t>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
            unsigned x = 0;
            unsigned y = 0;
            unsigned w = 0;
            unsigned h = 0;
            unsigned down = 0;
            if (std::sscanf(line.c_str(), "move %u %u %u %u", &x, &y, &w, &h) == 4)
                zwlr_virtual_pointer_v1_motion_absolute(pointer, ms, x, y, w, h);
            else if (std::sscanf(line.c_str(), "button %u", &down) == 1)
                zwlr_virtual_pointer_v1_button(pointer, ms, 0x110, down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
            else
                continue;
            zwlr_virtual_pointer_v1_frame(pointer);
            wl_display_flush(display);
        }
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
