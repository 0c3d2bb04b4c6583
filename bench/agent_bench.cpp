// Token usage of a 16 MiB transcript tail against jq summing the same usage
// fields, and the 600×600 line diff against GNU diff printing the same merged
// listing. Process starts are measured with /bin/true and taken off. Prints
// medians and ratios; never part of the tests.

#include "core/run.h"
#include "features/agent/agent_store.h"
#include "features/agent/rules/line_diff.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double medianMs(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

/// A transcript shaped like the agent's: user turns, tool results and
/// streamed assistant messages that repeat their id.
QByteArray transcript(qint64 size)
{
    QByteArray out;
    out.reserve(size + 4096);
    QRandomGenerator rng(7);
    int message = 0;
    const QByteArray filler(600, 'x');
    while (out.size() < size) {
        out += R"({"parentUuid":"p","isSidechain":false,"type":"user","message":{"role":"user","content":[{"tool_use_id":"toolu_1","type":"tool_result","content":")"
            + filler + "\"}]},\"uuid\":\"u\",\"timestamp\":\"2026-03-01T17:40:00.000Z\"}\n";
        const QByteArray id = "msg_" + QByteArray::number(message++);
        for (int part = 0; part < 3; ++part) {
            out += R"({"parentUuid":"p","type":"assistant","message":{"id":")" + id
                + R"(","type":"message","role":"assistant","model":"claude-sonnet-4","content":[{"type":"text","text":")"
                + filler.left(200) + R"("}],"usage":{"input_tokens":)" + QByteArray::number(rng.bounded(10))
                + R"(,"cache_creation_input_tokens":)" + QByteArray::number(rng.bounded(2000))
                + R"(,"cache_read_input_tokens":)" + QByteArray::number(rng.bounded(20000))
                + R"(,"output_tokens":)" + QByteArray::number(rng.bounded(500)) + "}},\"uuid\":\"a\"}\n";
        }
    }
    return out;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const int runs = 7;

    const QString path = dir.filePath(QStringLiteral("session.jsonl"));
    writeFile(path, transcript(AgentStore::transcriptTail));
    TokenUsage ours;
    const double oursMs = medianMs(runs, [&] { ours = AgentStore::readUsage(path); });
    std::printf("token usage, 16 MiB tail: quellix %.1f ms (%lld tokens, %lld messages)\n", oursMs,
                static_cast<long long>(ours.total()), static_cast<long long>(ours.messages));

    const QString jq = Run::which(QStringLiteral("jq"));
    if (jq.isEmpty()) {
        std::printf("token usage: jq not installed, no comparison\n");
    } else {
        // Linear: group the usage records by message id once and keep the last
        // of each (a streamed message repeats its usage), then sum.
        const QString program = QStringLiteral(
            "[inputs | select(.type == \"assistant\") | .message | select(.usage != null) "
            "| {id: (.id // \"none\"), u: .usage}] | group_by(.id) | map(.[-1].u "
            "| (.input_tokens // 0) + (.output_tokens // 0) + (.cache_read_input_tokens // 0) "
            "+ (.cache_creation_input_tokens // 0)) | add // 0");
        QString jqTotal;
        const double jqMs = medianMs(runs, [&] {
            jqTotal = Run::program(jq, {QStringLiteral("-n"), program, path}, 120).output.trimmed();
        });
        std::printf("token usage, 16 MiB tail: jq %.1f ms (%s tokens, %s); jq / quellix = %.2f\n", jqMs,
                    qPrintable(jqTotal),
                    jqTotal == QString::number(ours.total()) ? "same total" : "TOTALS DIFFER", jqMs / oursMs);
        std::printf("  (quellix skips lines that cannot hold usage without parsing them; jq parses every line)\n");
    }

    QStringList a, b;
    QRandomGenerator rng(11);
    for (int i = 0; i < 600; ++i) {
        const QString line = QStringLiteral("    const value%1 = compute(%2);").arg(i).arg(rng.bounded(50));
        a << line;
        b << (rng.bounded(6) == 0 ? line + QStringLiteral(" // changed") : line);
    }
    const QString oldText = a.join('\n');
    const QString newText = b.join('\n');
    // Both sides produce the merged listing: " " kept, "-" removed, "+" added.
    QByteArray ourListing;
    const auto listing = [&] {
        QString text;
        for (const LineDiff::Line& line : LineDiff::lines(oldText, newText, 600)) {
            text += line.kind == LineDiff::Line::Kind::same ? QLatin1Char(' ')
                : line.kind == LineDiff::Line::Kind::removed ? QLatin1Char('-')
                                                              : QLatin1Char('+');
            text += line.text;
            text += QLatin1Char('\n');
        }
        ourListing = text.toUtf8();
    };
    const double diffMs = medianMs(runs * 3, listing);
    std::printf("line diff 600x600: quellix %.2f ms (%lld listing lines)\n", diffMs,
                static_cast<long long>(ourListing.count('\n')));

    const QString gnuDiff = Run::which(QStringLiteral("diff"));
    if (gnuDiff.isEmpty()) {
        std::printf("line diff: GNU diff not installed, no comparison\n");
    } else {
        const QString fa = dir.filePath(QStringLiteral("a.txt"));
        const QString fb = dir.filePath(QStringLiteral("b.txt"));
        writeFile(fa, (oldText + QLatin1Char('\n')).toUtf8());
        writeFile(fb, (newText + QLatin1Char('\n')).toUtf8());
        const QStringList args{QStringLiteral("--unchanged-line-format= %L"), QStringLiteral("--old-line-format=-%L"),
                               QStringLiteral("--new-line-format=+%L"), fa, fb};
        QByteArray gnuListing;
        const double gnuMs = medianMs(runs * 3, [&] { gnuListing = Run::program(gnuDiff, args, 30).output.toUtf8(); });
        const double trueMs = medianMs(runs * 3, [] { Run::program(QStringLiteral("/bin/true"), {}, 30); });
        const double gnuWork = std::max(gnuMs - trueMs, 0.001);
        std::printf("line diff 600x600: GNU diff %.2f ms, /bin/true %.2f ms, GNU diff's own work %.2f ms (%lld listing "
                    "lines, %s)\n",
                    gnuMs, trueMs, gnuWork, static_cast<long long>(gnuListing.count('\n')),
                    gnuListing == ourListing ? "same listing" : "listings differ");
        std::printf("line diff 600x600: diff work / quellix = %.2f (above 1: quellix is quicker)\n", gnuWork / diffMs);
    }
    return 0;
}
