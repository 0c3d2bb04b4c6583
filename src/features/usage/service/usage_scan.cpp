#include "features/usage/service/usage_scan.h"

#include "core/memory_return.h"

#include "features/usage/rules/usage_merge.h"
#include "features/usage/rules/usage_readers.h"
#include "features/usage/service/opencode_database.h"
#include "features/usage/service/usage_files.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

namespace UsageScan {

namespace {

struct Cached {
    qint64 size = 0;
    QDateTime modified;
    FileScan scan;
};

// Kept for the life of the program; one scan at a time holds the lock. Per
// root, by the path as listed: the key shares its text with the listing kept
// in `folded`, so that a file's path is held once.
QMutex cacheLock;
QHash<QString, QHash<QString, Cached>> cache;
/// Per root, the last listing and what its files added up to: an unchanged
/// listing is not folded again.
struct Folded {
    QList<ListedFile> files;
    MergedUsage merged;
};
QHash<QString, Folded> folded;
QAtomicInteger<qint64> readCount;

/// Every message with its figures (see ClaudeUsageReader).
using Reader = std::function<FileScan(const QString& path, const QDateTime& modified)>;

/// The threads that read transcripts: one per core, apart from the pool the
/// scan itself runs on.
QThreadPool& readers()
{
    static QThreadPool pool;
    return pool;
}

template <typename R>
FileScan readLines(const QString& path, R reader)
{
    if (!UsageFiles::eachLine(path, [&](QByteArrayView line) { reader.line(line); }))
        return FileScan();
    return reader.finish();
}

/// root is read as given; canonicalRoot (the same folder, canonical) keys
/// the cache.
UsageReport scanCached(AIProvider provider, const QString& root, const QString& canonicalRoot, int depth,
                       const std::optional<QString>& prefix, const Input& input, const Reader& read)
{
    const QList<ListedFile> files = UsageFiles::list(root, depth, input.since, prefix, &readers());
    // The "|" after the root keeps a shallower root from claiming the keys
    // of a deeper one.
    // The zone decides the days a file's scan holds.
    const QString rootKey = AIProviders::rawValue(provider) + u'|' + QString::fromUtf8(input.zone.id()) + u'|'
        + canonicalRoot + u'|';
    if (const auto last = folded.constFind(rootKey); last != folded.constEnd() && last->files == files)
        return reportOf(provider, last->merged, input.now);
    QHash<QString, Cached>& kept = cache[rootKey];
    {
        QSet<QString> live;
        live.reserve(files.size());
        for (const ListedFile& file : files)
            live.insert(file.path);
        for (auto it = kept.begin(); it != kept.end();) {
            if (!live.contains(it.key()))
                it = kept.erase(it);
            else
                ++it;
        }
    }
    // Files not read before, or changed since, are read on several threads;
    // the fold below takes every file in listing order, so the report is
    // the same as from one thread.
    QList<ListedFile> unread;
    for (const ListedFile& file : files) {
        const auto hit = kept.constFind(file.path);
        if (hit == kept.constEnd() || hit->size != file.size || hit->modified != file.modified)
            unread.append(file);
    }
    const auto readAll = [&read](const QList<ListedFile>& list) {
        return QtConcurrent::blockingMapped<QList<FileScan>>(&readers(), list, [&read](const ListedFile& file) {
            readCount.fetchAndAddRelaxed(1);
            return read(file.path, file.modified);
        });
    };
    // Read with every message's figures: which of them another file repeats
    // is known only once all are read, and reading a file again for them
    // cost a tenth of the files a second read. What is not repeated leaves
    // the scans below, before they are kept.
    const QList<FileScan> fresh = readAll(unread);
    for (qsizetype i = 0; i < unread.size(); ++i)
        kept.insert(unread.at(i).path, {unread.at(i).size, unread.at(i).modified, fresh.at(i)});
    QList<FileScan> scans;
    scans.reserve(files.size());
    for (const ListedFile& file : files)
        scans.append(kept.value(file.path).scan);
    // A kept file that holds bare a message a newly read one repeats (a
    // session resumed since the last scan) is read once more with every
    // figure.
    const QList<quint64> shared = sharedMessages(scans);
    QList<ListedFile> lacking;
    QList<qsizetype> places;
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (lacksFigures(scans.at(i), shared)) {
            lacking.append(files.at(i));
            places.append(i);
        }
    }
    const QList<FileScan> complete = readAll(lacking);
    for (qsizetype i = 0; i < lacking.size(); ++i)
        scans[places.at(i)] = complete.at(i);
    const MergedUsage merged = accumulate(files, scans, shared);
    // What stays: per file its totals, the ids of its messages and the
    // figures of those another file repeats.
    for (qsizetype i = 0; i < files.size(); ++i) {
        FileScan& scan = scans[i];
        scan.keepFiguresOf(shared);
        kept[files.at(i).path].scan = scan;
    }
    // The listing kept holds each path as the cache's key does.
    QList<ListedFile> listing = files;
    for (ListedFile& file : listing)
        file.path = kept.find(file.path).key();
    folded.insert(rootKey, {listing, merged});
    return reportOf(provider, merged, input.now);
}

void append(UsageReport& into, const UsageReport& from, bool quotas)
{
    into.models += from.models;
    into.activity += from.activity;
    into.days += from.days;
    if (quotas)
        into.quotas += from.quotas;
}

/// One entry per provider and day (several Claude roots or Codex homes add
/// up), oldest day first.
QList<UsageDay> joinedDays(const QList<UsageDay>& days)
{
    QMap<std::pair<QDate, int>, TokenCounts> joined;
    for (const UsageDay& d : days)
        joined[{d.day, int(d.provider)}] += d.tokens;
    QList<UsageDay> out;
    for (auto it = joined.constBegin(); it != joined.constEnd(); ++it)
        out.append({AIProvider(it.key().second), it.key().first, it.value()});
    return out;
}

QStringList claudeRoots(const Input& input)
{
    if (input.claudeConfigDir && !input.claudeConfigDir->isEmpty())
        return {*input.claudeConfigDir + QStringLiteral("/projects")};
    QStringList roots{input.home + QStringLiteral("/.claude/projects")};
    const QString xdg = input.home + QStringLiteral("/.config/claude/projects");
    if (QFileInfo(xdg).isDir())
        roots.append(xdg);
    return roots;
}

} // namespace

