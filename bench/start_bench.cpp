// How quickly the program is there and how quietly it rests: starts the real
// "quellix" on its own Xvfb with a fresh data folder and times exec → agent
// socket accepting and exec → island window mapped, next to a minimal Qt
// Widgets program with a local socket (bench/minimal_widgets_app.cpp); then
// counts the context switches of all threads of each (and of the processes
// it started), and of the main thread alone, over an idle period.
// Both run on the same Xvfb without a window manager and with the same
// private session bus, as in a desktop session, and take turns run by run,
// the one that goes first changing every run. A third side is the minimal
// program opening the program's GUI library (and all it links) before its
// QApplication: of the program's CPU until its island shows, over the
// minimal program's, what loading its libraries alone takes, and so how
// much is left to the program's own start. Beside the wall times: the CPU
// time of the program's threads until the map (the scheduler's count, less
// troubled by a loaded machine), the processes it or the bus started for it,
// and the GIO modules or proxy libraries it had loaded when the island was
// mapped. A run that did not come up is counted and reported. Prints medians
// of each side, and quartiles and the median of the per-run ratios; never
// part of the tests.
//
// The rest is counted once both have settled: after the work a start leaves
// for later (the calendar's first load at one minute) and over a long
// window, so that a few switches of start-up do not read as a rate.
//
//     start_bench [idle seconds] [runs] [settle seconds]   (defaults 120, 21, 70;
//                                                          idle 0: the start alone)
//
// START_BENCH_QUELLIX_ENV="NAME=value" adds one variable to the program's
// environment alone (not the minimal program's): with LD_PRELOAD naming
// libraries the program now opens after its first picture, the same build
// starts as it did while it linked them, for a before/after on one build.

#include "bench_process.h"
#include "bench_x11.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <map>
#include <set>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Bench::Clock;
using Bench::end;
using Bench::msSince;
using Bench::median;

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    return Bench::spawn(argv, &env);
}

using Bench::accepting;

using Bench::windowName;

std::vector<pid_t> family(pid_t root);

/// Context switches so far of each thread of the process and of the
/// processes it started, by thread id.
std::map<QString, long long> contextSwitches(pid_t pid)
{
    std::map<QString, long long> out;
    for (pid_t member : family(pid)) {
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(member));
        for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            FILE* f = std::fopen(qPrintable(tasks.filePath(task) + QStringLiteral("/status")), "r");
            if (!f)
                continue;
            long long sum = 0;
            char line[256];
            while (std::fgets(line, sizeof line, f)) {
                long long n = 0;
                if (std::sscanf(line, "voluntary_ctxt_switches: %lld", &n) == 1
                    || std::sscanf(line, "nonvoluntary_ctxt_switches: %lld", &n) == 1)
                    sum += n;
            }
            std::fclose(f);
            out[task] = sum;
        }
    }
    return out;
}

/// The switches between two readings: a thread that ended in between counts
/// what it had at the first reading (nothing more is known), a new one all it has.
long long switchesBetween(const std::map<QString, long long>& before, const std::map<QString, long long>& after)
{
    long long sum = 0;
    for (const auto& [task, n] : after) {
        const auto was = before.find(task);
        sum += n - (was == before.end() ? 0 : was->second);
    }
    return sum;
}

/// CPU time so far of all threads of the process, in ms (the scheduler's
/// nanosecond count, not the 10 ms ticks of /proc/<pid>/stat).
double cpuMs(pid_t pid)
{
    double ns = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        FILE* f = std::fopen(qPrintable(tasks.filePath(task) + QStringLiteral("/schedstat")), "r");
        if (!f)
            continue;
        double run = 0;
        if (std::fscanf(f, "%lf", &run) == 1)
            ns += run;
        std::fclose(f);
    }
    return ns / 1e6;
}

/// The processes whose parent is `parent`.
std::vector<pid_t> children(pid_t parent)
{
    std::vector<pid_t> out;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(proc.filePath(entry) + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // "pid (name) state ppid ...": the name may hold spaces and brackets.
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toInt() == parent)
            out.push_back(pid);
    }
    return out;
}

