// The usage scan next to the tool people run for the same figures, ccusage
// (version 20, on its threads and with --single-thread), and next to a
// plain read loop of the same files. The tree is generated first (seeded,
// bench/claude_transcripts.h): Claude Code transcripts with tool output of
// realistic sizes and kinds, multi-block messages that repeat their id,
// forked sessions and lines past 100 KB; the page cache is warm. Each side
// is one process per run, in interleaved rounds; every run's per-day and
// per-kind totals must equal the generator's manifest and each other, and
// the per-day figures of both tools are compared once more in a zone other
// than UTC (the differing days are listed).
// Process start is measured on an empty home for both tools and shown
// alongside; the ratios are of whole runs.
//
//     usage_scan_bench [files] [megabytes] [rounds] [series]
//                      (default 2000, 1024, 7, 256,1024,4096)
//
// Then the memory series: for each size in megabytes (two files a
// megabyte, as a real history grows: more sessions, not longer ones), a tree
// of its own,
// the scan's peak and resident memory after it (its cache held, as the
// program holds it between scans; and after the allocator gave back what it
// could), and its time next to ccusage's. The memory must not grow with the
// history: every size within 10 MB of the smallest, each file read once; a
// missed goal makes the exit status 1 (a failed side: 3). Each tree is
// removed before the next is written; 4 GB take a few minutes to write.
//
// ccusage comes from PATH or from bench/install-tools.sh (build/bench/tools).

#include "bench_process.h"
#include "claude_transcripts.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

namespace {

/// The manifest's figures in the probe's form: "<day> <in> <out> <cc> <cr>".
std::string expectedText(const Transcripts::Manifest& m)
{
    std::string out;
    std::int64_t total = 0;
    for (const auto& [day, c] : m.days) {
        out += day + ' ' + std::to_string(c.input) + ' ' + std::to_string(c.output) + ' ' + std::to_string(c.cacheCreation)
            + ' ' + std::to_string(c.cacheRead) + '\n';
        total += c.input + c.output + c.cacheCreation + c.cacheRead;
    }
    return out + "total " + std::to_string(total) + '\n';
}

/// ccusage's daily JSON in the same form.
std::string ccusageText(const std::string& json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json));
    std::string out;
    long long total = 0;
    for (const QJsonValue& v : doc.object().value(QStringLiteral("daily")).toArray()) {
        const QJsonObject d = v.toObject();
        const auto n = [&](const char* key) { return static_cast<long long>(d.value(QLatin1String(key)).toDouble()); };
        out += d.value(QStringLiteral("date")).toString().toStdString() + ' ' + std::to_string(n("inputTokens")) + ' '
            + std::to_string(n("outputTokens")) + ' ' + std::to_string(n("cacheCreationTokens")) + ' '
            + std::to_string(n("cacheReadTokens")) + '\n';
        total += n("totalTokens");
    }
    return out + "total " + std::to_string(total) + '\n';
}

/// The days on which two per-day texts differ ("<day> <in> <out> <cc> <cr>"
/// lines and a total), each with both readings; empty when they agree.
std::string dayDifferences(const std::string& ours, const std::string& theirs, const std::string& leftName = "quellix",
                           const std::string& rightName = "ccusage")
{
    const auto lines = [](const std::string& text) {
        std::map<std::string, std::string> out;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(start, end - start);
            const size_t space = line.find(' ');
            if (space != std::string::npos)
                out[line.substr(0, space)] = line.substr(space + 1);
            start = end + 1;
        }
        return out;
    };
    const auto a = lines(ours);
    const auto b = lines(theirs);
    std::set<std::string> keys;
    for (const auto& [k, v] : a)
        keys.insert(k);
    for (const auto& [k, v] : b)
        keys.insert(k);
    std::string out;
    for (const std::string& k : keys) {
        const auto x = a.find(k);
        const auto y = b.find(k);
        const std::string left = x == a.end() ? "-" : x->second;
        const std::string right = y == b.end() ? "-" : y->second;
        if (left != right)
            out += "    " + k + ": " + leftName + ' ' + left + ", " + rightName + ' ' + right + '\n';
    }
    return out;
}

int dayCount(const std::string& text)
{
    return int(std::count(text.begin(), text.end(), '\n')) - 1;
}

std::string hash(const std::string& text)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256).toHex().left(12).toStdString();
}

std::string findCcusage()
{
    if (const char* given = std::getenv("CCUSAGE"))
        return given;
    const QString inPath = QStandardPaths::findExecutable(QStringLiteral("ccusage"));
    if (!inPath.isEmpty())
        return inPath.toStdString();
    const QString local = QStringLiteral(QUELLIX_BUILD_DIR "/tools/node_modules/.bin/ccusage");
    return QFileInfo(local).isExecutable() ? local.toStdString() : std::string();
}

