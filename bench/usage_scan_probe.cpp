// The usage scan as a program of its own, for usage_scan_bench to time next
// to other tools the same way (one process each, its start included):
//
//     usage_scan_probe scan <home>    the scan of <home>'s transcripts (with the
//                                     allocator set up as the program does); prints
//                                     "<day> <input> <output> <cache creation>
//                                     <cache read>" per day, then the total
//     usage_scan_probe memory <home>  the same scan, then a last line
//                                     "resident <before> <after> <trimmed> <peak> <reads>":
//                                     the resident kB before the scan, after it (its
//                                     cache held, as the program holds it), after
//                                     the allocator gave back what it could, the
//                                     process's peak, and how many times the scan
//                                     read a file
//     usage_scan_probe read <folder>  reads every ".jsonl" file below the
//                                     folder on one thread; prints the bytes

#include "core/memory_return.h"
#include "features/usage/service/usage_scan.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

/// A "Vm…" figure of /proc/self/status in kB, e.g. "VmRSS: %ld kB".
long statusKB(const char* format)
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, format, &kb) == 1)
            break;
    std::fclose(status);
    return kb;
}

long residentKB()
{
    return statusKB("VmRSS: %ld kB");
}

int scan(const char* home, bool memory)
{
    const long before = memory ? residentKB() : 0;
    UsageScan::Input input = UsageScan::current(QDateTime::currentDateTimeUtc(), {}, false);
    input.home = QString::fromLocal8Bit(home);
    input.claudeConfigDir.reset();
    input.environmentCodexHome.reset();
    input.xdgDataHome.reset();
    const UsageReport report = UsageScan::run(input);
    for (const UsageDay& d : report.days) {
        if (d.provider != AIProvider::claude)
            continue;
        std::printf("%s %lld %lld %lld %lld\n", d.day.toString(Qt::ISODate).toUtf8().constData(),
                    static_cast<long long>(d.tokens.input), static_cast<long long>(d.tokens.output),
                    static_cast<long long>(d.tokens.cacheCreation), static_cast<long long>(d.tokens.cacheRead));
    }
    std::printf("total %lld\n", static_cast<long long>(report.total()));
    if (memory) {
        const long after = residentKB();
        MemoryReturn::trimNow();
        // The process's own high-water mark: the rusage a spawning parent
        // reads also counts the parent's memory at the spawn.
        const long peak = statusKB("VmHWM: %ld kB");
        std::printf("resident %ld %ld %ld %ld %lld\n", before, after, residentKB(), peak,
                    static_cast<long long>(UsageScan::filesRead()));
    }
    return 0;
}

int read(const char* folder)
{
    static char buffer[1 << 18];
    long long bytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".jsonl")
            continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            bytes += n;
        ::close(fd);
    }
    std::printf("%lld\n", bytes);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "read") == 0)
        return read(argv[2]);
    if (argc == 3 && (std::strcmp(argv[1], "scan") == 0 || std::strcmp(argv[1], "memory") == 0)) {
        // With the allocator's limits the program sets at its start.
        MemoryReturn::setUp();
        return scan(argv[2], std::strcmp(argv[1], "memory") == 0);
    }
    std::fprintf(stderr, "usage_scan_probe scan <home> | memory <home> | read <folder>\n");
    return 2;
}