/// The process and all it started, still running.
std::vector<pid_t> family(pid_t root)
{
    std::vector<pid_t> out{root};
    for (size_t i = 0; i < out.size(); ++i) {
        for (pid_t child : children(out[i]))
            out.push_back(child);
    }
    return out;
}

/// The GIO modules, proxy libraries and the sound server's and GIO's client
/// libraries (which the program opens after its first picture) the process
/// has loaded so far.
std::set<std::string> gioModules(pid_t pid)
{
    std::set<std::string> out;
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QByteArray path = line.mid(slash);
        if (path.contains("/gio/modules/") || path.contains("libproxy") || path.contains("/libpulse")
            || path.contains("/libgio-2.0") || path.contains("/libgobject-2.0"))
            out.insert(path.mid(path.lastIndexOf('/') + 1).toStdString());
    }
    return out;
}

struct Start {
    std::set<std::string> modulesAtMap; // GIO modules and proxy libraries
    double socketMs = -1;
    double mappedMs = -1;
    double cpuToMapMs = -1; // the program's own threads, exec to mapped
    pid_t pid = -1;
};

class Starter {
public:
    Starter(xcb_connection_t* c, std::string display, std::string bus)
        : m_c(c), m_display(std::move(display)), m_bus(std::move(bus))
    {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
    }

    /// Starts the program in a fresh home and waits for its socket and for a
    /// window whose name holds `title`. The program keeps running.
    Start start(const std::string& program, const std::vector<std::string>& extraArgs, const QString& home,
                const std::string& socket, const QByteArray& title, const char* extraEnv = nullptr)
    {
        for (const char* sub : {"config", "data", "cache", "run", "app"})
            QDir(home).mkpath(QLatin1String(sub));
        ::chmod(qPrintable(home + QStringLiteral("/run")), 0700);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            static const char* replaced[] = {"DISPLAY=", "HOME=", "XDG_", "APP_DATA=", "QT_QPA_PLATFORM=",
                                             "WAYLAND_DISPLAY=", "DBUS_SESSION_BUS_ADDRESS="};
            if (std::none_of(std::begin(replaced), std::end(replaced),
                             [&](const char* p) { return entry.rfind(p, 0) == 0; }))
                env.push_back(entry);
        }
        const std::string h = home.toStdString();
        if (!m_bus.empty())
            env.push_back("DBUS_SESSION_BUS_ADDRESS=" + m_bus);
        env.insert(env.end(), {"DISPLAY=" + m_display, "QT_QPA_PLATFORM=xcb", "HOME=" + h,
                               "XDG_CONFIG_HOME=" + h + "/config", "XDG_DATA_HOME=" + h + "/data",
                               "XDG_CACHE_HOME=" + h + "/cache", "XDG_RUNTIME_DIR=" + h + "/run",
                               "APP_DATA=" + h + "/app"});
        if (extraEnv && *extraEnv)
            env.push_back(extraEnv);
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_c))
            std::free(e);

        Start result;
        const Clock::time_point t0 = Clock::now();
        result.pid = spawn(argv, env);
        if (result.pid < 0)
            return result;
        pollfd pfd{xcb_get_file_descriptor(m_c), POLLIN, 0};
        while ((result.socketMs < 0 || result.mappedMs < 0) && msSince(t0) < 30000) {
            if (result.socketMs < 0 && accepting(socket))
                result.socketMs = msSince(t0);
            ::poll(&pfd, 1, 1);
            while (xcb_generic_event_t* e = xcb_poll_for_event(m_c)) {
                if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY && result.mappedMs < 0) {
                    const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(e);
                    const double at = msSince(t0);
                    const double cpu = cpuMs(result.pid);
                    if (windowName(m_c, map->window).contains(title)) {
                        result.mappedMs = at;
                        result.cpuToMapMs = cpu;
                        result.modulesAtMap = gioModules(result.pid);
                    }
                }
                std::free(e);
            }
        }
        return result;
    }