struct Side {
    const char* name;
    std::vector<std::string> argv;
    std::vector<std::string> env;
    std::vector<std::string> emptyArgv; // the same run on an empty home
    std::vector<std::string> emptyEnv;
    std::vector<double> ms, user, system, peak, startMs, startUser;
    bool same = true;
    std::string digest;
};

/// One size of the memory series.
struct MemoryPoint {
    int megabytes = 0;
    int files = 0;
    long long reads = 0; // files read by one scan (the most of the runs)
    int messages = 0;
    double peakMB = 0, residentMB = 0, trimmedMB = 0, ms = 0, ccusageMs = 0;
    bool same = true;
    std::string differences; // per day, where a side is not the manifest
};

/// Transcripts a history of so many megabytes holds.
constexpr int filesPerMegabyte = 2;

MemoryPoint memoryPoint(int megabytes, const std::string& probe, const std::string& ccusage)
{
    MemoryPoint point;
    point.megabytes = megabytes;
    point.files = filesPerMegabyte * megabytes;
    const int files = point.files;
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/qx-usage-series-XXXXXX"));
    const std::string homePath = home.path().toStdString();
    Transcripts::Generator generator(53, Transcripts::readSources(QUELLIX_SOURCE_DIR "/src"), std::time(nullptr));
    const Transcripts::Manifest manifest =
        generator.write(homePath + "/.claude/projects", files, std::int64_t(megabytes) << 20);
    point.messages = manifest.messages;
    point.files = manifest.files;
    const std::string expected = expectedText(manifest);
    const auto env =
        Bench::environmentWith({"HOME=" + homePath, "TZ=UTC", "CLAUDE_CONFIG_DIR=" + homePath + "/.claude", "NO_COLOR=1"});
    std::vector<double> peak, resident, trimmed, ms;
    Bench::measure({probe, "scan", homePath}, &env); // the page cache warm
    for (int run = 0; run < 3; ++run) {
        const Bench::Measured m = Bench::measure({probe, "memory", homePath}, &env);
        const size_t last = m.output.rfind("resident ");
        long before = 0, after = 0, trim = 0, high = 0;
        long long reads = 0;
        const bool parsed = last != std::string::npos
            && std::sscanf(m.output.c_str() + last, "resident %ld %ld %ld %ld %lld", &before, &after, &trim, &high, &reads)
                == 5;
        point.reads = std::max(point.reads, reads);
        const std::string ours = parsed ? m.output.substr(0, last) : m.output;
        if (ours != expected && point.differences.empty())
            point.differences = "    quellix against the manifest:\n" + dayDifferences(ours, expected, "quellix", "manifest");
        point.same = point.same && m.status == 0 && parsed && ours == expected;
        // The probe's own peak: the rusage of a spawned child also counts
        // this process's memory, the generator's, at the spawn.
        peak.push_back(double(high) / 1024);
        resident.push_back(double(after - before) / 1024);
        trimmed.push_back(double(trim - before) / 1024);
        ms.push_back(m.ms);
    }
    point.peakMB = Bench::median(peak);
    point.residentMB = Bench::median(resident);
    point.trimmedMB = Bench::median(trimmed);
    point.ms = Bench::median(ms);
    if (!ccusage.empty()) {
        const Bench::Measured theirs = Bench::measure({ccusage, "claude", "daily", "--json", "--offline", "-z", "UTC"}, &env);
        point.ccusageMs = theirs.ms;
        const std::string text = ccusageText(theirs.output);
        if (text != expected)
            point.differences += "    ccusage against the manifest:\n" + dayDifferences(text, expected, "ccusage", "manifest");
        point.same = point.same && theirs.status == 0 && text == expected;
    }
    return point;
}

} // namespace

