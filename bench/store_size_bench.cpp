// Starting with a 200 MB store file: the settings, the snippets, the window
// layouts and the agent history, each loaded as the program loads it at
// start, in a fresh process. Next to it: the same loader reading the whole
// file without its limit (what the program did before), and `jq empty`,
// which a user would reach for to look into the file. Each side pays its own
// process start; rounds are interleaved, medians of wall time and of the
// peak memory (maximum resident set) are printed with their ratios. Each
// round is printed as it ends. Left out: the time to write the files (a
// child of its own, before the rounds).
//
//     store_size_bench [rounds] [megabytes]      (default 3 rounds, 32 MB;
//                                                 the size is 200)

#include "core/defaults.h"
#include "core/json_file.h"
#include "features/agent/rules/agent_history.h"
#include "features/linara/rules/window_layout.h"
#include "features/snippets/rules/snippet.h"

#include "bench_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

struct Store {
    const char* kind;
    const char* file;
};

const Store stores[] = {
    {"settings", "config/quellix/ch.tarnwick.quellix.json"},
    {"snippets", "data/snippets.json"},
    {"layouts", "data/layouts.json"},
    {"history", "data/agent-history.json"},
};

QByteArray compact(const QJsonValue& value)
{
    return value.isObject() ? QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)
                            : QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
}

/// The store's own records, as the program writes them, until the file has
/// `bytes`: what a runaway writer or a foreign program could have left.
QByteArray contents(const QString& kind, qint64 bytes)
{
    QByteArray out;
    out.reserve(bytes + 4096);
    const QDateTime day(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    if (kind == QLatin1String("settings")) {
        // Window places, colour samples and flags, as the store tags them.
        out += '{';
        for (int i = 0; out.size() < bytes; ++i) {
            QVariantMap one;
            one.insert(QStringLiteral("window.frame.einstellungen-%1").arg(i), QByteArray::fromHex("01d9d0cb0003000000000064000000c8000003e7000002bb"));
            one.insert(QStringLiteral("colorSamples.%1").arg(i), QStringList{QStringLiteral("#0A84FF"), QStringLiteral("#FF9F0A")});
            one.insert(QStringLiteral("island.lastPage.%1").arg(i), qint64(i % 7));
            QByteArray entry = *TypedJson::encodeMap(one);
            entry = QJsonDocument::fromJson(entry).toJson(QJsonDocument::Compact);
            out += entry.mid(1, entry.size() - 2) + ',';
        }
        out.chop(1);
        return out + '}';
    }
    out += '[';
    for (int i = 0; out.size() < bytes; ++i) {
        if (kind == QLatin1String("snippets")) {
            Snippet s;
            s.trigger = QStringLiteral(";adr%1").arg(i);
            s.text = QStringLiteral("Freundliche Grüsse\nAnna Muster\nBahnhofstrasse %1, 8001 Zürich").arg(i % 200);
            out += compact(s.toJson());
        } else if (kind == QLatin1String("layouts")) {
            WindowLayout layout(QStringLiteral("Arbeit %1").arg(i),
                                {{QStringLiteral("org.gnome.Terminal.desktop"), QStringLiteral("/usr/share/applications/org.gnome.Terminal.desktop"),
                                  QStringLiteral("Terminal"), QRectF(0, 32, 960, 1048)},
                                 {QStringLiteral("firefox-esr.desktop"), std::nullopt, QStringLiteral("Mozilla Firefox"), QRectF(960, 32, 960, 1048)}});
            out += compact(layout.toJson());
        } else {
            AgentHistoryEntry e;
            e.sessionID = QStringLiteral("3f2c9a1e-%1").arg(i);
            e.project = QStringLiteral("quellix");
            e.prompt = QStringLiteral("Die Tests für den Import laufen lassen und die Fehler beheben (%1)").arg(i);
            e.date = day.addSecs(i);
            e.duration = 42.5;
            e.files = {QStringLiteral("backup.cpp"), QStringLiteral("tst_backup.cpp")};
            e.tokens = 18000 + i;
            out += compact(e.toJson());
        }
        out += ',';
    }
    out.chop(1);
    return out + ']';
}

/// The child: loads one store the way the program does (capped) or reads it
/// whole without a limit, as before.
int load(const QString& kind, const QString& path, bool whole)
{
    if (kind == QLatin1String("settings")) {
        if (whole) {
            const auto bytes = JsonFileIO::read(path, LLONG_MAX);
            return bytes && TypedJson::decodeMap(*bytes) ? 0 : 1;
        }
        Defaults store(QString::fromLatin1(Defaults::standardSuite));
        return store.boolValue(QStringLiteral("onboarded")) ? 1 : 0;
    }
    const qint64 limit = whole ? LLONG_MAX : JsonFileIO::defaultMaxBytes;
    bool loaded = false;
    if (kind == QLatin1String("snippets"))
        loaded = JSONFile<QList<Snippet>>(path, limit).load().has_value();
    else if (kind == QLatin1String("layouts")) {
        const auto bytes = JsonFileIO::read(path, limit);
        const auto json = bytes ? JsonFileIO::parse(*bytes) : std::nullopt;
        loaded = json && !WindowLayouts::decode(*json).unreadable;
    } else
        loaded = JSONFile<QList<AgentHistoryEntry>>(path, limit).load().has_value();
    // Capped, the file is set aside unread; whole, it is read.
    return loaded == whole ? 0 : 1;
}

struct Run {
    double ms = -1;
    double peakMB = -1;
};

/// A side's run; a side that cannot start or fails voids the bench's run.
Run timed(const std::string& side, const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    const auto start = Bench::Clock::now();
    const pid_t pid = Bench::spawn(argv, &env);
    if (pid < 0) {
        Bench::sideFailed(side, "cannot start " + argv[0]);
        return {};
    }
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    Run r;
    r.ms = Bench::msSince(start);
    r.peakMB = double(usage.ru_maxrss) / 1024.0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        Bench::sideFailed(side, WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                                    : "exit status " + std::to_string(WEXITSTATUS(status)));
        r.ms = -1;
    }
    return r;
}

