// The real program while idle clients of the same user flood its activation
// socket (activate.sock): 1,000 connections that say nothing, each one the
// program closes made again at once, held by a thread of this bench. In
// interleaved rounds without and with the flood it measures what a user
// meets: "quellix --hook" with a prompt (an event the program answers; the
// client gives up at 2 s), "quellix --intent task" (confirmed only once the
// task is saved), and the program's descriptors and processor time. Each call
// pays its process start on both sides. Prints medians and ratios; fails when
// a hook goes unanswered, a task is not confirmed or not on disk, or the
// program holds half its descriptors.
//
//     activate_flood_bench [rounds] [connections]      (default 5 rounds, 1000)
//
// Runs the program offscreen on a session bus of its own (dbus-run-session).

#include "../tests/support/idle_clients.h"
#include "bench_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const QByteArray prompt = R"({"session_id":"flood","hook_event_name":"UserPromptSubmit","cwd":"/tmp/p","prompt":"weiter"})";

int descriptorsOf(pid_t pid)
{
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::Files | QDir::System).size());
}

/// Processor time the process has used, in milliseconds.
double cpuMsOf(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The fields after the command's closing parenthesis: state is field 3,
    // user time 14 and system time 15.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) * 1000.0 / double(::sysconf(_SC_CLK_TCK));
}

bool accepting(const QString& path)
{
    return UnixSocket::probe(path, 0.5) == UnixSocket::Probe::live;
}

struct Calls {
    std::vector<double> hookMs, taskMs;
    int unanswered = 0, unconfirmed = 0;
};

/// `hooks` prompts and one task through the real commands.
void callAll(Calls& calls, const std::string& program, const std::vector<std::string>& env, int input, int hooks,
             const std::string& title, std::vector<std::string>& titles, int& mostOpen, pid_t pid)
{
    for (int i = 0; i < hooks; ++i) {
        ::lseek(input, 0, SEEK_SET);
        const Bench::Measured m = Bench::measure({program, "--hook"}, &env, input);
        if (m.status != 0)
            Bench::sideFailed(title + ": quellix --hook", "exit status " + std::to_string(m.status));
        calls.hookMs.push_back(m.ms);
        // Unanswered, the client waits for its 2 s.
        calls.unanswered += m.ms >= 1900 ? 1 : 0;
        mostOpen = std::max(mostOpen, descriptorsOf(pid));
    }
    const Bench::Measured t = Bench::measure({program, "--intent", "task", "--title", title}, &env);
    calls.taskMs.push_back(t.ms);
    const bool confirmed = t.status == 0 && t.output.rfind("«" + title + "» ist auf der Liste.", 0) == 0;
    calls.unconfirmed += confirmed ? 0 : 1;
    if (confirmed)
        titles.push_back(title);
    mostOpen = std::max(mostOpen, descriptorsOf(pid));
}

} // namespace