int main(int argc, char** argv)
{
    const int files = argc > 1 ? std::atoi(argv[1]) : 2000;
    const std::int64_t bytes = std::int64_t(argc > 2 ? std::atoll(argv[2]) : 1024) << 20;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;

    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/qx-usage-XXXXXX"));
    QTemporaryDir emptyHome(QDir::tempPath() + QStringLiteral("/qx-usage-empty-XXXXXX"));
    const std::string homePath = home.path().toStdString();
    const std::string projects = homePath + "/.claude/projects";
    QDir().mkpath(emptyHome.filePath(QStringLiteral(".claude/projects")));

    Transcripts::Generator generator(53, Transcripts::readSources(QUELLIX_SOURCE_DIR "/src"), std::time(nullptr));
    const Transcripts::Manifest manifest = generator.write(projects, files, bytes);
    const std::string expected = expectedText(manifest);
    std::printf("usage_scan_bench: %d transcripts, %.0f MB, %d lines (%d past 100 KB), %d messages (%d across midnight), "
                "%d forked sessions, tool output %.0f %% of the bytes\n",
                manifest.files, double(manifest.bytes) / 1e6, manifest.lines, manifest.longLines, manifest.messages,
                manifest.acrossMidnight, manifest.forks, 100.0 * double(manifest.toolBytes) / double(manifest.bytes));
    std::printf("  machine: %d threads (%s)\n", QThread::idealThreadCount(), QSysInfo::prettyProductName().toUtf8().constData());

    const std::string probe = QUELLIX_BIN_DIR "/usage_scan_probe";
    const std::string ccusage = findCcusage();
    const auto homeEnv = [](const std::string& h) {
        return Bench::environmentWith({"HOME=" + h, "TZ=UTC", "CLAUDE_CONFIG_DIR=" + h + "/.claude", "NO_COLOR=1"});
    };
    std::vector<Side> sides;
    sides.push_back({"quellix scan", {probe, "scan", homePath}, homeEnv(homePath),
                     {probe, "scan", emptyHome.path().toStdString()}, homeEnv(emptyHome.path().toStdString())});
    if (!ccusage.empty()) {
        const std::vector<std::string> args{ccusage, "claude", "daily", "--json", "--offline", "-z", "UTC"};
        std::vector<std::string> single = args;
        single.push_back("--single-thread");
        sides.push_back({"ccusage 20", args, homeEnv(homePath), args, homeEnv(emptyHome.path().toStdString())});
        sides.push_back({"ccusage 20 --single-thread", single, homeEnv(homePath), single, homeEnv(emptyHome.path().toStdString())});
    } else {
        std::printf("  ccusage not found: run bench/install-tools.sh (or set CCUSAGE)\n");
    }
    sides.push_back({"read loop (1 thread)", {probe, "read", projects}, homeEnv(homePath), {probe, "read", emptyHome.path().toStdString()},
                     homeEnv(emptyHome.path().toStdString())});

    // Warm the page cache and every tool's own files once.
    for (Side& s : sides) {
        Bench::measure(s.argv, &s.env);
        Bench::measure(s.emptyArgv, &s.emptyEnv);
    }
    for (int r = 0; r < rounds; ++r) {
        // Interleaved, the order turning each round, so drifts hit all alike.
        for (size_t i = 0; i < sides.size(); ++i) {
            Side& s = sides[(i + size_t(r)) % sides.size()];
            const Bench::Measured m = Bench::measure(s.argv, &s.env);
            const Bench::Measured start = Bench::measure(s.emptyArgv, &s.emptyEnv);
            s.ms.push_back(m.ms);
            s.user.push_back(m.userMs);
            s.system.push_back(m.systemMs);
            s.peak.push_back(m.peakMB);
            s.startMs.push_back(start.ms);
            s.startUser.push_back(start.userMs);
            std::string text = m.output;
            if (std::string_view(s.name).starts_with("ccusage"))
                text = ccusageText(m.output);
            else if (std::string_view(s.name).starts_with("read"))
                text = m.output == std::to_string(manifest.bytes) + "\n" ? expected : m.output;
            s.same = s.same && m.status == 0 && text == expected;
            s.digest = hash(text);
        }
    }

    std::printf("  %d interleaved rounds, medians; every side's totals against the manifest (sha256 %s)\n", rounds,
                hash(expected).c_str());
    std::printf("  %-28s %9s %9s %9s %8s %9s  %s\n", "", "wall ms", "user ms", "sys ms", "peak MB", "start ms", "output");
    for (const Side& s : sides)
        std::printf("  %-28s %9.1f %9.1f %9.1f %8.1f %9.1f  %s %s\n", s.name, Bench::median(s.ms), Bench::median(s.user),
                    Bench::median(s.system), Bench::median(s.peak), Bench::median(s.startMs), s.digest.c_str(),
                    s.same ? "same" : "DIFFERENT");
    for (const Side& s : sides) {
        if (!s.same)
            Bench::sideFailed(s.name, "its run failed or its totals differ from the manifest's");
    }
    const Side& ours = sides.front();
    for (size_t i = 1; i < sides.size() && Bench::ratiosValid(); ++i) {
        const Side& other = sides[i];
        const double wall = Bench::median(ours.ms) / Bench::median(other.ms);
        const double lessStart = (Bench::median(ours.ms) - Bench::median(ours.startMs))
            / std::max(1e-3, Bench::median(other.ms) - Bench::median(other.startMs));
        const double user = Bench::median(ours.user) / std::max(1e-3, Bench::median(other.user));
        std::printf("  quellix / %-26s wall %.2fx (less start %.2fx), user CPU %.2fx\n", other.name, wall, lessStart, user);
    }
    if (!ccusage.empty())
        std::printf("  goals: wall <= 0.5x ccusage 20, user CPU <= 1.0x, peak memory <= 64 MB\n");
    bool allSame = true;
    bool goalsMet = true;
    for (const Side& s : sides)
        allSame = allSame && s.same;
    if (!ccusage.empty()) {
        // The per-day figures (tokens per day and kind; the program keeps no
        // days per model, so models are compared in their totals only) of
        // both tools side by side, in UTC and in a zone whose midnight is
        // not UTC's, where other messages straddle it.
        for (const char* zone : {"UTC", "Europe/Zurich", "America/Los_Angeles"}) {
            const auto env = Bench::environmentWith({"HOME=" + homePath, std::string("TZ=") + zone,
                                                     "CLAUDE_CONFIG_DIR=" + homePath + "/.claude", "NO_COLOR=1"});
            const Bench::Measured ours = Bench::measure({probe, "scan", homePath}, &env);
            const Bench::Measured theirs =
                Bench::measure({ccusage, "claude", "daily", "--json", "--offline", "-z", zone}, &env);
            const std::string differences = dayDifferences(ours.output, ccusageText(theirs.output));
            const bool agree = ours.status == 0 && theirs.status == 0 && differences.empty();
            std::printf("  per-day figures in %s, quellix against ccusage 20: %s (%d days)\n%s", zone,
                        agree ? "the same" : "DIFFERENT", dayCount(ours.output), differences.c_str());
            if (!agree)
                Bench::sideFailed(std::string("per-day figures in ") + zone, "the tools differ or one failed");
            allSame = allSame && agree;
        }
    }

    std::vector<int> series;
    for (const QString& size : QString::fromLocal8Bit(argc > 4 ? argv[4] : "256,1024,4096").split(u',', Qt::SkipEmptyParts))
        if (const int mb = size.toInt(); mb > 0)
            series.push_back(mb);
    if (!series.empty()) {
        std::printf("  memory series, %d transcripts a megabyte, medians of 3 scans (resident: growth over the process "
                    "before the scan)\n",
                    filesPerMegabyte);
        std::printf("  %9s %7s %7s %9s %8s %12s %12s %9s %11s %8s  %s\n", "MB", "files", "reads", "messages", "peak MB",
                    "resident MB", "trimmed MB", "wall ms", "ccusage ms", "ratio", "output");
        std::vector<MemoryPoint> points;
        for (const int mb : series) {
            points.push_back(memoryPoint(mb, probe, ccusage));
            const MemoryPoint& p = points.back();
            if (!p.same)
                Bench::sideFailed("memory series at " + std::to_string(p.megabytes) + " MB",
                                  "a scan failed or its figures differ");
            // A ratio only over sides that both worked.
            const std::string ratio = !Bench::runVoid() && p.ccusageMs > 0 ? QString::asprintf("%.2fx", p.ms / p.ccusageMs).toStdString() : "-";
            std::printf("  %9d %7d %7lld %9d %8.1f %12.1f %12.1f %9.1f %11.1f %8s  %s\n", p.megabytes, p.files, p.reads,
                        p.messages, p.peakMB,
                        p.residentMB, p.trimmedMB, p.ms, p.ccusageMs, ratio.c_str(), p.same ? "same" : "DIFFERENT");
            std::printf("%s", p.differences.c_str());
            std::fflush(stdout);
            allSame = allSame && p.same;
        }
        const MemoryPoint& first = points.front();
        bool flat = true;
        for (const MemoryPoint& p : points)
            flat = flat && p.peakMB - first.peakMB <= 10 && p.residentMB - first.residentMB <= 10;
        std::printf("  goal: peak and resident within 10 MB of the %d MB figures at every size: %s\n", first.megabytes,
                    flat ? "met" : "MISSED");
        bool once = true;
        for (const MemoryPoint& p : points)
            once = once && p.reads <= p.files;
        std::printf("  goal: each file read once: %s\n", once ? "met" : "MISSED");
        goalsMet = flat && once;
    }
    return Bench::exitStatus(allSame && goalsMet ? 0 : 1);
}
