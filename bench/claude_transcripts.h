#pragma once

// A seeded generator of coding-agent transcripts shaped like the ones Claude
// Code writes: one JSON object per line, prompts in German, answers split
// into one line per content block that repeat the message's id, request id
// and usage (each block seconds after the one before, so that some messages
// run across midnight), tool calls whose results carry JSON-escaped source code of this
// repository, build and test logs, grep hits and base64 screenshots (some
// lines past 100 KB, the tool's output twice as Claude Code keeps it),
// sub-agent lines, summaries, and forked sessions that copy an earlier
// session's lines into a file of their own. Plain C++; nothing is committed,
// the same seed gives the same tree.
//
// The manifest holds what a correct scan must report: tokens per UTC day and
// kind, each message id counted once over all files with its last line's
// figures, on the day of the first line that carried them.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace Transcripts {

struct Counts {
    std::int64_t input = 0, output = 0, cacheRead = 0, cacheCreation = 0;
    bool operator==(const Counts&) const = default;
};

struct Manifest {
    std::map<std::string, Counts> days; // "YYYY-MM-DD" (UTC) → tokens
    std::int64_t bytes = 0;
    int files = 0;
    int lines = 0;
    int messages = 0;
    int acrossMidnight = 0; // messages whose lines begin on one day and end on the next
    int longLines = 0;  // past 100 KB
    int forks = 0;
    std::int64_t toolBytes = 0; // bytes inside tool results
};

/// JSON string escaping as JSON.stringify does it.
inline void escape(const std::string& s, std::string& out)
{
    out += '"';
    for (unsigned char c : s) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char b[8];
                std::snprintf(b, sizeof b, "\\u%04x", c);
                out += b;
            } else {
                out += char(c);
            }
        }
    }
    out += '"';
}

inline std::string jsonString(const std::string& s)
{
    std::string out;
    escape(s, out);
    return out;
}

class Generator {
public:
    /// sources: text files whose content the tool results quote.
    Generator(std::uint64_t seed, std::vector<std::string> sources, std::time_t now)
        : m_rng(seed)
        , m_sources(std::move(sources))
        , m_now(now)
    {
    }

    /// Writes `files` transcripts of about `bytes` in all below root
    /// (root/<project>/<session>.jsonl).
    Manifest write(const std::filesystem::path& root, int files, std::int64_t bytes)
    {
        Manifest manifest;
        std::vector<std::string> previous; // the last session's lines, for forks
        for (int f = 0; f < files; ++f) {
            const std::string project = m_projects[size_t(f) % std::size(m_projects)];
            std::filesystem::create_directories(root / ("-home-anna-src-" + project));
            // File sizes spread like real sessions: many small, a few large.
            std::lognormal_distribution<double> spread(0, 0.9);
            // What is left, spread over the files still to come (a fork's
            // copy counts too), so the tree ends near `bytes`.
            const double share = double(std::max<std::int64_t>(0, bytes - manifest.bytes)) / (files - f);
            const auto target = std::int64_t(share * std::min(8.0, spread(m_rng)) / 1.5);
            // Every tenth session continues an earlier one: its lines come
            // first, ids, times and usage unchanged.
            const bool fork = f % 10 == 9 && !previous.empty();
            manifest.forks += fork;
            std::vector<std::string> lines = session(project, target, manifest, fork ? previous : std::vector<std::string>());
            std::ofstream out(root / ("-home-anna-src-" + project) / (m_session + ".jsonl"), std::ios::binary);
            for (const std::string& l : lines) {
                out << l << '\n';
                manifest.bytes += std::int64_t(l.size()) + 1;
                manifest.lines += 1;
                manifest.longLines += l.size() > 100 * 1024;
            }
            ++manifest.files;
            previous = std::move(lines);
        }
        return manifest;
    }

