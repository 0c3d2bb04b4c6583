// Hot key to the launcher on screen, against `rofi -show drun` (what a
// user binds to a key for the same list of desktop entries): the time from
// the key (or rofi's start) to the launcher's window being mapped. The key is
// sent by xdotool, whose own run (measured on a key that does nothing) is
// subtracted; rofi starts anew on every press, as it does when bound to a
// key; both sides see the same desktop entries. Interleaved rounds; prints
// each round, the medians and the ratio; never part of the tests. Left out:
// drawing after the mapping (both sides are timed to their window's map).
// The first opening after a start is measured on fresh programs of its own,
// each left to settle first as a user's program has long settled when the
// key comes, beside a start of rofi; their memory at rest (Pss) is printed
// before that opening. Needs an X server with a window manager and xdotool;
// rofi comes with apt-get (bench/install-tools.sh).
//
//     launcher_bench [rounds] [fresh starts]   (defaults 15, 5)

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
    double mapped(Clock::time_point t0, const QByteArray& title) { return seen(XCB_MAP_NOTIFY, t0, title); }
    /// Whether a window whose name holds `title` was unmapped within 5 s.
    bool unmapped(const QByteArray& title) { return seen(XCB_UNMAP_NOTIFY, Clock::now(), title) >= 0; }
    /// Whether a window whose name holds `title` exists (mapped or not)
    /// within `ms`.
    bool made(const QByteArray& title, int ms)
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        const Clock::time_point t0 = Clock::now();
        while (msSince(t0) < ms) {
            if (holds(m_c, root, title))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

private:
    /// Milliseconds from `t0` to a map or unmap notice (`type`) of a window
    /// whose name holds `title` (any window when empty); -1 after 5 s.
    double seen(uint8_t type, Clock::time_point t0, const QByteArray& title)
    {
        pollfd pfd{xcb_get_file_descriptor(m_c), POLLIN, 0};
        while (msSince(t0) < 5000) {
            ::poll(&pfd, 1, 5);
            while (xcb_generic_event_t* e = xcb_poll_for_event(m_c)) {
                // Both notices carry the window at the same place.
                const bool match = (e->response_type & 0x7f) == type;
                const xcb_window_t w = match ? reinterpret_cast<xcb_map_notify_event_t*>(e)->window : 0;
                std::free(e);
                if (match && (title.isEmpty() || holds(m_c, w, title)))
                    return msSince(t0);
            }
        }
        return -1;
    }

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
    const int starts = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        std::fprintf(stderr, "launcher_bench needs an X server (DISPLAY) and xdotool\n");
        return 2;
    }
    Screen screen(c);

    QTemporaryDir scratch;
    const QString data = scratch.filePath(QStringLiteral("appdata"));
    qputenv("APP_DATA", data.toUtf8());
    const Bench::SessionBus bus(scratch.path().toStdString());
    bus.share();
    {
        Defaults suite(QStringLiteral("ch.tarnwick.quellix.test.appdata"));
        suite.set(QStringLiteral("onboarded"), true);
        suite.set(QStringLiteral("modules"), QStringList{QStringLiteral("appGrid")});
        suite.sync();
    }
    // The start's own work has ended, its deferred part included, once the
    // launcher's window is made (unmapped, while the program idles after its
    // start). A second more at rest before its memory is read.
    const auto startQuellix = [&screen] {
        const pid_t pid = spawn({QUELLIX_BIN_DIR "/quellix"});
        if (!screen.made("App-Raster", 30'000)) {
            std::printf("FAIL: the launcher's window was not made within 30 s of the start\n");
            end(pid);
            std::exit(1);
        }
        QThread::sleep(1);
        return pid;
    };

    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::vector<double> base;
    for (int i = 0; i < runs; ++i)
        base.push_back(xdotoolRun("shift"));
    const double xdotool = median(base);

    const bool haveRofi = !QStandardPaths::findExecutable(QStringLiteral("rofi")).isEmpty();
    if (!haveRofi)
        std::printf("rofi not installed: no comparison (apt-get install rofi)\n");
    // Interleaved: one opening of ours, one start of rofi, the order turning
    // each round. The first openings after a start come first, on programs
    // of their own; the rounds measure the later ones.
    std::vector<double> ours, rofi, firsts, restingPss;
    int lost = 0;
    const auto openOurs = [&](bool counted) {
        screen.drain();
        const Clock::time_point t0 = Clock::now();
        const pid_t key = spawn({"xdotool", "key", "alt+super+4"});
        const double shown = screen.mapped(t0, "App-Raster");
        ::waitpid(key, nullptr, 0);
        if (shown < 0) {
            ++lost;
            Bench::sideFailed("Quellix", "the launcher was not mapped");
        } else if (counted)
            ours.push_back(std::max(0.0, shown - xdotool));
        else
            firsts.push_back(std::max(0.0, shown - xdotool));
        // A rest with the launcher up, as a user's look; then it must be
        // gone before the next opening is timed.
        QThread::msleep(300);
        screen.drain();
        xdotoolRun("Escape");
        if (shown >= 0 && !screen.unmapped("App-Raster"))
            std::printf("  the launcher did not close on Escape within 5 s\n");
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
        else
            Bench::sideFailed("rofi", "its window was not mapped");
        QThread::msleep(300);
    };
    pid_t quellix = -1;
    for (int i = 0; i < starts; ++i) {
        if (quellix > 0)
            end(quellix);
        quellix = startQuellix();
        restingPss.push_back(Bench::pssKiB(quellix));
        if (haveRofi && i % 2 == 1)
            startRofi();
        openOurs(false);
        if (haveRofi && i % 2 == 0)
            startRofi();
        std::printf("  start %d: Pss at rest %.0f KiB, first opening %.1f ms, rofi %.1f ms\n", i + 1,
                    restingPss.back(), firsts.empty() ? -1.0 : firsts.back(), rofi.empty() ? -1.0 : rofi.back());
    }
    const std::vector<double> firstRofi = rofi;
    rofi.clear();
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
    std::printf("Quellix at rest after start: Pss median %.0f KiB (%zu starts)\n", median(restingPss), restingPss.size());
    std::printf("Quellix: hot key to launcher mapped, first opening after start median %.1f ms (%zu starts), "
                "then median %.1f ms (%zu runs, %d lost)\n",
                median(firsts), firsts.size(), median(ours), ours.size(), lost);
    if (haveRofi) {
        std::printf("rofi -show drun: start to window mapped, median %.1f ms beside the first openings (%zu runs), "
                    "%.1f ms beside the later ones (%zu runs)\n",
                    median(firstRofi), firstRofi.size(), median(rofi), rofi.size());
    }
    if (!Bench::ratiosValid())
        return Bench::exitStatus();
    if (!firsts.empty() && !firstRofi.empty())
        std::printf("ratio Quellix / rofi, first opening after start: %.2f\n", median(firsts) / median(firstRofi));
    if (!ours.empty() && !rofi.empty())
        std::printf("ratio Quellix / rofi, later openings: %.2f\n", median(ours) / median(rofi));
    return Bench::exitStatus();
}