private:
    xcb_connection_t* m_c;
    std::string m_display;
    std::string m_bus;
};

} // namespace

/// The settings of a user who went through setup with the default modules,
/// where the program started with APP_DATA=<home>/app reads them; a fresh
/// user would only see the welcome window.
void writeSetUpUser(const QString& home)
{
    const QString dir = home + QStringLiteral("/config/quellix");
    QDir().mkpath(dir);
    QFile file(dir + QStringLiteral("/ch.tarnwick.quellix.test.app.json"));
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(R"({
    "modules": {"t": "strings", "v": ["island", "agent", "assistant", "screenshots", "downloads", "today", "zeru"]},
    "modules.assistantMigrated": {"t": "bool", "v": true},
    "modules.downloadsMigrated": {"t": "bool", "v": true},
    "modules.screenshotsMigrated": {"t": "bool", "v": true},
    "onboarded": {"t": "bool", "v": true}
}
)");
}

/// Quartiles and median of the values, "p25 / median / p75".
std::string spread(std::vector<double> v)
{
    if (v.empty())
        return "-";
    std::sort(v.begin(), v.end());
    char text[64];
    std::snprintf(text, sizeof text, "%.2f / %.2f / %.2f", v[v.size() / 4], v[v.size() / 2], v[(v.size() * 3) / 4]);
    return text;
}

/// The command names of the processes, "name" once each.
std::set<std::string> names(const std::vector<pid_t>& pids)
{
    std::set<std::string> out;
    for (pid_t pid : pids) {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (comm.open(QIODevice::ReadOnly))
            out.insert(comm.readAll().trimmed().toStdString());
    }
    return out;
}

