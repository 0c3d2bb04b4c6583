// The agent socket under an idle-client flood: another process of the same
// user holds 1,000 connections that say nothing and opens a new one for each
// the server closes, while this process (the server's, at the usual limit
// of 1,024 descriptors) serves hook calls. Measures "quellix --hook" (a
// non-waiting "PostToolUse" event, the most frequent) with and without the
// flood in interleaved rounds, and whether the program can still open its
// files meanwhile. Each call pays its process start on both sides. Prints
// medians and the ratio.
//
// Every request must reach the server: one lost makes the bench fail.
//
//     agent_flood_bench [rounds] [connections]      (default 5 rounds, 1000)

#include "core/safe_file.h"
#include "core/unix_socket.h"
#include "features/agent/service/agent_server.h"

#include "../tests/support/idle_clients.h"
#include "bench_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const QByteArray event = R"({"session_id":"flood","hook_event_name":"PostToolUse","cwd":"/tmp/p","tool_name":"Edit",)"
                         R"("tool_input":{"file_path":"/tmp/p/a.cpp","old_string":"a","new_string":"b"},)"
                         R"("tool_response":{"filePath":"/tmp/p/a.cpp","success":true}})";

std::atomic<bool> g_stop{false};

/// The flooding process: `count` idle connections, each one the server
/// closes replaced at once; the file at `marker` once all are made.
int flood(const QString& path, int count, const std::string& marker)
{
    std::signal(SIGTERM, [](int) { g_stop = true; });
    std::atomic<int> made{0};
    std::thread mark = Bench::markWhenMade(marker, made, count, g_stop);
    holdIdleClients(path, count, g_stop, &made);
    mark.join();
    return 0;
}

/// Milliseconds from starting the hook client, its event read from the file
/// open at `input` (opened before the flood: a program out of descriptors
/// could not make a pipe), until it has exited.
double hookCall(const std::string& hook, int input)
{
    if (::lseek(input, 0, SEEK_SET) != 0)
        return -1;
    const auto start = Bench::Clock::now();
    const pid_t pid = Bench::spawn({hook, "--hook"}, nullptr, input);
    if (pid < 0) {
        Bench::sideFailed("quellix --hook", "cannot start");
        return -1;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Bench::sideFailed("quellix --hook", "status " + std::to_string(status));
    return Bench::msSince(start);
}

/// Descriptors open in this process, counted without opening one.
int openDescriptors(int limit)
{
    int open = 0;
    for (int fd = 0; fd < limit; ++fd)
        open += ::fcntl(fd, F_GETFD) >= 0 ? 1 : 0;
    return open;
}

/// How many of 100 files the program could open and write at that moment,
/// as its stores do.
int filesWritten(const QString& folder)
{
    int ok = 0;
    for (int i = 0; i < 100; ++i)
        ok += SafeFile::write(folder + QStringLiteral("/store-%1.json").arg(i), "{}\n") ? 1 : 0;
    return ok;
}

void serve(int ms)
{
    const auto start = Bench::Clock::now();
    while (Bench::msSince(start) < ms) {
        QCoreApplication::processEvents();
        ::usleep(5000);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "flood") == 0)
        return flood(QString::fromUtf8(argv[2]), std::atoi(argv[3]), argv[4]);

    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int connections = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;
    const int callsPerRound = 20;
    const int baseDescriptors = 60;

    // The usual soft limit of a desktop session.
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 1024);
    ::setrlimit(RLIMIT_NOFILE, &limit);

    // What the running program holds besides the socket (its X11, D-Bus
    // and sound server connections, watches, pipes of its threads): about
    // 60 descriptors, stood in for here.
    std::vector<int> ownDescriptors;
    for (int i = 0; i < baseDescriptors; ++i)
        ownDescriptors.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));

    QTemporaryDir data(QStringLiteral("/tmp/qx-flood-XXXXXX"));
    ::setenv("APP_DATA", data.path().toUtf8().constData(), 1);
    const QString socketPath = data.filePath(QStringLiteral("agent.sock"));
    int received = 0;
    AgentServer server(socketPath, [&received](const HookRequest&, HookReplyFunction) { ++received; });
    if (!server.start()) {
        std::fprintf(stderr, "the socket server does not start\n");
        return 1;
    }
    const std::string hook = QUELLIX_BIN_DIR "/quellix";
    const QString eventFile = data.filePath(QStringLiteral("event.json"));
    {
        QFile f(eventFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(event) != event.size())
            return 1;
    }
    const int input = ::open(QFile::encodeName(eventFile).constData(), O_RDONLY | O_CLOEXEC);
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const QString files = data.filePath(QStringLiteral("files"));
    QDir().mkpath(files);

    std::vector<double> quiet, flooded;
    int mostOpen = 0, mostReading = 0, fewestWritten = 100, slowest = 0;
    for (int r = 0; r < rounds; ++r) {
        for (int i = 0; i < callsPerRound; ++i) {
            quiet.push_back(hookCall(hook, input));
            QCoreApplication::processEvents();
        }
        const std::string made = data.filePath(QStringLiteral("flood-made")).toStdString();
        ::unlink(made.c_str());
        const pid_t flooder =
            Bench::spawn({self, "flood", socketPath.toStdString(), std::to_string(connections), made});
        // Until the flooder has made all its connections (each one the
        // server drops comes back at once).
        if (!Bench::waitForFile(made, 60'000, serve))
            Bench::sideFailed("round " + std::to_string(r + 1) + " flooded",
                              "the flooder had not made its " + std::to_string(connections) + " connections within 60 s");
        std::vector<double> round;
        for (int i = 0; i < callsPerRound; ++i) {
            const double ms = hookCall(hook, input);
            round.push_back(ms);
            slowest = std::max(slowest, int(ms));
            mostOpen = std::max(mostOpen, openDescriptors(int(limit.rlim_cur)));
            mostReading = std::max(mostReading, server.readingCount());
            QCoreApplication::processEvents();
        }
        flooded.insert(flooded.end(), round.begin(), round.end());
        fewestWritten = std::min(fewestWritten, filesWritten(files));
        Bench::end(flooder);
        serve(200);
        std::printf("  round %d: flooded median %6.1f ms, %d of %zu requests received so far\n", r + 1,
                    Bench::median(round), received, quiet.size() + flooded.size());
        std::fflush(stdout);
    }
    serve(500);

    const int sent = int(quiet.size() + flooded.size());
    if (received != sent)
        Bench::sideFailed("quellix --hook", std::to_string(sent - received) + " of " + std::to_string(sent)
                                                + " real requests were lost");
    const double q = Bench::median(quiet), f = Bench::median(flooded);
    std::printf("agent_flood_bench: %d rounds of %d calls, %d idle connections of another process, limit %d descriptors "
                "(%d held by the rest of the program)\n",
                rounds, callsPerRound, connections, int(limit.rlim_cur), baseDescriptors);
    std::printf("  quellix --hook, no flood    median %7.1f ms\n", q);
    std::printf("  quellix --hook, flooded     median %7.1f ms  (slowest %d ms; the client gives up at 2000 ms)\n", f, slowest);
    if (Bench::ratiosValid())
        std::printf("  ratio flooded / no flood    %.2f\n", f / q);
    std::printf("  during the flood: at most %d connections read at once (cap %d), at most %d descriptors open,\n", mostReading,
                AgentServer::mostReading, mostOpen);
    std::printf("  at least %d of 100 store files written\n", fewestWritten);
    std::printf("  requests received by the server: %d of %d\n", received, sent);
    server.stop();
    for (int fd : ownDescriptors)
        ::close(fd);
    ::close(input);
    return Bench::exitStatus();
}
