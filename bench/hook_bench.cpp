// How long the coding agent waits for one hook call that does not wait for an
// answer ("PostToolUse", the most frequent): "quellix --hook" against the
// program's socket server, next to a bare process start (/bin/true), to
// socat sending the same request line and to the smallest C client one
// could write (bench/hook_c_client.c). The event is a real tool call's
// (an Edit with its result), already in the protocol's compact sorted form,
// so all three send the very same bytes; the server checks every request
// it gets against the event. Each run pays its own process start, as the
// agent does; interleaved rounds, medians and ratios.
//
//     hook_bench [rounds]      (default 300)

#include "core/run.h"
#include "features/agent/service/agent_server.h"

#include "bench_process.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <numeric>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Keys in the protocol's order, so that the plain C client's line is the
// same as the hook's.
const QByteArray event =
    R"({"cwd":"/home/anna/src/app","hook_event_name":"PostToolUse","session_id":"3f1c2a9e-5b7d-4e21-9a0c-7d2e8b41f6a3",)"
    R"("tool_input":{"file_path":"/home/anna/src/app/src/core/paths.cpp","new_string":"    const QString home = environment(\"HOME\");\n    return home.isEmpty() ? QDir::homePath() : home;",)"
    R"("old_string":"    return QDir::homePath();","replace_all":false},"tool_name":"Edit",)"
    R"("tool_response":{"filePath":"/home/anna/src/app/src/core/paths.cpp","newString":"    const QString home = environment(\"HOME\");\n    return home.isEmpty() ? QDir::homePath() : home;",)"
    R"("oldString":"    return QDir::homePath();","originalFile":"// Pfade für Daten und Einstellungen – größtenteils aus der Umgebung.\n#include \"core/paths.h\"\n",)"
    R"("replaceAll":false,"structuredPatch":[{"lines":["-    return QDir::homePath();","+    const QString home = environment(\"HOME\");","+    return home.isEmpty() ? QDir::homePath() : home;"],)"
    R"("newLines":2,"newStart":27,"oldLines":1,"oldStart":27}],"userModified":false},)"
    R"("transcript_path":"/home/anna/.claude/projects/-home-anna-src-app/3f1c2a9e-5b7d-4e21-9a0c-7d2e8b41f6a3.jsonl"})";

/// Microseconds from spawning the program, with `input` waiting on its
/// standard input, until it has exited. -1 when it could not be run; a run
/// that fails voids the bench's run.
double timeRun(const std::vector<std::string>& argv, const QByteArray& input)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        Bench::sideFailed(argv[0], "no pipe");
        return -1;
    }
    // Fits the pipe's buffer, so the whole input is there before the start.
    if (::write(pipeFds[1], input.constData(), size_t(input.size())) != input.size()) {
        Bench::sideFailed(argv[0], "its input was not written");
        return -1;
    }
    ::close(pipeFds[1]);

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = Bench::spawn(argv, nullptr, pipeFds[0]);
    ::close(pipeFds[0]);
    if (pid < 0) {
        Bench::sideFailed(argv[0], "cannot start");
        return -1;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Bench::sideFailed(argv[0], "status " + std::to_string(status));
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(end - start).count();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;

    QTemporaryDir data(QStringLiteral("/tmp/qx-bench-XXXXXX"));
    if (!data.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    // The hook client finds the socket through the inherited APP_DATA.
    ::setenv("APP_DATA", data.path().toUtf8().constData(), 1);
    const QString socketPath = data.filePath(QStringLiteral("agent.sock"));
    int received = 0;
    int different = 0;
    const auto decoded = HookEvent::decode(event);
    if (!decoded) {
        std::fprintf(stderr, "the bench's event does not decode\n");
        return 1;
    }
    const HookEvent expected = *decoded;
    AgentServer server(socketPath, [&](const HookRequest& request, HookReplyFunction) {
        ++received;
        different += request.event != expected || request.wait;
    });
    if (!server.start()) {
        std::fprintf(stderr, "the socket server does not start\n");
        return 1;
    }

    const std::string hook = QUELLIX_BIN_DIR "/quellix";
    const QString socat = Run::which(QStringLiteral("socat"));
    const QByteArray requestLine = HookRequest{QStringLiteral("00000000-0000-4000-8000-000000000000"), false, expected}.encode() + '\n';

    const std::string cClient = QUELLIX_BIN_DIR "/hook_c_client";
    std::vector<double> hookTimes, startTimes, trueTimes, socatTimes, cTimes;
    const std::vector<std::function<void()>> sides{
        [&] { hookTimes.push_back(timeRun({hook, "--hook"}, event)); },
        // Empty input: the client stops right after starting, so this is the
        // cost of starting the executable alone.
        [&] { startTimes.push_back(timeRun({hook, "--hook"}, QByteArray())); },
        [&] { trueTimes.push_back(timeRun({"/bin/true"}, event)); },
        [&] {
            if (!socat.isEmpty())
                socatTimes.push_back(timeRun({socat.toStdString(), "-", "UNIX-CONNECT:" + socketPath.toStdString()}, requestLine));
        },
        [&] { cTimes.push_back(timeRun({cClient}, event)); },
    };
    // Interleaved in a fresh order every round: drifts of the machine, and
    // what ran just before (a slow socat leaves the caches cold for the
    // next), hit every side alike.
    std::vector<size_t> order(sides.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::mt19937 shuffle(53);
    for (int i = 0; i < rounds; ++i) {
        std::shuffle(order.begin(), order.end(), shuffle);
        for (size_t k : order)
            sides[k]();
        QCoreApplication::processEvents();
    }
    for (int i = 0; i < 50 && received < rounds * (socat.isEmpty() ? 2 : 3); ++i) {
        QCoreApplication::processEvents();
        ::usleep(10000);
    }

    const double h = median(hookTimes);
    const double t = median(trueTimes);
    const double c = median(cTimes);
    std::printf("hook_bench: %d interleaved rounds, non-waiting \"PostToolUse\" event of %lld bytes\n", rounds,
                static_cast<long long>(event.size()));
    std::printf("  quellix --hook   median %8.0f us\n", h);
    std::printf("  start only       median %8.0f us  (quellix --hook, empty input)\n", median(startTimes));
    std::printf("  /bin/true        median %8.0f us\n", t);
    std::printf("  C client         median %8.0f us\n", c);
    if (!socat.isEmpty())
        std::printf("  socat            median %8.0f us\n", median(socatTimes));
    else
        std::printf("  socat            not installed (apt-get install socat)\n");
    std::printf("  requests received by the server: %d of %d, %d not the event sent\n", received,
                rounds * (socat.isEmpty() ? 2 : 3), different);
    if (received != rounds * (socat.isEmpty() ? 2 : 3) || different != 0)
        Bench::sideFailed("the clients", "a request was lost or not the event sent");
    if (Bench::ratiosValid()) {
        std::printf("  ratio hook / true    %.2f (goal: at most 1.5)\n", h / t);
        if (!socat.isEmpty())
            std::printf("  ratio hook / socat   %.2f (goal: below 1)\n", h / median(socatTimes));
        std::printf("  ratio hook / C client %.2f\n", h / c);
    }
    server.stop();
    return Bench::exitStatus();
}
