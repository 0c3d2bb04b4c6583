#pragma once

// What the benches share: starting a tool without a shell, ending it, and
// timing with the steady clock.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace Bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

/// A bench sets sides side by side: the program's way and a yardstick
/// (another tool, the way before). A side that failed voids the run: no
/// ratio is printed over it and the bench exits non-zero, so that a
/// comparison with a failure never reads as a result.
inline bool& runVoid()
{
    static bool voided = false;
    return voided;
}

/// Says on standard output which side failed and why, and voids the run.
inline void sideFailed(const std::string& side, const std::string& why)
{
    std::printf("  FAILED: %s: %s (the run is void: no ratio, exit status 3)\n", side.c_str(), why.c_str());
    std::fflush(stdout);
    runVoid() = true;
}

/// Whether ratios may be printed: no side has failed so far. Otherwise says
/// once in place of the ratios that there are none.
inline bool ratiosValid()
{
    if (!runVoid())
        return true;
    std::printf("  no ratio: a side failed\n");
    return false;
}

/// What the bench's main returns: its own status, or 3 once a side failed.
inline int exitStatus(int status = 0)
{
    return status == 0 && runVoid() ? 3 : status;
}

/// Starts the program (looked up in PATH unless a path) with standard
/// output and errors thrown away and standard input from `input` (else
/// empty); `env` replaces the environment when given. -1 when it cannot.
inline pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>* env = nullptr, int input = -1)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0)
        posix_spawn_file_actions_adddup2(&actions, input, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    if (env) {
        for (const std::string& e : *env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
    }
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

/// The whole number argument `index` (from 1), `fallback` when it is not
/// given; a text that is not a whole number of at least `least` ends the
/// bench with its usage, so that a mistyped argument never runs another bench.
inline int numberArgument(int argc, char** argv, int index, int fallback, int least, const char* usage)
{
    if (argc <= index)
        return fallback;
    char* end = nullptr;
    const long value = std::strtol(argv[index], &end, 10);
    if (end == argv[index] || *end != '\0' || value < least || value > 1'000'000) {
        std::fprintf(stderr, "not a whole number of at least %d: %s\nusage: %s\n", least, argv[index], usage);
        std::exit(2);
    }
    return int(value);
}

/// Asks the process to end, and forces it after three seconds.
inline void end(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

/// A flooding child's word to its parent: a thread that writes an empty
/// file at `path` once `made` connections reach `count` (nothing when `stop`
/// comes first). The caller joins it.
inline std::thread markWhenMade(const std::string& path, const std::atomic<int>& made, int count,
                                const std::atomic<bool>& stop)
{
    return std::thread([path, &made, count, &stop] {
        while (!stop && made < count)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (stop)
            return;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
    });
}

/// Whether a file appears at `path` within `ms`; `serve(ms)` runs between looks.
template<typename Serve>
inline bool waitForFile(const std::string& path, int ms, Serve serve)
{
    const Clock::time_point start = Clock::now();
    while (::access(path.c_str(), F_OK) != 0) {
        if (msSince(start) > ms)
            return false;
        serve(20);
    }
    return true;
}

/// One finished run of a program: wall time, its CPU time and peak memory as
/// the kernel counted them for the child, and what it printed.
struct Measured {
    double ms = -1;
    double userMs = 0;
    double systemMs = 0;
    double peakMB = 0;
    int status = -1;
    std::string output;
};

/// Runs the program to its end with standard input from /dev/null (or the
/// given descriptor), its standard output captured, errors thrown away.
inline Measured measure(const std::vector<std::string>& argv, const std::vector<std::string>* env = nullptr,
                        int input = -1)
{
    Measured m;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return m;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0)
        posix_spawn_file_actions_adddup2(&actions, input, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    if (env) {
        for (const std::string& e : *env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
    }
    pid_t pid = -1;
    const auto start = Clock::now();
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        return m;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        m.output.append(buffer, size_t(n));
    }
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    m.ms = msSince(start);
    m.userMs = double(usage.ru_utime.tv_sec) * 1e3 + double(usage.ru_utime.tv_usec) / 1e3;
    m.systemMs = double(usage.ru_stime.tv_sec) * 1e3 + double(usage.ru_stime.tv_usec) / 1e3;
    m.peakMB = double(usage.ru_maxrss) / 1024;
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return m;
}

/// The environment with some variables set (replaced when present).
inline std::vector<std::string> environmentWith(const std::vector<std::string>& assignments)
{
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const bool replaced = std::any_of(assignments.begin(), assignments.end(), [&](const std::string& a) {
            return entry.compare(0, a.find('=') + 1, a, 0, a.find('=') + 1) == 0;
        });
        if (!replaced)
            out.push_back(entry);
    }
    out.insert(out.end(), assignments.begin(), assignments.end());
    return out;
}

/// The middle value (the upper of the two middle ones); 0 for none.
/// Kilobytes of proportional set size of one process (Pss of its
/// smaps_rollup); 0 when it is gone.
inline double pssKiB(long pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/smaps_rollup";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        return 0;
    double kib = 0;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        if (std::sscanf(line, "Pss: %lf", &kib) == 1)
            break;
    }
    std::fclose(f);
    return kib;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

/// Whether something accepts connections on the Unix socket at `path`.
inline bool accepting(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    const bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

/// A session bus of the bench's own for the programs it starts, as every
/// desktop session has one. Without one, a program's first D-Bus call
/// starts a bus through X11 (dbus-launch), which no user's start pays and
/// which outlives the bench with every service it started; with the
/// caller's bus, the program under test would talk to the user's desktop
/// and meet the user's own running copy. The services it starts keep their
/// files (the document portal's mount among them) in `folder`, and end with
/// the bus when the bench ends. No address when dbus-daemon is missing.
class SessionBus {
public:
    explicit SessionBus(const std::string& folder) : m_folder(folder)
    {
        const std::string run = folder + "/bus-run";
        m_run = run;
        ::mkdir(run.c_str(), 0700);
        const std::string socket = run + "/bus";
        std::vector<std::string> env{"PATH=/usr/bin:/bin", "HOME=" + folder, "XDG_RUNTIME_DIR=" + run};
        if (const char* display = std::getenv("DISPLAY"))
            env.push_back(std::string("DISPLAY=") + display);
        m_pid = spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + socket}, &env);
        for (int i = 0; i < 250 && m_pid > 0; ++i) {
            if (accepting(socket)) {
                m_address = "unix:path=" + socket;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~SessionBus() { end(m_pid); }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    pid_t pid() const { return m_pid; }
    const std::string& address() const { return m_address; }

    /// Puts the bus into this process's environment, so that everything it
    /// starts afterwards (the program, its actions, the tool it is compared
    /// with) finds it; says so on standard output when it did not come up.
    /// The runtime folder too, unless the bench chose one of its own below
    /// its folder: the program's single-instance lock and activation socket
    /// live there, and in the caller's a bench's toggles would reach the
    /// user's running copy.
    void share() const
    {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || std::string(runtime).rfind(m_folder + "/", 0) != 0)
            ::setenv("XDG_RUNTIME_DIR", m_run.c_str(), 1);
        if (m_address.empty()) {
            std::printf("no session bus of the bench's own (dbus-daemon missing or not answering): the programs run without one\n");
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
            return;
        }
        ::setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
    }

private:
    std::string m_folder;
    std::string m_run;
    pid_t m_pid = -1;
    std::string m_address;
};

} // namespace Bench
