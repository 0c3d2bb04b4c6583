// Scanning a week of coding-agent transcripts for the usage tile, next to
// `cat` of the same files (warm page cache). Generates the tree first:
// transcripts in projects, multi-block messages that repeat their id and
// usage, large tool results and forked sessions that copy an earlier tail,
// with a manifest of the de-duplicated totals the scan must match.
//
//     usage_scan_bench [files] [megabytes]      (default 2000 files, 1024 MB)
//
// Prints the scan against `cat`, its throughput (folders are listed and
// files read on one thread per core), an unchanged rescan against `find`
// listing the same files with sizes and times, and the peak resident memory.

#include "features/usage/service/usage_scan.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

QByteArray assistant(const QByteArray& id, const char* model, int in, int out, int cache)
{
    return R"({"type":"assistant","cwd":"/work/p","timestamp":"2026-12-01T10:00:00.000Z","message":{"id":")" + id
        + R"(","model":")" + model + R"(","content":[{"type":"text","text":"ok"}],"usage":{"input_tokens":)"
        + QByteArray::number(in) + R"(,"output_tokens":)" + QByteArray::number(out)
        + R"(,"cache_read_input_tokens":)" + QByteArray::number(cache) + R"(,"cache_creation_input_tokens":0}}})" "\n";
}

double catSeconds(const QStringList& files)
{
    const auto start = Clock::now();
    for (qsizetype i = 0; i < files.size(); i += 500) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            std::freopen("/dev/null", "w", stdout);
            std::vector<QByteArray> names;
            std::vector<char*> args{const_cast<char*>("cat")};
            for (qsizetype j = i; j < std::min(files.size(), i + 500); ++j)
                names.push_back(QFile::encodeName(files[j]));
            for (QByteArray& n : names)
                args.push_back(n.data());
            args.push_back(nullptr);
            ::execvp("cat", args.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    return seconds(start);
}

/// The time of one run of a program with its output thrown away.
double runSeconds(const std::vector<QByteArray>& command)
{
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::vector<char*> args;
        for (const QByteArray& a : command)
            args.push_back(const_cast<char*>(a.constData()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return seconds(start);
}

/// `find` listing the week's transcripts with size and time, as one would
/// to see what changed, less its own start (a run over an empty folder);
/// the fastest of ten.
double findSeconds(const QString& root, const QString& empty)
{
    auto command = [](const QString& folder) {
        return std::vector<QByteArray>{"find", QFile::encodeName(folder), "-name", "*.jsonl", "-newermt", "-7 days",
                                       "-printf", "%s %T@ %p\n"};
    };
    double best = 1e9;
    double start = 1e9;
    for (int i = 0; i < 10; ++i) {
        best = std::min(best, runSeconds(command(root)));
        start = std::min(start, runSeconds(command(empty)));
    }
    return std::max(best - start, 1e-6);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int fileCount = argc > 1 ? std::atoi(argv[1]) : 2000;
    const qint64 bytes = (argc > 2 ? std::atoll(argv[2]) : 1024) << 20;
    QTemporaryDir home;
    const QByteArray toolResult = R"({"type":"user","message":{"role":"user","content":[{"type":"tool_result","content":")"
        + QByteArray(16000, 'x') + R"("}]}})" "\n";
    qint64 expected = 0;
    qint64 written = 0;
    QStringList files;
    QByteArray previousTail;
    for (int f = 0; f < fileCount; ++f) {
        const QString path = home.filePath(QStringLiteral(".claude/projects/p%1/s%2.jsonl").arg(f % 80).arg(f));
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        QByteArray tail;
        // Every fourth session is a fork: it starts with the last one's tail.
        if (f % 4 == 3)
            out.write(previousTail);
        const qint64 target = bytes / fileCount;
        qint64 size = out.size();
        for (int m = 0; size < target; ++m) {
            const QByteArray id = "msg_" + QByteArray::number(f) + "_" + QByteArray::number(m);
            // Three content blocks of one message: the same id and usage.
            QByteArray block;
            for (int b = 0; b < 3; ++b)
                block += assistant(id, "claude-sonnet-4-5-20250929", 10, 20 + m % 7, 300);
            expected += 10 + 20 + m % 7 + 300;
            block += toolResult;
            out.write(block);
            size += block.size();
            tail = block;
        }
        previousTail = tail;
        written += size;
        files << path;
    }

    UsageScan::Input input = UsageScan::current(QDateTime::currentDateTimeUtc(), {}, false);
    input.home = home.path();
    input.claudeConfigDir.reset();
    catSeconds(files); // warms the page cache
    const double cat = catSeconds(files);
    auto start = Clock::now();
    const UsageReport report = UsageScan::run(input);
    const double scan = seconds(start);
    // An unchanged rescan, the fastest of twenty.
    double rescan = 1e9;
    for (int i = 0; i < 20; ++i) {
        start = Clock::now();
        UsageScan::run(input);
        rescan = std::min(rescan, seconds(start));
    }
    QTemporaryDir nothing;
    const double find = findSeconds(home.filePath(QStringLiteral(".claude/projects")), nothing.path());
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);

    const qint64 total = report.total();
    std::printf("files %d, %.0f MB; tokens %lld (manifest %lld) %s\n", fileCount, double(written) / 1e6,
                static_cast<long long>(total), static_cast<long long>(expected), total == expected ? "match" : "MISMATCH");
    std::printf("cat %.3f s, scan %.3f s: %.2fx cat, %.2f GB/s with %d reading threads\n", cat, scan, scan / cat,
                double(written) / scan / 1e9, QThread::idealThreadCount());
    std::printf("unchanged rescan %.2f ms: %.2fx find listing sizes and times (%.2f ms without its start)\n",
                rescan * 1000, rescan / find, find * 1000);
    std::printf("peak RSS %.0f MB\n", double(usage.ru_maxrss) / 1024);
    return total == expected ? 0 : 1;
}
