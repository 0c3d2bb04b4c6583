// The agent's two pieces of reading work against the tools one would reach
// for: the token usage of a 16 MiB transcript tail (a generated Claude Code
// session, bench/claude_transcripts.h) against jq summing the same fields by
// the same rule, and the line diff against GNU diff printing the same merged
// listing, on pairs cut from a fixed corpus of C++-like sources that the
// bench makes from a seed (so the inputs stay the same whatever the tree
// holds), with about one line in ten changed (edited, removed or added, in
// hunks). The session's tool output quotes the same corpus. Every side runs as a
// process of its own where the other does (the line diff through
// line_diff_probe), in interleaved rounds; process start is measured on
// one-line inputs for each tool and taken off. Prints medians and ratios.
//
//     agent_bench [rounds]      (default 31)

#include "bench_process.h"
#include "claude_transcripts.h"

#include "core/run.h"
#include "features/agent/agent_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

bool writeFile(const QString& path, const std::string& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

/// A corpus of C++-like source files, the same for the same seed on every
/// machine (plain arithmetic on the generator's output, no library
/// distributions): include blocks, namespaces, functions of a few to some
/// dozens of lines with nested blocks, comments, blank lines and lone
/// braces in the proportions of ordinary code, identifiers from a vocabulary
/// (so that lines repeat as they do in real sources).
std::vector<std::string> corpus(std::uint64_t seed, int files)
{
    std::mt19937_64 rng(seed);
    const auto pick = [&](std::uint64_t n) { return rng() % n; };
    static const char* const headers[] = {"<QString>", "<QList>", "<QHash>", "<QFile>", "<QDir>", "<QTimer>",
                                          "<algorithm>", "<memory>", "<optional>", "<vector>", "<cstdio>",
                                          "\"core/paths.h\"", "\"core/prefs.h\"", "\"kit/json_value.h\""};
    static const char* const types[] = {"int", "bool", "QString", "qint64", "double", "QList<QString>", "auto",
                                        "const QString&", "std::optional<int>", "QByteArray"};
    static const char* const words[] = {"path", "name", "index", "count", "entry", "file", "value", "size", "item",
                                        "result", "folder", "text", "line", "offset", "limit", "window", "state",
                                        "model", "view", "reply", "timer", "error", "source", "target", "list"};
    static const char* const classes[] = {"Store", "Reader", "Model", "Window", "Service", "Scanner", "Writer", "Panel"};
    static const char* const comments[] = {"// Nothing to do without a file.", "// The newest first.",
                                           "// Keeps the old one on failure.", "// Both ends are inclusive.",
                                           "// A second call does nothing.", "// In the user's language."};
    const auto word = [&] { return std::string(words[pick(std::size(words))]); };
    std::vector<std::string> out;
    for (int f = 0; f < files; ++f) {
        std::string text;
        const std::string cls = std::string(classes[pick(std::size(classes))]) + std::to_string(f);
        for (std::uint64_t i = 0, n = 3 + pick(6); i < n; ++i)
            text += std::string("#include ") + headers[pick(std::size(headers))] + '\n';
        text += "\nnamespace {\n\n";
        for (std::uint64_t fn = 0, functions = 4 + pick(12); fn < functions; ++fn) {
            text += std::string(types[pick(std::size(types))]) + ' ' + cls + "::" + word() + std::to_string(fn) + '('
                + (pick(3) ? std::string("const QString& ") + word() : std::string()) + ")\n{\n";
            int depth = 1;
            for (std::uint64_t l = 0, body = 2 + pick(30); l < body; ++l) {
                const std::string indent(size_t(depth) * 4, ' ');
                switch (pick(10)) {
                case 0:
                    text += '\n';
                    break;
                case 1:
                    text += indent + comments[pick(std::size(comments))] + '\n';
                    break;
                case 2:
                    if (depth < 3) {
                        text += indent + "if (" + word() + ".isEmpty())\n" + indent + "{\n";
                        ++depth;
                        break;
                    }
                    [[fallthrough]];
                case 3:
                    if (depth > 1) {
                        --depth;
                        text += std::string(size_t(depth) * 4, ' ') + "}\n";
                        break;
                    }
                    [[fallthrough]];
                case 4:
                    text += indent + "return " + word() + ";\n";
                    break;
                case 5:
                    text += indent + "for (const auto& " + word() + " : " + word() + "s)\n";
                    break;
                default:
                    text += indent + types[pick(std::size(types))] + ' ' + word() + " = " + word() + '.' + word() + '('
                        + std::to_string(pick(100)) + ");\n";
                    break;
                }
            }
            for (; depth > 1; --depth)
                text += std::string(size_t(depth - 1) * 4, ' ') + "}\n";
            text += "}\n\n";
        }
        text += "} // namespace\n";
        out.push_back(std::move(text));
    }
    return out;
}

/// `count` lines of the corpus, and the same with about one
/// line in ten changed: hunks of one to eight lines, each an edit, a removal
/// or an addition.
std::pair<std::string, std::string> sourcePair(const std::vector<std::string>& sources, int count, std::uint64_t seed)
{
    std::vector<std::string> lines;
    for (const std::string& file : sources) {
        size_t start = 0;
        while (start < file.size() && int(lines.size()) < count) {
            size_t end = file.find('\n', start);
            if (end == std::string::npos)
                end = file.size();
            lines.push_back(file.substr(start, end - start));
            start = end + 1;
        }
        if (int(lines.size()) >= count)
            break;
    }
    std::mt19937_64 rng(seed);
    // Plain arithmetic, so that the pairs are the same with every library.
    const auto uniform = [&](int lo, int hi) { return lo + int(rng() % std::uint64_t(hi - lo + 1)); };
    std::string oldText;
    std::string newText;
    for (size_t i = 0; i < lines.size();) {
        // A hunk starts at about every 45th line; 4.5 lines long on average.
        if (uniform(0, 44) != 0) {
            oldText += lines[i] + '\n';
            newText += lines[i] + '\n';
            ++i;
            continue;
        }
        const int length = uniform(1, 8);
        const int kind = uniform(0, 2);
        for (int k = 0; k < length && i < lines.size(); ++k, ++i) {
            if (kind != 2)
                oldText += lines[i] + '\n';
            if (kind == 0)
                newText += lines[i] + " // geändert " + std::to_string(uniform(0, 999)) + '\n';
            if (kind == 2) {
                newText += "    qWarning() << \"neu " + std::to_string(uniform(0, 99999)) + "\";\n";
                oldText += lines[i] + '\n';
                newText += lines[i] + '\n';
            }
        }
    }
    return {oldText, newText};
}

struct Counts {
    long removed = 0, added = 0, kept = 0;
    bool operator==(const Counts&) const = default;
};

Counts countListing(const std::string& listing)
{
    Counts c;
    size_t start = 0;
    while (start < listing.size()) {
        const char kind = listing[start];
        c.removed += kind == '-';
        c.added += kind == '+';
        c.kept += kind == ' ';
        const size_t end = listing.find('\n', start);
        start = end == std::string::npos ? listing.size() : end + 1;
    }
    return c;
}

/// Runs of one side and of its start. The kernel splits a process's CPU time
/// into user and system time by ticks, so for runs of a few milliseconds
/// only their sum is exact: that is the CPU figure, as a mean; the user
/// part is shown as a mean too.
struct Series {
    std::vector<double> ms, cpu, user, startMs, startCpu, startUser;
    /// `worked`: the run did what it should (GNU diff says 1 for files that
    /// differ); the start, on an empty input, says 0.
    void add(const std::string& side, const Bench::Measured& run, bool worked, const Bench::Measured& start)
    {
        if (!worked || run.ms < 0)
            Bench::sideFailed(side, "exit status " + std::to_string(run.status));
        if (start.status != 0 || start.ms < 0)
            Bench::sideFailed(side + " (its start alone)", "exit status " + std::to_string(start.status));
        ms.push_back(run.ms);
        cpu.push_back(run.userMs + run.systemMs);
        user.push_back(run.userMs);
        startMs.push_back(start.ms);
        startCpu.push_back(start.userMs + start.systemMs);
        startUser.push_back(start.userMs);
    }
    static double mean(const std::vector<double>& v)
    {
        double sum = 0;
        for (double x : v)
            sum += x;
        return v.empty() ? 0 : sum / double(v.size());
    }
    /// What the work took beyond the start; 0 or less where the start's
    /// spread outweighs the work, which then has no ratio.
    double work() const { return Bench::median(ms) - Bench::median(startMs); }
    double workCpu() const { return mean(cpu) - mean(startCpu); }
    double workUser() const { return mean(user) - mean(startUser); }
};

void diffPair(const QTemporaryDir& dir, const std::vector<std::string>& sources, int count, int rounds)
{
    const auto [oldText, newText] = sourcePair(sources, count, std::uint64_t(count));
    const QString fa = dir.filePath(QStringLiteral("old-%1.txt").arg(count));
    const QString fb = dir.filePath(QStringLiteral("new-%1.txt").arg(count));
    const QString one = dir.filePath(QStringLiteral("one.txt"));
    writeFile(fa, oldText);
    writeFile(fb, newText);
    writeFile(one, "x\n");
    const std::string probe = QUELLIX_BIN_DIR "/line_diff_probe";
    const auto gnu = [](const QString& a, const QString& b) {
        return std::vector<std::string>{"diff", "--unchanged-line-format= %L", "--old-line-format=-%L",
                                        "--new-line-format=+%L", a.toStdString(), b.toStdString()};
    };
    Series ours, theirs;
    std::string ourListing, gnuListing;
    for (int r = 0; r < rounds; ++r) {
        for (int side = 0; side < 2; ++side) {
            if ((side + r) % 2 == 0) {
                const auto run = Bench::measure({probe, fa.toStdString(), fb.toStdString()});
                ours.add("line diff quellix", run, run.status == 0,
                         Bench::measure({probe, one.toStdString(), one.toStdString()}));
                ourListing = run.output;
            } else {
                const auto run = Bench::measure(gnu(fa, fb));
                // 1: the files differ.
                theirs.add("line diff GNU diff", run, run.status == 1, Bench::measure(gnu(one, one)));
                gnuListing = run.output;
            }
        }
    }
    const Counts a = countListing(ourListing);
    const Counts b = countListing(gnuListing);
    std::printf("line diff %d lines (%ld removed, %ld added): quellix %.1f ms, start %.1f ms; GNU diff %.1f ms, start "
                "%.1f ms; %s%s\n",
                count, a.removed, a.added, Bench::median(ours.ms), Bench::median(ours.startMs), Bench::median(theirs.ms),
                Bench::median(theirs.startMs), a == b ? "same edit counts" : "EDIT COUNTS DIFFER",
                ourListing == gnuListing ? ", same listing" : "");
    if (!Bench::ratiosValid())
        return;
    const auto ratio = [](double a, double b) {
        return a > 0 && b > 0 ? QString::asprintf("%.2fx", a / b) : QStringLiteral("n/a (a start outlasts the work)");
    };
    std::printf("  quellix / GNU diff, less start: time %s, CPU %s (%.1f ms against %.1f ms), user CPU %s "
                "(goal at 20,000 lines: <= 1.0x); whole runs %.2fx\n",
                qPrintable(ratio(ours.work(), theirs.work())), qPrintable(ratio(ours.workCpu(), theirs.workCpu())),
                ours.workCpu(), theirs.workCpu(), qPrintable(ratio(ours.workUser(), theirs.workUser())),
                Bench::median(ours.ms) / Bench::median(theirs.ms));
}

} // namespace