int main(int argc, char** argv)
{
    // A session bus of its own, as every desktop session has one.
    if (argc < 2 || std::strcmp(argv[1], "on-bus") != 0) {
        std::vector<char*> args{const_cast<char*>("dbus-run-session"), const_cast<char*>("--"), argv[0],
                                const_cast<char*>("on-bus")};
        for (int i = 1; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        ::execvp("dbus-run-session", args.data());
        std::printf("activate_flood_bench: dbus-run-session is missing, no measurement\n");
        return 0;
    }
    QCoreApplication app(argc, argv);
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const int connections = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1000;
    const int hooksPerRound = 10;

    QTemporaryDir home(QStringLiteral("/tmp/qx-activate-XXXXXX"));
    for (const char* sub : {"config/quellix", "data", "cache", "run", "app"})
        QDir(home.path()).mkpath(QLatin1String(sub));
    ::chmod(QFile::encodeName(home.filePath(QStringLiteral("run"))).constData(), 0700);
    const Bench::SessionBus bus(home.path().toStdString());
    bus.share();
    {
        // A user who went through setup, with the coding agent and Today on.
        QFile settings(home.filePath(QStringLiteral("config/quellix/ch.tarnwick.quellix.test.app.json")));
        if (!settings.open(QIODevice::WriteOnly))
            return 1;
        settings.write(R"({
    "modules": {"t": "strings", "v": ["agent", "today"]},
    "modules.assistantMigrated": {"t": "bool", "v": true},
    "modules.downloadsMigrated": {"t": "bool", "v": true},
    "modules.screenshotsMigrated": {"t": "bool", "v": true},
    "onboarded": {"t": "bool", "v": true}
}
)");
    }
    const std::string h = home.path().toStdString();
    const std::vector<std::string> env = Bench::environmentWith(
        {"QT_QPA_PLATFORM=offscreen", "HOME=" + h, "XDG_CONFIG_HOME=" + h + "/config", "XDG_DATA_HOME=" + h + "/data",
         "XDG_CACHE_HOME=" + h + "/cache", "XDG_RUNTIME_DIR=" + h + "/run", "APP_DATA=" + h + "/app"});
    const QString activate = home.filePath(QStringLiteral("run/ch.tarnwick.quellix/activate.sock"));
    const QString agent = home.filePath(QStringLiteral("app/agent.sock"));

    // The usual soft limit of a desktop session, which the program inherits.
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 1024);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    const int programLimit = int(limit.rlim_cur);

    const std::string program = QUELLIX_BIN_DIR "/quellix";
    const pid_t pid = Bench::spawn({program}, &env);
    if (pid < 0)
        return 1;
    const QString eventFile = home.filePath(QStringLiteral("prompt.json"));
    {
        QFile f(eventFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(prompt) != prompt.size())
            return 1;
    }
    const int input = ::open(QFile::encodeName(eventFile).constData(), O_RDONLY | O_CLOEXEC);
    // Up once both sockets answer and a task goes through.
    bool up = false;
    const auto startedAt = Bench::Clock::now();
    while (!up && Bench::msSince(startedAt) < 30'000) {
        up = accepting(agent) && QFileInfo::exists(activate)
            && Bench::measure({program, "--intent", "task", "--title", "Start"}, &env).status == 0;
        if (!up)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!up) {
        std::printf("FAIL: the program did not come up\n");
        Bench::end(pid);
        return 1;
    }

    Calls quiet, flooded;
    std::vector<std::string> titles;
    int quietOpen = 0, floodOpen = 0, floodReached = 0;
    double quietCpu = 0, floodCpu = 0, quietWall = 0, floodWall = 0;
    for (int r = 0; r < rounds; ++r) {
        double cpu = cpuMsOf(pid);
        auto t0 = Bench::Clock::now();
        callAll(quiet, program, env, input, hooksPerRound, "Ruhig " + std::to_string(r + 1), titles, quietOpen, pid);
        quietCpu += cpuMsOf(pid) - cpu;
        quietWall += Bench::msSince(t0);

        std::atomic<bool> stop{false};
        std::atomic<int> made{0};
        std::thread flood([&] { holdIdleClients(activate, connections, stop, &made); });
        // Until the program has met every idle client once.
        const auto floodStart = Bench::Clock::now();
        while (made < connections && Bench::msSince(floodStart) < 60'000)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        floodReached = std::max(floodReached, int(made));
        cpu = cpuMsOf(pid);
        t0 = Bench::Clock::now();
        const size_t before = flooded.hookMs.size();
        callAll(flooded, program, env, input, hooksPerRound, "Flut " + std::to_string(r + 1), titles, floodOpen, pid);
        floodCpu += cpuMsOf(pid) - cpu;
        floodWall += Bench::msSince(t0);
        stop = true;
        flood.join();
        std::printf("  round %d: %d idle connections made in %.1f s; hook median %6.1f ms flooded; %d descriptors "
                    "at most (limit %d)\n",
                    r + 1, int(made), Bench::msSince(floodStart) / 1000.0,
                    Bench::median(std::vector<double>(flooded.hookMs.begin() + std::ptrdiff_t(before), flooded.hookMs.end())), floodOpen,
                    programLimit);
        std::fflush(stdout);
    }
    QFile today(home.filePath(QStringLiteral("app/today.json")));
    const QByteArray saved = today.open(QIODevice::ReadOnly) ? today.readAll() : QByteArray();
    int onDisk = 0;
    for (const std::string& title : titles)
        onDisk += saved.contains(QByteArray::fromStdString("\"" + title + "\"")) ? 1 : 0;
    Bench::end(pid);
    ::close(input);

    const double qh = Bench::median(quiet.hookMs), fh = Bench::median(flooded.hookMs);
    const double qt = Bench::median(quiet.taskMs), ft = Bench::median(flooded.taskMs);
    const double slowest = *std::max_element(flooded.hookMs.begin(), flooded.hookMs.end());
    const int tasks = 2 * rounds;
    std::printf("activate_flood_bench: %d rounds, %d idle connections to activate.sock (at least %d made per flood), "
                "program limit %d descriptors\n",
                rounds, connections, floodReached, programLimit);
    std::printf("  quellix --hook (prompt), no flood   median %7.1f ms\n", qh);
    std::printf("  quellix --hook (prompt), flooded    median %7.1f ms  (slowest %.0f ms; the client gives up at 2000 ms)\n",
                fh, slowest);
    const bool valid = Bench::ratiosValid();
    if (valid)
        std::printf("  ratio flooded / no flood            %.2f\n", fh / qh);
    std::printf("  quellix --intent task, no flood     median %7.1f ms\n", qt);
    std::printf("  quellix --intent task, flooded      median %7.1f ms\n", ft);
    if (valid)
        std::printf("  ratio of the task flooded / no flood %.2f\n", ft / qt);
    std::printf("  program descriptors at most: %d without, %d with the flood (%.0f %% of its limit)\n", quietOpen,
                floodOpen, 100.0 * floodOpen / programLimit);
    std::printf("  program processor time: %.0f %% of a core without, %.0f %% with the flood\n",
                100.0 * quietCpu / quietWall, 100.0 * floodCpu / floodWall);
    std::printf("  hooks answered %d of %zu, tasks confirmed %d of %d, on disk %d of %d\n",
                int(quiet.hookMs.size() + flooded.hookMs.size()) - quiet.unanswered - flooded.unanswered,
                quiet.hookMs.size() + flooded.hookMs.size(), tasks - quiet.unconfirmed - flooded.unconfirmed, tasks,
                onDisk, tasks);
    const bool ok = quiet.unanswered + flooded.unanswered == 0 && quiet.unconfirmed + flooded.unconfirmed == 0
        && onDisk == tasks && floodOpen < programLimit / 2;
    if (!ok)
        std::printf("FAIL: a hook went unanswered, a task was lost, or the program held half its descriptors\n");
    return Bench::exitStatus(ok ? 0 : 1);
}
