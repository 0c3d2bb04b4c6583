// Hot key to the launcher on screen, against `rofi -show drun` (what a
// user binds to a key for the same list of desktop entries): the time from
// the key (or rofi's start) to the launcher's window being mapped. The key is
// sent by xdotool, whose own run (measured on a key that does nothing) is
// subtracted; rofi starts anew on every press, as it does when bound to a
// key; both sides see the same desktop entries. Interleaved rounds; prints
// each round, the medians and the ratio; never part of the tests. Left out:
// drawing after the mapping (both sides are timed to their window's map).
// Needs an X
// server with a window manager and xdotool; rofi by hand (apt-get install rofi).

#include "bench_process.h"
#include "bench_x11.h"
#include "core/defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Bench::Clock;
using Bench::end;
using Bench::median;
using Bench::msSince;
using Bench::spawn;

using Bench::windowName;

/// Whether the window, or a window inside it within two levels (the window
/// manager's frame holds the program's window), is named `title`.
bool holds(xcb_connection_t* c, xcb_window_t w, const QByteArray& title, int depth = 2)
{
    if (windowName(c, w).contains(title))
        return true;
    if (depth == 0)
        return false;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    if (!tree)
        return false;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    bool found = false;
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i)
        found = holds(c, children[i], title, depth - 1);
    std::free(tree);
    return found;
}

class Screen {
public:
    explicit Screen(xcb_connection_t* c) : m_c(c)
    {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
    }
    void drain()
    {
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_c))
            std::free(e);
    }
    /// Milliseconds from `t0` to the mapping of a window whose name holds
    /// `title` (any window when empty); -1 after 5 s.
    double mapped(Clock::time_point t0, const QByteArray& title)
    {
        pollfd pfd{xcb_get_file_descriptor(m_c), POLLIN, 0};
        while (msSince(t0) < 5000) {
            ::poll(&pfd, 1, 5);
            while (xcb_generic_event_t* e = xcb_poll_for_event(m_c)) {
                const bool map = (e->response_type & 0x7f) == XCB_MAP_NOTIFY;
                const xcb_window_t w = map ? reinterpret_cast<xcb_map_notify_event_t*>(e)->window : 0;
                std::free(e);
                if (map && (title.isEmpty() || holds(m_c, w, title)))
                    return msSince(t0);
            }
        }
        return -1;
    }

private:
    xcb_connection_t* m_c;
};

/// How long one xdotool key run takes, to the end of the process.
double xdotoolRun(const std::string& key)
{
    const Clock::time_point t0 = Clock::now();
    const pid_t pid = spawn({"xdotool", "key", key});
    ::waitpid(pid, nullptr, 0);
    return msSince(t0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        std::fprintf(stderr, "launcher_bench needs an X server (DISPLAY) and xdotool\n");
        return 2;
    }
    Screen screen(c);

    QTemporaryDir scratch;
    const QString data = scratch.filePath(QStringLiteral("appdata"));
    qputenv("APP_DATA", data.toUtf8());
    {
        Defaults suite(QStringLiteral("ch.tarnwick.quellix.test.appdata"));
        suite.set(QStringLiteral("onboarded"), true);
        suite.set(QStringLiteral("modules"), QStringList{QStringLiteral("appGrid")});
        suite.sync();
    }
    const pid_t quellix = spawn({QUELLIX_BIN_DIR "/quellix"});
    QThread::sleep(3);

    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::vector<double> base;
    for (int i = 0; i < runs; ++i)
        base.push_back(xdotoolRun("shift"));
    const double xdotool = median(base);

    const bool haveRofi = !QStandardPaths::findExecutable(QStringLiteral("rofi")).isEmpty();
    if (!haveRofi)
        std::printf("rofi not installed: no comparison (apt-get install rofi)\n");
    // Interleaved: one opening of ours, one start of rofi, the order turning
    // each round. The first opening after the program's start is printed on
    // its own (it makes the window); the rounds measure the later ones.
    std::vector<double> ours, rofi;
    int lost = 0;
    double first = -1;
    const auto openOurs = [&](bool counted) {
        screen.drain();
        const Clock::time_point t0 = Clock::now();
        const pid_t key = spawn({"xdotool", "key", "alt+super+4"});
        const double shown = screen.mapped(t0, "App-Raster");
        ::waitpid(key, nullptr, 0);
        if (shown < 0)
            ++lost;
        else if (counted)
            ours.push_back(std::max(0.0, shown - xdotool));
        else
            first = std::max(0.0, shown - xdotool);
        QThread::msleep(300);
        xdotoolRun("Escape");
        QThread::msleep(400);
    };
    const auto startRofi = [&] {
        screen.drain();
        const Clock::time_point t0 = Clock::now();
        const pid_t pid = spawn({"rofi", "-show", "drun"});
        const double shown = screen.mapped(t0, QByteArray());
        QThread::msleep(200);
        end(pid);
        if (shown >= 0)
            rofi.push_back(shown);
        QThread::msleep(300);
    };
    openOurs(false);
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0 || !haveRofi) {
            openOurs(true);
            if (haveRofi)
                startRofi();
        } else {
            startRofi();
            openOurs(true);
        }
        std::printf("  round %d: Quellix %.1f ms, rofi %.1f ms\n", i + 1, ours.empty() ? -1.0 : ours.back(),
                    rofi.empty() ? -1.0 : rofi.back());
    }
    end(quellix);
    std::printf("xdotool run (subtracted from ours): median %.1f ms\n", xdotool);
    std::printf("Quellix: hot key to launcher mapped, first opening %.1f ms, then median %.1f ms (%zu runs, %d lost)\n", first,
                median(ours), ours.size(), lost);
    if (haveRofi)
        std::printf("rofi -show drun: start to window mapped, median %.1f ms (%zu runs)\n", median(rofi), rofi.size());
    if (!ours.empty() && !rofi.empty())
        std::printf("ratio Quellix / rofi: %.2f\n", median(ours) / median(rofi));
    return 0;
}