Input current(const QDateTime& now, const QList<CodexHome>& codexHomes, bool includeCopilot)
{
    auto env = [](const char* name) -> std::optional<QString> {
        if (!qEnvironmentVariableIsSet(name))
            return std::nullopt;
        return qEnvironmentVariable(name);
    };
    Input input;
    input.home = QDir::homePath();
    input.now = now;
    input.since = now.addSecs(-604800);
    input.codexHomes = codexHomes;
    input.environmentCodexHome = env("CODEX_HOME");
    input.claudeConfigDir = env("CLAUDE_CONFIG_DIR");
    input.xdgDataHome = env("XDG_DATA_HOME");
    input.includeCopilot = includeCopilot;
    input.zone = QTimeZone::systemTimeZone();
    return input;
}

QList<CodexHomes::Candidate> resolvedCodexHomes(const QString& home, const std::optional<QString>& environmentHome,
                                               const QList<CodexHome>& additional)
{
    QList<CodexHomes::Candidate> out;
    QSet<QString> taken;
    for (const auto& candidate : CodexHomes::candidates(home, environmentHome, additional)) {
        const QString path = UsageFiles::canonical(candidate.sessions);
        if (taken.contains(path))
            continue;
        taken.insert(path);
        out.append({candidate.label, path});
    }
    return out;
}

UsageReport run(const Input& input)
{
    QMutexLocker lock(&cacheLock);
    // The readers free a line's piece and a file's scan again and again on
    // a thread each: what they free goes back as they go, not kept at the
    // end of every reader's heap.
    const MemoryReturn::HeavyJob heavy;
    UsageReport all;

    QSet<QString> claudeSeen;
    for (const QString& root : claudeRoots(input)) {
        const QString key = UsageFiles::canonical(root);
        if (claudeSeen.contains(key))
            continue;
        claudeSeen.insert(key);
        append(all,
               scanCached(AIProvider::claude, root, key, 2, std::nullopt, input,
                          [&input](const QString& path, const QDateTime&) {
                              return readLines(path, ClaudeUsageReader(input.zone));
                          }),
               false);
    }

    for (const auto& home : resolvedCodexHomes(input.home, input.environmentCodexHome, input.codexHomes)) {
        UsageReport codex = scanCached(AIProvider::codex, home.sessions, home.sessions, 4, QStringLiteral("rollout-"),
                                       input, [&input](const QString& path, const QDateTime& modified) {
                                           return readLines(path, CodexUsageReader(modified, input.zone));
                                       });
        for (UsageQuota& quota : codex.quotas)
            quota.account = home.label;
        append(all, codex, true);
    }

    if (input.includeCopilot) {
        const QString root = input.home + QStringLiteral("/.copilot/session-state");
        append(all,
               scanCached(AIProvider::copilot, root, UsageFiles::canonical(root), 3, QStringLiteral("events"), input,
                          [&input](const QString& path, const QDateTime& modified) {
                              return readLines(path, CopilotUsageReader(modified, input.zone));
                          }),
               false);
    }

    const QString dataHome = input.xdgDataHome && input.xdgDataHome->startsWith(u'/')
        ? *input.xdgDataHome
        : input.home + QStringLiteral("/.local/share");
    const QString database = dataHome + QStringLiteral("/opencode/opencode.db");
    if (QFileInfo(database).isFile()) {
        const auto open = OpenCodeDatabase::read(database, input.since, input.now);
        all.models += open.models;
        if (open.activity)
            all.activity.append(*open.activity);
    }

    // One entry per provider and name: shortened Claude names and the same
    // model in several Codex folders join here.
    QList<ModelUsage> models;
    QHash<QString, qsizetype> index;
    for (const ModelUsage& m : std::as_const(all.models)) {
        const auto it = index.constFind(m.id());
        if (it == index.constEnd()) {
            index.insert(m.id(), models.size());
            models.append(m);
        } else {
            ModelUsage& kept = models[*it];
            kept.tokens = saturatingAdd(kept.tokens, m.tokens);
            kept.lastActive = std::max(kept.lastActive, m.lastActive);
        }
    }
    std::stable_sort(models.begin(), models.end(),
                     [](const ModelUsage& a, const ModelUsage& b) { return a.tokens > b.tokens; });
    all.models = models;
    all.days = joinedDays(all.days);
    std::stable_sort(all.activity.begin(), all.activity.end(),
                     [](const ProviderActivity& a, const ProviderActivity& b) { return a.when > b.when; });
    return all;
}

qint64 filesRead() { return readCount.loadRelaxed(); }

} // namespace UsageScan