    /// One session's lines, at least `bytes` long, after the lines it
    /// continues (a fork's copy of an earlier session).
    std::vector<std::string> session(const std::string& project, std::int64_t bytes, Manifest& manifest,
                                     std::vector<std::string> continued = {})
    {
        m_session = uuid();
        m_cwd = "/home/anna/src/" + project;
        m_clock = m_now - 6 * 86400 + std::time_t(uniform(0, 6 * 86400 - 4 * 3600));
        m_parent = "null";
        std::vector<std::string> lines = std::move(continued);
        std::int64_t size = 0;
        for (const std::string& l : lines)
            size += std::int64_t(l.size()) + 1;
        while (size < bytes) {
            for (std::string& l : turn(manifest)) {
                size += std::int64_t(l.size()) + 1;
                lines.push_back(std::move(l));
            }
        }
        return lines;
    }

private:
    std::int64_t uniform(std::int64_t lo, std::int64_t hi)
    {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(m_rng);
    }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_rng); }

    std::string hex(int n)
    {
        static constexpr char digits[] = "0123456789abcdef";
        std::string out;
        for (int i = 0; i < n; ++i)
            out += digits[uniform(0, 15)];
        return out;
    }
    std::string uuid() { return hex(8) + '-' + hex(4) + "-4" + hex(3) + "-a" + hex(3) + '-' + hex(12); }
    std::string base62(int n)
    {
        static constexpr char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        std::string out;
        for (int i = 0; i < n; ++i)
            out += digits[uniform(0, 61)];
        return out;
    }

    std::string stamp()
    {
        const std::time_t t = m_clock;
        std::tm tm{};
        ::gmtime_r(&t, &tm);
        // Room for any int the fields may hold, as the checked snprintf counts.
        char b[80];
        std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                      tm.tm_hour, tm.tm_min, tm.tm_sec, int(uniform(0, 999)));
        return b;
    }
    static std::string day(const std::string& stamp) { return stamp.substr(0, 10); }

    /// The members every line of a session starts with.
    std::string head(bool sidechain)
    {
        return R"({"parentUuid":)" + m_parent + R"(,"isSidechain":)" + (sidechain ? "true" : "false")
            + R"(,"userType":"external","cwd":)" + jsonString(m_cwd) + R"(,"sessionId":")" + m_session
            + R"(","version":"2.0.14","gitBranch":"main",)";
    }

    std::string prompt()
    {
        static const char* const prompts[] = {
            "Kannst du die Fehlermeldung beim Öffnen der Datei anschauen? Das Programm stürzt ab, wenn der Pfad Umlaute enthält (z. B. «Übersicht Bücher»).",
            "Bitte schreib Tests für die Grössenänderung der Insel und prüfe, ob die Animation flüssig läuft.",
            "Die Suche ist zu langsam bei grossen Ordnern. Miss zuerst, dann verbessere es – ohne das Verhalten zu ändern.",
            "Warum schlägt der Build auf der CI fehl? Hier ist das Log:",
            "Räum die Einstellungen auf: die Schalter für «Töne» und «Hinweise» sollen zusammen in einen Abschnitt.",
            "Füge eine Prüfung hinzu, dass gelöschte Einträge im Papierkorb landen und nicht verloren gehen.",
        };
        std::string text = prompts[uniform(0, int(std::size(prompts)) - 1)];
        if (chance(0.15))
            text += "\n\n" + log(int(uniform(20, 200)));
        return text;
    }

    /// Lines of a build or test log.
    std::string log(int lines)
    {
        std::string out;
        for (int i = 0; i < lines; ++i) {
            switch (uniform(0, 5)) {
            case 0:
                out += "[" + std::to_string(uniform(1, 1660)) + "/1660] Building CXX object src/CMakeFiles/quellix_gui.dir/features/island/views/tile_"
                    + hex(6) + ".cpp.o\n";
                break;
            case 1:
                out += "PASS   : TestIsland::resizes(" + std::to_string(uniform(1, 40)) + ")\n";
                break;
            case 2:
                out += "/home/anna/src/app/src/features/usage/usage_scan.cpp:" + std::to_string(uniform(1, 400))
                    + ":17: warning: unused variable ‘größe’ [-Wunused-variable]\n";
                break;
            case 3:
                out += "2026-12-0" + std::to_string(uniform(1, 9)) + " 10:" + std::to_string(uniform(10, 59))
                    + ":12.345 INFO  ch.tarnwick.quellix.agent: Sitzung " + hex(8) + " beendet (Status 0)\n";
                break;
            case 4:
                out += "    at Object.<anonymous> (/home/anna/src/web/node_modules/vitest/dist/index.js:" + std::to_string(uniform(1, 9000))
                    + ":" + std::to_string(uniform(1, 80)) + ")\n";
                break;
            default:
                out += "FAIL!  : TestStore::savesAtomically() Compared values are not the same\n   Actual   (file.size()): "
                    + std::to_string(uniform(0, 99999)) + "\n   Expected (expected)   : 4096\n";
            }
        }
        return out;
    }

    /// A file of this repository as the Read tool returns it: numbered lines.
    std::string sourceExcerpt(std::string& path, bool whole)
    {
        const std::string& file = m_sources[size_t(uniform(0, std::int64_t(m_sources.size()) - 1))];
        path = "/home/anna/src/app/src/file_" + hex(4) + ".cpp";
        std::string out;
        size_t start = 0;
        int lineNo = 1;
        const int limit = whole ? 1 << 30 : int(uniform(30, 400));
        while (start < file.size() && lineNo <= limit) {
            size_t end = file.find('\n', start);
            if (end == std::string::npos)
                end = file.size();
            char number[16];
            std::snprintf(number, sizeof number, "%6d\u2192", lineNo);
            out += number;
            out.append(file, start, end - start);
            out += '\n';
            start = end + 1;
            ++lineNo;
        }
        return out;
    }

    std::string base64(size_t bytes)
    {
        static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        out.reserve(bytes);
        for (size_t i = 0; i < bytes; ++i)
            out += digits[uniform(0, 63)];
        return out;
    }

    Counts usage()
    {
        Counts c;
        c.input = uniform(1, 60);
        c.output = uniform(8, 2400);
        c.cacheRead = uniform(8000, 160000);
        c.cacheCreation = chance(0.4) ? uniform(100, 24000) : 0;
        return c;
    }

    static std::string usageJson(const Counts& c)
    {
        return R"({"input_tokens":)" + std::to_string(c.input) + R"(,"cache_creation_input_tokens":)"
            + std::to_string(c.cacheCreation) + R"(,"cache_read_input_tokens":)" + std::to_string(c.cacheRead)
            + R"(,"cache_creation":{"ephemeral_5m_input_tokens":)" + std::to_string(c.cacheCreation)
            + R"(,"ephemeral_1h_input_tokens":0},"output_tokens":)" + std::to_string(c.output)
            + R"(,"service_tier":"standard"})";
    }

    void count(Manifest& manifest, const std::string& id, const std::string& when, const Counts& c)
    {
        if (!m_counted.insert(id).second)
            return;
        Counts& d = manifest.days[day(when)];
        d.input += c.input;
        d.output += c.output;
        d.cacheRead += c.cacheRead;
        d.cacheCreation += c.cacheCreation;
        ++manifest.messages;
    }

    /// One prompt and the agent's work on it: assistant messages of one to
    /// four blocks, tool calls and their results.
    std::vector<std::string> turn(Manifest& manifest)
    {
        std::vector<std::string> out;
        const bool sidechain = chance(0.08);
        m_clock += std::time_t(uniform(20, 900));
        {
            const std::string id = uuid();
            out.push_back(head(sidechain) + R"("type":"user","message":{"role":"user","content":)" + jsonString(prompt())
                          + R"(},"uuid":")" + id + R"(","timestamp":")" + stamp() + R"("})");
            m_parent = '"' + id + '"';
        }
        const int steps = int(uniform(1, 7));
        static const char* const models[] = {"claude-sonnet-4-5-20250929", "claude-sonnet-4-5-20250929",
                                             "claude-opus-4-1-20250805", "claude-haiku-4-5-20251001"};
        const std::string model = models[uniform(0, 3)];
        for (int s = 0; s < steps; ++s) {
            m_clock += std::time_t(uniform(2, 40));
            const std::string message = "msg_01" + base62(22);
            const std::string request = "req_011C" + base62(18);
            const Counts counts = usage();
            const std::string when = stamp();
            // The blocks of one message: the same id and request on every
            // line, as Claude Code writes them while streaming, and the usage
            // so far: the output count grows from block to block up to the
            // message's final figures, which the last block (and sometimes
            // one or two before it) carries.
            std::vector<std::string> blocks;
            if (chance(0.5))
                blocks.push_back(R"({"type":"thinking","thinking":)"
                                 + jsonString("Zuerst prüfe ich, wo die Datei geöffnet wird. Danach schaue ich mir die Tests an – vielleicht fehlt ein Fall für Umlaute.")
                                 + R"(,"signature":")" + base64(size_t(uniform(200, 1200))) + R"("})");
            if (chance(0.7))
                blocks.push_back(R"({"type":"text","text":)"
                                 + jsonString("Ich schaue mir das an. Die Ursache liegt vermutlich in der Pfadumwandlung: `QFile::encodeName` wird nicht überall verwendet.")
                                 + "}");
            const bool tool = s + 1 < steps || chance(0.3);
            std::string toolId;
            static const char* const tools[] = {"Read", "Bash", "Grep", "Edit", "Read", "Read", "Bash"};
            const std::string toolName = tools[uniform(0, int(std::size(tools)) - 1)];
            if (tool) {
                toolId = "toolu_01" + base62(22);
                std::string input;
                if (toolName == "Read")
                    input = R"({"file_path":"/home/anna/src/app/src/features/usage/usage_scan.cpp"})";
                else if (toolName == "Bash")
                    input = R"({"command":"cmake --build --preset ci -j 3 2>&1 | tail -200","description":"Build the project"})";
                else if (toolName == "Grep")
                    input = R"({"pattern":"encodeName","path":"/home/anna/src/app/src","output_mode":"content","-n":true})";
                else
                    input = R"({"file_path":"/home/anna/src/app/src/core/paths.cpp","old_string":)" + jsonString(log(3))
                        + R"(,"new_string":)" + jsonString(log(4)) + "}";
                blocks.push_back(R"({"type":"tool_use","id":")" + toolId + R"(","name":")" + toolName + R"(","input":)" + input + "}");
            }
            if (blocks.empty())
                blocks.push_back(R"({"type":"text","text":"Fertig."})");
            // Each block is written when it has streamed, a few seconds
            // after the one before: some messages begin before midnight and
            // end after it (the manifest books them on the day of the first
            // line with the final figures, as the tools do).
            size_t finalFrom = blocks.size() - 1;
            if (chance(0.4))
                finalFrom -= size_t(uniform(0, std::int64_t(finalFrom)));
            std::vector<std::int64_t> partial;
            for (size_t b = 0; b < finalFrom; ++b)
                partial.push_back(uniform(1, counts.output));
            std::sort(partial.begin(), partial.end());
            std::string blockWhen = when;
            std::string finalWhen;
            for (size_t b = 0; b < blocks.size(); ++b) {
                if (b > 0) {
                    m_clock += std::time_t(uniform(1, 90));
                    blockWhen = stamp();
                }
                Counts so = counts;
                if (b < finalFrom)
                    so.output = partial[b];
                // The tools book a message on the first line with its final
                // figures, which may be a partial one that drew the final
                // output count already.
                if (so == counts && finalWhen.empty())
                    finalWhen = blockWhen;
                const std::string id = uuid();
                out.push_back(head(sidechain) + R"("message":{"id":")" + message + R"(","type":"message","role":"assistant","model":")"
                              + model + R"(","content":[)" + blocks[b] + R"(],"stop_reason":null,"stop_sequence":null,"usage":)"
                              + usageJson(so) + R"(},"requestId":")" + request + R"(","type":"assistant","uuid":")" + id
                              + R"(","timestamp":")" + blockWhen + R"("})");
                m_parent = '"' + id + '"';
            }
            count(manifest, message, finalWhen, counts);
            if (day(blockWhen) != day(when))
                ++manifest.acrossMidnight;
            if (!tool)
                continue;
            // The tool's result, and the same output again in toolUseResult.
            m_clock += std::time_t(uniform(1, 30));
            std::string result;
            std::string extra;
            if (toolName == "Read") {
                std::string path;
                if (chance(0.06)) {
                    // A screenshot: one line past 100 KB of base64.
                    const std::string data = base64(size_t(uniform(110, 400)) * 1024);
                    result = R"([{"type":"image","source":{"type":"base64","media_type":"image/png","data":")" + data + R"("}}])";
                    extra = R"({"type":"image","file":{"base64":")" + data + R"(","type":"image/png","originalSize":)"
                        + std::to_string(data.size() * 3 / 4) + "}}";
                } else {
                    const std::string text = sourceExcerpt(path, chance(0.15));
                    result = jsonString(text);
                    extra = R"({"type":"text","file":{"filePath":)" + jsonString(path) + R"(,"content":)" + result
                        + R"(,"numLines":200,"startLine":1,"totalLines":200}})";
                }
            } else if (toolName == "Bash") {
                const std::string text = log(int(uniform(5, chance(0.05) ? 3000 : 300)));
                result = jsonString(text);
                extra = R"({"stdout":)" + result + R"(,"stderr":"","interrupted":false,"isImage":false})";
            } else if (toolName == "Grep") {
                std::string text;
                for (int i = int(uniform(3, 80)); i > 0; --i)
                    text += "/home/anna/src/app/src/core/paths.cpp:" + std::to_string(uniform(1, 300))
                        + ":        const QByteArray native = QFile::encodeName(path);\n";
                result = jsonString(text);
                extra = R"({"mode":"content","numFiles":3,"filenames":[],"content":)" + result + "}";
            } else {
                result = jsonString("The file /home/anna/src/app/src/core/paths.cpp has been updated. Here's the result of running `cat -n` on a snippet:\n"
                                + log(12));
                extra = R"({"filePath":"/home/anna/src/app/src/core/paths.cpp","oldString":"a","newString":"b","structuredPatch":[]})";
            }
            manifest.toolBytes += std::int64_t(result.size() + extra.size());
            const std::string id = uuid();
            out.push_back(head(sidechain) + R"("type":"user","message":{"role":"user","content":[{"tool_use_id":")" + toolId
                          + R"(","type":"tool_result","content":)" + result + R"(}]},"uuid":")" + id + R"(","timestamp":")" + stamp()
                          + R"(","toolUseResult":)" + extra + "}");
            m_parent = '"' + id + '"';
        }
        if (chance(0.05))
            out.push_back(R"({"type":"summary","summary":"Pfadumwandlung mit Umlauten repariert","leafUuid":")" + uuid() + R"("})");
        if (chance(0.1))
            out.push_back(R"({"type":"file-history-snapshot","messageId":")" + uuid()
                          + R"(","snapshot":{"messageId":")" + uuid() + R"(","trackedFileBackups":{},"timestamp":")" + stamp()
                          + R"("},"isSnapshotUpdate":false})");
        return out;
    }

    std::mt19937_64 m_rng;
    std::vector<std::string> m_sources;
    std::time_t m_now;
    std::time_t m_clock = 0;
    std::string m_session;
    std::string m_cwd;
    std::string m_parent = "null";
    std::set<std::string> m_counted;
    const std::string m_projects[12] = {"app", "web", "shop", "infra", "docs", "api",
                                        "mobile", "tools", "data", "site", "lib", "bot"};
};

/// The text files below a folder (sources to quote), sorted by path so the
/// same tree gives the same transcripts.
inline std::vector<std::string> readSources(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const auto ext = entry.path().extension();
        if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h"))
            paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> out;
    for (const auto& p : paths) {
        std::ifstream in(p, std::ios::binary);
        out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return out;
}

} // namespace Transcripts