int main(int argc, char** argv)
{
    const int idleSeconds = argc > 1 ? std::max(0, std::atoi(argv[1])) : 120;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 21;
    const int settleSeconds = argc > 3 ? std::max(0, std::atoi(argv[3])) : 70;
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        std::printf("start: Xvfb not installed, no measurement\n");
        return 0;
    }
    const std::string display = ":" + std::to_string(300 + ::getpid() % 600);
    const pid_t server = spawn({xvfb.toStdString(), display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"},
                               {"PATH=/usr/bin:/bin"});
    xcb_connection_t* c = nullptr;
    for (int i = 0; i < 500 && !c; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        c = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            c = nullptr;
        }
    }
    if (!c) {
        std::printf("start: Xvfb did not come up on %s\n", display.c_str());
        end(server);
        return 1;
    }
    QTemporaryDir dir;
    const Bench::SessionBus bus(dir.path().toStdString());
    if (bus.address().empty())
        std::printf("start: no dbus-daemon, the programs run without a session bus\n");
    Starter bench(c, display, bus.address());

    struct Program {
        const char* name;
        std::string path;
        QByteArray title;
        bool quellix;
        std::string library;
    };
    // The third is the minimal program that opens the program's GUI library
    // (and with it all the program links) before its QApplication: what
    // loading them costs, apart from what the program then does.
    const Program programs[] = {{"minimal Qt Widgets", MINIMAL_APP, "Minimal Insel", false, {}},
                                {"quellix", QUELLIX_BIN_DIR "/quellix", "Quellix Insel", true, {}},
                                {"minimal Qt Widgets with the program's libraries opened first", MINIMAL_APP, "Minimal Insel",
                                 false, QUELLIX_BIN_DIR "/libquellix_gui.so"}};
    constexpr int sides = 3;
    // The programs take turns run by run, the one that goes first changing
    // every run, so that all see the same load on a shared machine and none
    // always follows another; the ratio of each pair is kept as well. Every
    // run counts: one that did not come up is reported, not left out.
    std::vector<double> socketMs[sides], mappedMs[sides], cpuMs[sides], socketRatios, mappedRatios, cpuRatios;
    // Of each run's time and CPU until mapped over the minimal program's:
    // the program's, and the libraries' alone.
    std::vector<double> programMsOver, librariesMsOver, programCpuOver, librariesCpuOver;
    int failed[sides] = {0, 0, 0};
    // What else a start set going: processes the program left running and
    // those the session bus started for it.
    std::set<std::string> started[sides];
    std::set<std::string> modules[sides];
    pid_t resting[2] = {-1, -1};
    for (int run = 0; run <= runs; ++run) {
        Start result[sides];
        for (int turn = 0; turn < sides; ++turn) {
            const int p = (turn + run) % sides;
            const Program& program = programs[p];
            const QString home = dir.filePath(QStringLiteral("%1-%2").arg(p).arg(run));
            const std::string socket = program.quellix ? (home + QStringLiteral("/app/agent.sock")).toStdString()
                                                       : (home + QStringLiteral("/minimal.sock")).toStdString();
            QDir().mkpath(home);
            if (program.quellix)
                writeSetUpUser(home);
            std::vector<std::string> args;
            if (!program.quellix)
                args.push_back(socket);
            if (!program.library.empty())
                args.push_back(program.library);
            const std::vector<pid_t> busBefore = bus.pid() > 0 ? family(bus.pid()) : std::vector<pid_t>{};
            result[p] = bench.start(program.path, args, home, socket, program.title,
                                    program.quellix ? std::getenv("START_BENCH_QUELLIX_ENV") : nullptr);
            if (run > 0) {
                std::vector<pid_t> spawned = family(result[p].pid);
                spawned.erase(spawned.begin());
                if (bus.pid() > 0) {
                    for (pid_t pid : family(bus.pid())) {
                        if (pid != bus.pid() && std::find(busBefore.begin(), busBefore.end(), pid) == busBefore.end())
                            spawned.push_back(pid);
                    }
                }
                const std::set<std::string> n = names(spawned);
                started[p].insert(n.begin(), n.end());
                modules[p].insert(result[p].modulesAtMap.begin(), result[p].modulesAtMap.end());
            }
            // The first start fills the caches; the last ones stay for the idle count.
            if (run > 0) {
                if (result[p].socketMs >= 0 && result[p].mappedMs >= 0) {
                    socketMs[p].push_back(result[p].socketMs);
                    mappedMs[p].push_back(result[p].mappedMs);
                    cpuMs[p].push_back(result[p].cpuToMapMs);
                } else {
                    ++failed[p];
                    Bench::sideFailed(std::string(programs[p].name) + " run " + std::to_string(run), "did not come up");
                }
            }
            if (run == runs && idleSeconds > 0 && p < 2)
                resting[p] = result[p].pid;
            else
                end(result[p].pid);
        }
        if (run > 0 && result[0].socketMs > 0 && result[1].socketMs > 0 && result[0].mappedMs > 0
            && result[1].mappedMs > 0) {
            socketRatios.push_back(result[1].socketMs / result[0].socketMs);
            mappedRatios.push_back(result[1].mappedMs / result[0].mappedMs);
            if (result[0].cpuToMapMs > 0)
                cpuRatios.push_back(result[1].cpuToMapMs / result[0].cpuToMapMs);
            if (result[0].cpuToMapMs > 0 && result[1].cpuToMapMs > 0 && result[2].mappedMs > 0 && result[2].cpuToMapMs > 0) {
                programMsOver.push_back(result[1].mappedMs - result[0].mappedMs);
                librariesMsOver.push_back(result[2].mappedMs - result[0].mappedMs);
                programCpuOver.push_back(result[1].cpuToMapMs - result[0].cpuToMapMs);
                librariesCpuOver.push_back(result[2].cpuToMapMs - result[0].cpuToMapMs);
            }
        }
    }
    std::printf("start: %d runs each after one to fill the caches, taking turns (the first changing every run), "
                "same Xvfb 1920x1080x24 without window manager, same private session bus, fresh home each run\n",
                runs);
    for (int p = 0; p < sides; ++p) {
        std::printf("start, %s: exec -> socket accepting %.1f ms, exec -> island mapped %.1f ms, CPU of its threads"
                    " until mapped %.1f ms (medians of %zu; %d runs did not come up)\n",
                    programs[p].name, median(socketMs[p]), median(mappedMs[p]), median(cpuMs[p]), mappedMs[p].size(),
                    failed[p]);
        std::string list;
        for (const std::string& n : started[p])
            list += (list.empty() ? "" : ", ") + n;
        std::printf("  processes it started or had started on the bus, running at the map: %s\n",
                    list.empty() ? "none" : list.c_str());
        std::string loaded;
        for (const std::string& n : modules[p])
            loaded += (loaded.empty() ? "" : ", ") + n;
        std::printf("  GIO modules, proxy, libpulse or libgio/libgobject libraries loaded when the island was mapped,"
                    " in any run: %s\n",
                    loaded.empty() ? "none" : loaded.c_str());
    }
    if (Bench::ratiosValid()) {
        std::printf("start, quellix / minimal of each pair (p25 / median / p75): socket accepting %s, island mapped %s,"
                    " CPU until mapped %s\n",
                    spread(socketRatios).c_str(), spread(mappedRatios).c_str(), spread(cpuRatios).c_str());
        std::printf("start: island mapped quellix / minimal = %.2f (median of the pairs), goal <= 1.15\n",
                    median(mappedRatios));
    }
    std::printf("start, over the minimal program's (medians of the runs): exec -> island mapped quellix +%.1f ms, the"
                " minimal program that opens the program's libraries first +%.1f ms; CPU until mapped +%.1f ms and +%.1f ms\n",
                median(programMsOver), median(librariesMsOver), median(programCpuOver), median(librariesCpuOver));
    if (idleSeconds > 0) {
        double wakeups[2] = {-1, -1};
        double mainWakeups[2] = {-1, -1};
        // Both rest side by side; the count starts once they have settled.
        std::this_thread::sleep_for(std::chrono::seconds(settleSeconds));
        std::map<QString, long long> before[2];
        for (int p = 0; p < 2; ++p)
            before[p] = contextSwitches(resting[p]);
        std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
        for (int p = 0; p < 2; ++p) {
            const std::map<QString, long long> after = contextSwitches(resting[p]);
            wakeups[p] = static_cast<double>(switchesBetween(before[p], after)) * 60.0 / idleSeconds;
            // The main thread alone: the one a timer of the program wakes.
            const QString main = QString::number(resting[p]);
            if (before[p].count(main) && after.count(main))
                mainWakeups[p] = static_cast<double>(after.at(main) - before[p].at(main)) * 60.0 / idleSeconds;
            // Which threads woke: a rate of the program's own shows here first.
            for (const auto& [task, n] : after) {
                const auto was = before[p].find(task);
                const long long woke = n - (was == before[p].end() ? 0 : was->second);
                if (woke == 0)
                    continue;
                QFile comm(QStringLiteral("/proc/%1/task/%2/comm").arg(resting[p]).arg(task));
                const QByteArray name = comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray("?");
                std::printf("  %s thread %s (%s%s): %.2f per minute\n", programs[p].name, qPrintable(task), name.constData(),
                            task == main ? ", main" : "", static_cast<double>(woke) * 60.0 / idleSeconds);
            }
            end(resting[p]);
        }
        std::printf("idle %d-%d s after start, context switches of all threads (and processes it started) per minute: quellix %.1f, minimal %.1f",
                    settleSeconds, settleSeconds + idleSeconds, wakeups[1], wakeups[0]);
        if (wakeups[0] > 0 && !Bench::runVoid())
            std::printf(" (%.2fx)", wakeups[1] / wakeups[0]);
        std::printf("; of the main thread: quellix %.1f, minimal %.1f\n", mainWakeups[1], mainWakeups[0]);
    }
    xcb_disconnect(c);
    end(server);
    return Bench::exitStatus();
}