/// Puts a file the capped load set aside back in its place.
void restore(const QString& path)
{
    const QFileInfo info(path);
    const QStringList aside = info.dir().entryList({info.fileName() + QStringLiteral(".unreadable-*")});
    for (const QString& name : aside)
        QFile::rename(info.dir().filePath(name), path);
}

/// The child that writes the file: the parent stays small, so that the peak
/// memory of the processes it starts is theirs alone.
int writeStore(const QString& kind, const QString& path, qint64 megabytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    const QByteArray bytes = contents(kind, megabytes * 1024 * 1024);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "load") == 0) {
        QCoreApplication app(argc, argv);
        return load(QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]), std::strcmp(argv[4], "whole") == 0);
    }
    if (argc == 5 && std::strcmp(argv[1], "write") == 0) {
        QCoreApplication app(argc, argv);
        return writeStore(QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]), std::atoi(argv[4]));
    }
    QCoreApplication app(argc, argv);
    // Line by line, also into a pipe or a file: a long run shows where it is.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const qint64 megabytes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 32;
    QTemporaryDir dir(QStringLiteral("/tmp/qx-store-bench-XXXXXX"));
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const std::string jq = "jq";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0 && std::strncmp(*e, "APP_DATA=", 9) != 0)
            env.emplace_back(*e);
    }
    env.push_back("XDG_CONFIG_HOME=" + dir.filePath(QStringLiteral("config")).toStdString());
    env.push_back("APP_DATA=" + dir.filePath(QStringLiteral("data")).toStdString());
    env.push_back("QT_LOGGING_RULES=*.warning=false");

    std::printf("store_size_bench: %d rounds, %lld MB store files, medians (wall time, peak memory)\n", rounds,
                static_cast<long long>(megabytes));
    for (const Store& store : stores) {
        const QString path = dir.filePath(QString::fromLatin1(store.file));
        if (timed("writing the file", {self, "write", store.kind, path.toStdString(), std::to_string(megabytes)}, env).ms < 0
            || !QFileInfo(path).isFile()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::vector<double> cappedMs, cappedMB, wholeMs, wholeMB, jqMs, jqMB;
        for (int i = 0; i < rounds; ++i) {
            const std::string kind = store.kind;
            const Run capped = timed(kind + " quellix", {self, "load", store.kind, path.toStdString(), "capped"}, env);
            restore(path);
            const Run whole = timed(kind + " read whole", {self, "load", store.kind, path.toStdString(), "whole"}, env);
            // A whole read that failed may have set the file aside too:
            // jq reads the same file.
            restore(path);
            const Run yardstick = timed(kind + " jq empty", {jq, "empty", path.toStdString()}, env);
            cappedMs.push_back(capped.ms);
            cappedMB.push_back(capped.peakMB);
            wholeMs.push_back(whole.ms);
            wholeMB.push_back(whole.peakMB);
            jqMs.push_back(yardstick.ms);
            jqMB.push_back(yardstick.peakMB);
            std::printf("  %-9s round %d: quellix %7.0f ms %6.0f MB | read whole %7.0f ms %6.0f MB | jq empty %7.0f ms %6.0f MB\n",
                        store.kind, i + 1, capped.ms, capped.peakMB, whole.ms, whole.peakMB, yardstick.ms, yardstick.peakMB);
        }
        const double c = Bench::median(cappedMs), w = Bench::median(wholeMs), j = Bench::median(jqMs);
        std::printf("  %-9s median:  quellix %7.0f ms %6.0f MB | read whole %7.0f ms %6.0f MB | jq empty %7.0f ms %6.0f MB\n",
                    store.kind, c, Bench::median(cappedMB), w, Bench::median(wholeMB), j, Bench::median(jqMB));
        if (Bench::ratiosValid())
            std::printf("            ratio quellix / read whole: time %.3f, memory %.2f; quellix / jq: time %.3f\n", c / w,
                        Bench::median(cappedMB) / Bench::median(wholeMB), c / j);
        QFile::remove(path);
    }
    return Bench::exitStatus();
}