int main(int argc, char** argv)
{
    // Both sides as a plain shell starts them: a caller's stdbuf (a preload
    // and its settings) would make GNU diff flush every line.
    for (const char* name : {"LD_PRELOAD", "_STDBUF_I", "_STDBUF_O", "_STDBUF_E"})
        ::unsetenv(name);
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;
    QTemporaryDir dir;
    const std::vector<std::string> sources = corpus(77, 600);

    // Token usage: our reader in process, jq as a process less its start.
    Transcripts::Generator generator(16, sources, std::time(nullptr));
    Transcripts::Manifest manifest;
    std::string session;
    for (const std::string& line : generator.session("app", AgentStore::transcriptTail, manifest))
        session += line + '\n';
    session.erase(0, session.size() > size_t(AgentStore::transcriptTail) ? session.size() - size_t(AgentStore::transcriptTail) : 0);
    session.erase(0, session.find('\n') + 1); // the tail starts at a whole line
    const QString path = dir.filePath(QStringLiteral("session.jsonl"));
    const QString empty = dir.filePath(QStringLiteral("empty.jsonl"));
    writeFile(path, session);
    writeFile(empty, "");
    const QString jq = Run::which(QStringLiteral("jq"));
    // The agent's rule: the last usage of each message id, summed.
    const std::string program =
        "[inputs | select(.type == \"assistant\") | .message | select(.usage != null) "
        "| {id: (.id // \"none\"), u: .usage}] | group_by(.id) | map(.[-1].u "
        "| (.input_tokens // 0) + (.output_tokens // 0) + (.cache_read_input_tokens // 0) "
        "+ (.cache_creation_input_tokens // 0)) | add // 0";
    std::vector<double> oursMs;
    Series jqRuns;
    TokenUsage ours;
    std::string jqTotal;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        ours = AgentStore::readUsage(path);
        oursMs.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!jq.isEmpty()) {
            const auto run = Bench::measure({jq.toStdString(), "-n", program, path.toStdString()});
            jqRuns.add("token usage jq", run, run.status == 0, Bench::measure({jq.toStdString(), "-n", program, empty.toStdString()}));
            jqTotal = run.output.substr(0, run.output.find('\n'));
        }
    }
    std::printf("agent_bench: %d interleaved rounds, medians\n", rounds);
    std::printf("token usage, %.1f MiB generated session tail: quellix %.1f ms (%lld tokens)\n",
                double(session.size()) / (1 << 20), Bench::median(oursMs), static_cast<long long>(ours.total()));
    if (jq.isEmpty()) {
        std::printf("  jq not installed, no comparison\n");
    } else {
        if (jqTotal != std::to_string(ours.total()))
            Bench::sideFailed("token usage", "the totals differ");
        std::printf("  jq %.1f ms less its start %.1f ms = %.1f ms (%s tokens, %s)\n", Bench::median(jqRuns.ms),
                    Bench::median(jqRuns.startMs), jqRuns.work(), jqTotal.c_str(),
                    jqTotal == std::to_string(ours.total()) ? "same total" : "TOTALS DIFFER");
        if (Bench::ratiosValid())
            std::printf("  quellix / jq = %.3fx\n", jqRuns.work() > 0 ? Bench::median(oursMs) / jqRuns.work() : 0.0);
    }

    for (int lines : {2000, 20000})
        diffPair(dir, sources, lines, rounds);
    return Bench::exitStatus();
}
