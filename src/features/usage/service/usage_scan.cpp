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
#include <QWaitCondition>

#include <algorithm>
#include <deque>
#include <map>

namespace UsageScan {

namespace {

// Kept for the life of the program; one scan at a time holds the lock. Per
// root: the scans of its files and the order of its last listing, and what
// that listing added up to, so that an unchanged listing is not folded again.
QMutex cacheLock;
struct Root {
    ScanStore store;
    std::vector<quint32> order; // the record of each listed file
    MergedUsage merged;
};
std::map<QString, Root> roots;
QAtomicInteger<qint64> readCount;

/// One file read into its scan.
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

/// Reads files[which[i]] for every i on the reader threads and hands each
/// scan to `take` on the calling thread as soon as it is there, in any order,
/// with its place in `files`. Only a few scans wait for `take` at a time:
/// what the store keeps is made on one thread, in one place of memory, and
/// the scans' own pieces go back to the readers as they go, whatever the
/// number of files.
void readEach(const UsageFiles::Listing& files, const QList<qsizetype>& which, const Reader& read,
              const std::function<void(qsizetype, const FileScan&)>& take)
{
    if (which.isEmpty())
        return;
    QThreadPool& pool = readers();
    const int workers = int(std::min<qsizetype>(std::max(1, pool.maxThreadCount()), which.size()));
    const size_t room = size_t(workers) * 2;
    QMutex lock;
    QWaitCondition ready; // a scan is there, or a reader has ended
    QWaitCondition free;  // a scan was taken
    std::deque<std::pair<qsizetype, FileScan>> done;
    qsizetype next = 0;
    int running = workers;
    for (int w = 0; w < workers; ++w) {
        pool.start([&] {
            for (;;) {
                qsizetype i = 0;
                {
                    QMutexLocker locker(&lock);
                    if (next == which.size()) {
                        --running;
                        ready.wakeAll();
                        return;
                    }
                    i = which.at(next++);
                }
                readCount.fetchAndAddRelaxed(1);
                FileScan scan = read(files.path(i), files.modified(i));
                QMutexLocker locker(&lock);
                while (done.size() >= room)
                    free.wait(&lock);
                done.emplace_back(i, std::move(scan));
                ready.wakeAll();
            }
        });
    }
    QMutexLocker locker(&lock);
    for (qsizetype taken = 0; taken < which.size(); ++taken) {
        while (done.empty())
            ready.wait(&lock);
        std::pair<qsizetype, FileScan> item = std::move(done.front());
        done.pop_front();
        free.wakeAll();
        locker.unlock();
        take(item.first, item.second);
        item = {};
        locker.relock();
    }
    while (running > 0)
        ready.wait(&lock);
}

/// root is read as given; canonicalRoot (the same folder, canonical) keys
/// the cache.
UsageReport scanCached(AIProvider provider, const QString& root, const QString& canonicalRoot, int depth,
                       const std::optional<QString>& prefix, const Input& input, const Reader& read)
{
    const UsageFiles::Listing files = UsageFiles::listing(root, depth, input.since, prefix, &readers());
    // The "|" after the root keeps a shallower root from claiming the keys
    // of a deeper one.
    // The zone decides the days a file's scan holds.
    const QString rootKey = AIProviders::rawValue(provider) + u'|' + QString::fromUtf8(input.zone.id()) + u'|'
        + canonicalRoot + u'|';
    Root& kept = roots[rootKey];
    std::vector<ScanStore::PathKey> keys;
    keys.reserve(size_t(files.size()));
    for (qsizetype i = 0; i < files.size(); ++i)
        keys.push_back(ScanStore::pathKey(files.path(i)));
    const auto unchanged = [&](qsizetype i, quint32 record) {
        return kept.store.path(record) == keys[size_t(i)] && kept.store.holds(record, files.bytes(i), files.modified(i));
    };
    bool same = kept.order.size() == size_t(files.size());
    for (qsizetype i = 0; same && i < files.size(); ++i)
        same = unchanged(i, kept.order[size_t(i)]);
    if (same)
        return reportOf(provider, kept.merged, input.now);

    // A new store: the records of unchanged files taken over, the others
    // read again; those of files no longer listed are left behind.
    ScanStore store = kept.store.successor();
    store.reserve(files.size());
    std::vector<quint32> order(size_t(files.size()));
    QList<qsizetype> unread;
    {
        std::vector<std::pair<ScanStore::PathKey, quint32>> byPath;
        byPath.reserve(size_t(kept.store.size()));
        for (quint32 r = 0; r < quint32(kept.store.size()); ++r)
            byPath.push_back({kept.store.path(r), r});
        std::sort(byPath.begin(), byPath.end());
        for (qsizetype i = 0; i < files.size(); ++i) {
            const auto at = std::lower_bound(byPath.cbegin(), byPath.cend(), std::pair(keys[size_t(i)], quint32(0)));
            if (at != byPath.cend() && at->first == keys[size_t(i)] && unchanged(i, at->second))
                order[size_t(i)] = store.take(kept.store, at->second);
            else
                unread.append(i);
        }
    }
    // Files not read before, or changed since, are read on several threads;
    // the fold takes every file in listing order, so the report is the same
    // as from one thread.
    readEach(files, unread, read,
             [&](qsizetype i, const FileScan& scan) {
                 order[size_t(i)] = store.add(keys[size_t(i)], files.bytes(i), files.modified(i), scan);
             });
    kept.store = std::move(store);
    kept.order = std::move(order);
    kept.merged = kept.store.merged(kept.order);
    return reportOf(provider, kept.merged, input.now);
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
