// How long the coding agent waits for one hook call that does not wait for an
// answer ("PostToolUse", the most frequent): "quellix --hook" against a
// listening socket server, next to a bare process start (/bin/true) and to
// the same request line sent by socat. Prints medians and ratios.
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
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const QByteArray event = R"({"session_id":"bench","hook_event_name":"PostToolUse","cwd":"/tmp/p","tool_name":"Edit",)"
                         R"("tool_input":{"file_path":"/tmp/p/a.cpp","old_string":"a","new_string":"b"},)"
                         R"("tool_response":{"filePath":"/tmp/p/a.cpp","success":true}})";

/// Microseconds from spawning the program, with `input` waiting on its
/// standard input, until it has exited. -1 when it could not be run.
double timeRun(const std::vector<std::string>& argv, const QByteArray& input)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    // Fits the pipe's buffer, so the whole input is there before the start.
    if (::write(pipeFds[1], input.constData(), size_t(input.size())) != input.size())
        return -1;
    ::close(pipeFds[1]);

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = Bench::spawn(argv, nullptr, pipeFds[0]);
    ::close(pipeFds[0]);
    if (pid < 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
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
    AgentServer server(socketPath, [&received](const HookRequest&, HookReplyFunction) { ++received; });
    if (!server.start()) {
        std::fprintf(stderr, "the socket server does not start\n");
        return 1;
    }

    const std::string hook = QUELLIX_BIN_DIR "/quellix";
    const QString socat = Run::which(QStringLiteral("socat"));
    HookEvent decoded = *HookEvent::decode(event);
    const QByteArray requestLine = HookRequest{QStringLiteral("00000000-0000-4000-8000-000000000000"), false, decoded}.encode() + '\n';

    std::vector<double> hookTimes, startTimes, trueTimes, socatTimes;
    for (int i = 0; i < rounds; ++i) {
        // Interleaved, so that drifts of the machine hit all three alike.
        hookTimes.push_back(timeRun({hook, "--hook"}, event));
        // Empty input: the client stops right after starting, so this is the
        // cost of starting the executable with its libraries alone.
        startTimes.push_back(timeRun({hook, "--hook"}, QByteArray()));
        trueTimes.push_back(timeRun({"/bin/true"}, event));
        if (!socat.isEmpty())
            socatTimes.push_back(timeRun({socat.toStdString(), "-", "UNIX-CONNECT:" + socketPath.toStdString()}, requestLine));
        QCoreApplication::processEvents();
    }
    for (int i = 0; i < 50 && received < rounds * (socat.isEmpty() ? 1 : 2); ++i) {
        QCoreApplication::processEvents();
        ::usleep(10000);
    }

    const double h = median(hookTimes);
    const double t = median(trueTimes);
    std::printf("hook_bench: %d rounds, non-waiting \"PostToolUse\" event\n", rounds);
    std::printf("  quellix --hook   median %8.0f us\n", h);
    std::printf("  start only       median %8.0f us  (quellix --hook, empty input)\n", median(startTimes));
    std::printf("  /bin/true        median %8.0f us\n", t);
    if (!socat.isEmpty()) {
        const double s = median(socatTimes);
        std::printf("  socat            median %8.0f us\n", s);
        std::printf("  ratio hook / true  %.2f (goal: at most 3)\n", h / t);
        std::printf("  ratio hook / socat %.2f\n", h / s);
        std::printf("  ratio socat / true %.2f\n", s / t);
    } else {
        std::printf("  socat            not installed (scripts/install-deps.sh)\n");
        std::printf("  ratio hook / true  %.2f (goal: at most 3)\n", h / t);
    }
    std::printf("  requests received by the server: %d\n", received);
    server.stop();
    return 0;
}
