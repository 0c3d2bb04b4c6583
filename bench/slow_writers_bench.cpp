// Both sockets of the program under slow writers of the same user: another
// process holds 300 connections on agent.sock and 300 on activate.sock that
// each send one byte a second and never end their line, each one the
// program closes made again at once. This process serves both sockets as the
// program does (its agent server and its single-instance lock, at the usual
// limit of 1,024 descriptors) and, in interleaved rounds without and with
// the writers, measures what a user meets, each call paying its process
// start:
//
//   - "quellix --hook" with a prompt, which the program answers at once: from
//     the start of the client to its end (the client gives up at 2 s);
//   - "quellix --hook" with a permission request: from the start of the
//     client until the request reaches the handler that shows its card;
//   - "quellix --action clipboard": from the start of the command until the
//     action reaches the program, and whether the command said it did.
//
// Prints medians, the slowest, how many came within 0.5 s, and the ratios
// to the calm rounds. Fails when a call did not reach the program.
//
//     slow_writers_bench [rounds] [writers per socket]      (default 3 rounds, 300)

#include "core/single_instance.h"
#include "features/agent/service/agent_server.h"

#include "../tests/support/slow_writers.h"
#include "bench_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const QByteArray prompt = R"({"session_id":"slow","hook_event_name":"UserPromptSubmit","cwd":"/tmp/p","prompt":"weiter"})";

std::atomic<bool> g_stop{false};

/// The writers' process: `count` slow writers on each of the two sockets.
/// The file at `marker` once every writer has connected.
int flood(const QString& agent, const QString& activate, int count, const std::string& marker)
{
    std::signal(SIGTERM, [](int) { g_stop = true; });
    std::atomic<int> made{0};
    std::thread mark = Bench::markWhenMade(marker, made, 2 * count, g_stop);
    std::thread onActivate([&] { holdSlowWriters(activate, count, g_stop, &made); });
    holdSlowWriters(agent, count, g_stop, &made);
    onActivate.join();
    mark.join();
    return 0;
}

/// When the last request or action reached this process's servers.
Bench::Clock::time_point g_arrived;
bool g_reached = false;

struct Call {
    double reachedMs = -1; // -1: never reached the program
    double endedMs = -1;
    int status = -1;
};

/// Runs the command to its end while serving both sockets.
Call call(const std::vector<std::string>& argv, int input = -1)
{
    if (input >= 0)
        ::lseek(input, 0, SEEK_SET);
    g_reached = false;
    Call c;
    const auto start = Bench::Clock::now();
    const pid_t pid = Bench::spawn(argv, nullptr, input);
    if (pid < 0)
        return c;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        QCoreApplication::processEvents();
        if (Bench::msSince(start) > 20'000)
            ::kill(pid, SIGKILL);
        ::usleep(500);
    }
    c.endedMs = Bench::msSince(start);
    // A line handed over just before the command ended is read right after.
    const auto ended = Bench::Clock::now();
    while (!g_reached && Bench::msSince(ended) < 3000) {
        QCoreApplication::processEvents();
        ::usleep(500);
    }
    if (g_reached)
        c.reachedMs = std::chrono::duration<double, std::milli>(g_arrived - start).count();
    c.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return c;
}

void serve(int ms)
{
    const auto start = Bench::Clock::now();
    while (Bench::msSince(start) < ms) {
        QCoreApplication::processEvents();
        ::usleep(2000);
    }
}

struct Figures {
    std::vector<double> hookMs, cardMs, actionMs;
    int hooksLost = 0, cardsLost = 0, actionsLost = 0, actionsRefused = 0;
};

int within(const std::vector<double>& ms, double limit)
{
    return int(std::count_if(ms.begin(), ms.end(), [limit](double v) { return v <= limit; }));
}

void print(const char* what, const std::vector<double>& calm, const std::vector<double>& flooded)
{
    const double c = Bench::median(calm), f = Bench::median(flooded);
    std::printf("  %-44s calm median %7.1f ms | slow writers median %7.1f ms, slowest %7.1f ms, %zu of %zu within "
                "500 ms\n",
                what, c, f, flooded.empty() ? 0.0 : *std::max_element(flooded.begin(), flooded.end()),
                size_t(within(flooded, 500)), flooded.size());
    if (Bench::ratiosValid())
        std::printf("  %-44s ratio %.2f\n", "", c > 0 ? f / c : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 6 && std::strcmp(argv[1], "flood") == 0)
        return flood(QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]), std::atoi(argv[4]), argv[5]);

    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int writers = argc > 2 ? std::max(1, std::atoi(argv[2])) : 300;
    const int hooksPerRound = 20, cardsPerRound = 5, actionsPerRound = 20;

    QTemporaryDir home(QStringLiteral("/tmp/qx-slow-XXXXXX"));
    for (const char* sub : {"run", "app"})
        QDir(home.path()).mkpath(QLatin1String(sub));
    ::chmod(QFile::encodeName(home.filePath(QStringLiteral("run"))).constData(), 0700);
    ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(home.filePath(QStringLiteral("run"))).constData(), 1);
    ::setenv("APP_DATA", QFile::encodeName(home.filePath(QStringLiteral("app"))).constData(), 1);
    const Bench::SessionBus bus(home.path().toStdString());
    bus.share();
    QCoreApplication app(argc, argv);

    // The usual soft limit of a desktop session.
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 1024);
    ::setrlimit(RLIMIT_NOFILE, &limit);

    SingleInstance instance;
    if (!instance.tryAcquire()) {
        std::printf("FAIL: the single-instance lock is taken\n");
        return 1;
    }
    QObject::connect(&instance, &SingleInstance::actionRequested, [](const QString& name) {
        if (name == QLatin1String("clipboard")) {
            g_arrived = Bench::Clock::now();
            g_reached = true;
        }
    });
    const QString agentPath = home.filePath(QStringLiteral("app/agent.sock"));
    AgentServer server(agentPath, [](const HookRequest& request, HookReplyFunction reply) {
        g_arrived = Bench::Clock::now();
        g_reached = true;
        if (request.wait)
            reply(HookReply::none());
    });
    if (!server.start()) {
        std::printf("FAIL: the agent socket does not start\n");
        return 1;
    }
    const QString activatePath = SingleInstance::runtimeDirectory() + QStringLiteral("/activate.sock");

    const auto openInput = [&home](const QString& name, const QByteArray& bytes) {
        QFile f(home.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return -1;
        f.close();
        return ::open(QFile::encodeName(home.filePath(name)).constData(), O_RDONLY | O_CLOEXEC);
    };
    QFile permissionFixture(QStringLiteral(QUELLIX_TEST_DATA "/content/requests/bash_dangerous.json"));
    if (!permissionFixture.open(QIODevice::ReadOnly))
        return 1;
    const int promptInput = openInput(QStringLiteral("prompt.json"), prompt);
    const int permissionInput = openInput(QStringLiteral("permission.json"), permissionFixture.readAll());
    if (promptInput < 0 || permissionInput < 0)
        return 1;

    const std::string program = QUELLIX_BIN_DIR "/quellix";
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const auto measureRound = [&](Figures& f) {
        for (int i = 0; i < hooksPerRound; ++i) {
            const Call c = call({program, "--hook"}, promptInput);
            f.hookMs.push_back(c.endedMs);
            f.hooksLost += c.reachedMs < 0 ? 1 : 0;
        }
        for (int i = 0; i < cardsPerRound; ++i) {
            const Call c = call({program, "--hook"}, permissionInput);
            f.cardMs.push_back(c.reachedMs < 0 ? c.endedMs : c.reachedMs);
            f.cardsLost += c.reachedMs < 0 ? 1 : 0;
        }
        for (int i = 0; i < actionsPerRound; ++i) {
            const Call c = call({program, "--action", "clipboard"});
            f.actionMs.push_back(c.reachedMs < 0 ? c.endedMs : c.reachedMs);
            f.actionsLost += c.reachedMs < 0 ? 1 : 0;
            f.actionsRefused += c.status != 0 ? 1 : 0;
        }
    };

    Figures calm, flooded;
    int mostReading = 0;
    for (int r = 0; r < rounds; ++r) {
        measureRound(calm);
        const std::string made = home.filePath(QStringLiteral("writers-made")).toStdString();
        ::unlink(made.c_str());
        const pid_t flooder = Bench::spawn(
            {self, "flood", agentPath.toStdString(), activatePath.toStdString(), std::to_string(writers), made});
        // Until every writer has connected and the program has met them
        // (as many as it reads at once).
        if (!Bench::waitForFile(made, 60'000, serve))
            std::printf("  round %d: the writers had not all connected within 60 s\n", r + 1);
        const int met = std::min(writers, AgentServer::mostReading);
        for (const auto since = Bench::Clock::now(); server.readingCount() < met && Bench::msSince(since) < 10'000;)
            serve(20);
        Figures round;
        measureRound(round);
        mostReading = std::max(mostReading, server.readingCount());
        Bench::end(flooder);
        serve(300);
        std::printf("  round %d with slow writers: hook median %6.1f ms, card median %6.1f ms, action median %6.1f ms; "
                    "lost %d hooks, %d cards, %d actions\n",
                    r + 1, Bench::median(round.hookMs), Bench::median(round.cardMs), Bench::median(round.actionMs),
                    round.hooksLost, round.cardsLost, round.actionsLost);
        std::fflush(stdout);
        flooded.hookMs.insert(flooded.hookMs.end(), round.hookMs.begin(), round.hookMs.end());
        flooded.cardMs.insert(flooded.cardMs.end(), round.cardMs.begin(), round.cardMs.end());
        flooded.actionMs.insert(flooded.actionMs.end(), round.actionMs.begin(), round.actionMs.end());
        flooded.hooksLost += round.hooksLost;
        flooded.cardsLost += round.cardsLost;
        flooded.actionsLost += round.actionsLost;
        flooded.actionsRefused += round.actionsRefused;
    }
    server.stop();
    ::close(promptInput);
    ::close(permissionInput);

    const int lost = calm.hooksLost + calm.cardsLost + calm.actionsLost + flooded.hooksLost + flooded.cardsLost
        + flooded.actionsLost;
    if (lost > 0)
        Bench::sideFailed("the commands", std::to_string(lost) + " calls did not reach the program");
    std::printf("slow_writers_bench: %d rounds, %d writers of one byte a second on each socket, limit %d descriptors\n",
                rounds, writers, int(limit.rlim_cur));
    print("quellix --hook (prompt), to its answer", calm.hookMs, flooded.hookMs);
    print("quellix --hook (permission), to the card", calm.cardMs, flooded.cardMs);
    print("quellix --action clipboard, to the program", calm.actionMs, flooded.actionMs);
    std::printf("  with slow writers: %d connections read at once at most on agent.sock (cap %d)\n", mostReading,
                AgentServer::mostReading);
    std::printf("  reached the program: hooks %zu of %zu, cards %zu of %zu, actions %zu of %zu "
                "(%d commands said it did not arrive)\n",
                flooded.hookMs.size() - size_t(flooded.hooksLost), flooded.hookMs.size(),
                flooded.cardMs.size() - size_t(flooded.cardsLost), flooded.cardMs.size(),
                flooded.actionMs.size() - size_t(flooded.actionsLost), flooded.actionMs.size(),
                flooded.actionsRefused + calm.actionsRefused);
    return Bench::exitStatus();
}
