#include "features/usage/service/usage_files.h"

#include "core/spare_threads.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QScopeGuard>
#include <QThreadPool>

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

namespace UsageFiles {

namespace {

/// One entry a folder listing keeps, in name order: a log file with its
/// size and time, or a folder to walk next.
struct Item {
    QString name;       // folders only
    QByteArray rawName; // folders only: opened by the bytes the folder gave
    qint64 ms = 0;
    qint64 size = 0;
    qsizetype folder = -1; // the walk's index of the folder, -2 until it has one; -1 for a file
    quint32 nameAt = 0;    // files only: the name's place in the snapshot's names
};

/// A name a folder holds that a listing may take: a folder, a possible log,
/// or an entry whose kind the file system did not tell. Its name is in the
/// snapshot's names, from `at` to the next NUL.
struct Entry {
    quint32 at = 0;
    unsigned char type = DT_UNKNOWN;
    bool log = false; // the name ends like a log
};

/// A folder's entries as last read, in name order. While the folder is the
/// same one with the same change and modification times, it holds the same
/// names, so a rescan only looks at the files. A folder changed less than
/// two seconds before it was read may have changed again within the same
/// tick of the file system's clock; it is read again next time.
struct Snapshot {
    bool taken = false;
    bool settled = false;
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed{};
    timespec modified{};
    /// The names as the folder gave them, each ended by a NUL: kept for
    /// every folder of every root, so not a string each.
    QByteArray names;
    std::vector<Entry> entries;
    const char* name(const Entry& e) const { return names.constData() + e.at; }
};
using Snapshots = QHash<QByteArray, Snapshot>; // by the folder's path below the root

QMutex snapshotLock;
QHash<QString, Snapshots> snapshots; // by root
constexpr qsizetype keptRoots = 16;

bool operator==(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

/// One folder of the walk: where it lies below the root and what it holds.
struct Folder {
    QByteArray relative; // empty for the root itself
    QString path;
    int level = 1;
    QList<Item> items;
    Snapshot snapshot;
};

/// What every folder of one listing is held to.
struct Rules {
    int maxLevel = 1;
    qint64 sinceMs = 0;
    const std::optional<QString>* prefix = nullptr;
};

constexpr std::string_view logSuffix = ".jsonl";

/// Opens a folder below the root without following any link on the way.
int openBelow(int rootFd, const QByteArray& relative)
{
    static std::atomic<bool> noOpenat2{false};
    if (!noOpenat2.load(std::memory_order_relaxed)) {
        open_how how{};
        how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        how.resolve = RESOLVE_NO_SYMLINKS;
        const long fd = ::syscall(SYS_openat2, rootFd, relative.constData(), &how, sizeof how);
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM))
            return int(fd);
        // An older kernel, or a sandbox that refuses the call.
        noOpenat2.store(true, std::memory_order_relaxed);
    }
    int fd = rootFd;
    for (const QByteArray& part : relative.split('/')) {
        const int next = ::openat(fd, part.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd != rootFd)
            ::close(fd);
        if (next < 0)
            return -1;
        fd = next;
    }
    return fd;
}

/// The entries of the open folder fd, whose own details are self.
Snapshot readEntries(int fd, const struct stat& self)
{
    Snapshot snapshot;
    snapshot.taken = true;
    snapshot.device = self.st_dev;
    snapshot.inode = self.st_ino;
    snapshot.changed = self.st_ctim;
    snapshot.modified = self.st_mtim;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    auto ns = [](const timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    snapshot.settled = ns(now) - ns(self.st_ctim) >= qint64(2) * 1000000000;
    // The entries straight from the folder into one buffer per thread: a
    // fresh directory stream per folder costs more than the listing.
    constexpr size_t bufferSize = 32 << 10;
    thread_local const std::unique_ptr<char[]> buffer(new char[bufferSize]);
    struct Named {
        QString name;
        QByteArray raw;
        unsigned char type;
        bool log;
    };
    std::vector<Named> found;
    for (;;) {
        const ssize_t got = ::getdents64(fd, buffer.get(), bufferSize);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* e = reinterpret_cast<const dirent64*>(buffer.get() + at);
            at += e->d_reclen;
            if (e->d_name[0] == '.') // hidden, "." and ".."
                continue;
            const bool log = std::string_view(e->d_name).ends_with(logSuffix);
            if (e->d_type == DT_DIR || e->d_type == DT_UNKNOWN || (e->d_type == DT_REG && log))
                found.push_back({QFile::decodeName(e->d_name), QByteArray(e->d_name), e->d_type, log});
        }
    }
    std::sort(found.begin(), found.end(), [](const Named& a, const Named& b) { return a.name < b.name; });
    qsizetype bytes = 0;
    for (const Named& n : found)
        bytes += n.raw.size() + 1;
    snapshot.names.reserve(bytes);
    snapshot.entries.reserve(found.size());
    for (const Named& n : found) {
        snapshot.entries.push_back({quint32(snapshot.names.size()), n.type, n.log});
        snapshot.names.append(n.raw.constData(), n.raw.size() + 1);
    }
    return snapshot;
}

/// Lists one folder: each entry looked at through the folder itself, never
/// through a link; a file's time and size are only looked up when its name
/// can be a log. previous holds the entries of the last listing.
void read(int rootFd, Folder& folder, const Rules& rules, const Snapshots& previous)
{
    const int fd = folder.relative.isEmpty() ? ::dup(rootFd) : openBelow(rootFd, folder.relative);
    if (fd < 0)
        return;
    struct stat self {};
    if (::fstat(fd, &self) != 0) {
        ::close(fd);
        return;
    }
    const auto last = previous.constFind(folder.relative);
    if (last != previous.constEnd() && last->settled && last->device == self.st_dev && last->inode == self.st_ino &&
        last->changed == self.st_ctim && last->modified == self.st_mtim)
        folder.snapshot = *last;
    else
        folder.snapshot = readEntries(fd, self);
    const bool descend = folder.level < rules.maxLevel;
    for (const Entry& e : folder.snapshot.entries) {
        const bool unknown = e.type == DT_UNKNOWN;
        const bool log = (unknown || e.type == DT_REG) && e.log;
        const bool sub = descend && (unknown || e.type == DT_DIR);
        if (!log && !sub)
            continue;
        const char* raw = folder.snapshot.name(e);
        struct stat info {};
        if ((log || unknown) && ::fstatat(fd, raw, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (sub && (!unknown || S_ISDIR(info.st_mode))) {
            folder.items.append({QFile::decodeName(raw), QByteArray(raw), 0, 0, -2});
            continue;
        }
        if (!log || !S_ISREG(info.st_mode))
            continue;
        const qint64 ms = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
        if (ms < rules.sinceMs || (*rules.prefix && !QFile::decodeName(raw).startsWith(**rules.prefix)))
            continue;
        folder.items.append({{}, {}, ms, qint64(info.st_size), -1, e.at});
    }
    ::close(fd);
}

/// One listed file before its path is put together.
struct Found {
    qint64 ms;
    const Folder* folder;
    const Item* item;
};

/// The files of folder `at` and of the folders below it, in walk order.
void collect(const std::vector<Folder>& folders, qsizetype at, std::vector<Found>& out)
{
    const Folder& folder = folders[size_t(at)];
    for (const Item& item : folder.items) {
        if (item.folder >= 0)
            collect(folders, item.folder, out);
        else if (item.folder == -1)
            out.push_back({item.ms, &folder, &item});
    }
}

} // namespace

QString Listing::path(qsizetype i) const
{
    const File& f = m_files[size_t(i)];
    return m_folders.at(f.folder) + u'/' + QFile::decodeName(m_names.constData() + f.name);
}

QDateTime Listing::modified(qsizetype i) const
{
    return QDateTime::fromMSecsSinceEpoch(m_files[size_t(i)].ms, Qt::UTC);
}

ListedFile Listing::at(qsizetype i) const
{
    return {path(i), modified(i), bytes(i)};
}

QList<ListedFile> list(const QString& root, int depth, const QDateTime& since, const std::optional<QString>& prefix,
                       QThreadPool* pool)
{
    const Listing found = listing(root, depth, since, prefix, pool);
    QList<ListedFile> out;
    out.reserve(found.size());
    for (qsizetype i = 0; i < found.size(); ++i)
        out.append(found.at(i));
    return out;
}

Listing listing(const QString& root, int depth, const QDateTime& since, const std::optional<QString>& prefix,
                QThreadPool* pool)
{
    Listing out;
    // The root itself may be a link (a dotfile folder kept elsewhere).
    const int rootFd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0)
        return out;
    QString path = root;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const Rules rules{depth + 1, since.isValid() ? since.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min(),
                      &prefix};
    // Level by level: the folders of one level are listed side by side,
    // each folder's entries kept in name order, and the files are put
    // together in walk order afterwards, so the order does not depend on
    // which folder finished first.
    Snapshots previous;
    {
        QMutexLocker lock(&snapshotLock);
        previous = snapshots.take(path);
    }
    std::vector<Folder> folders;
    folders.push_back({{}, path, 1, {}, {}});
    for (size_t begin = 0; begin < folders.size();) {
        const size_t end = folders.size();
        const auto one = [&](size_t f) { read(rootFd, folders[begin + f], rules, previous); };
        if (pool && end - begin > 1)
            SpareThreads::each(end - begin, one, pool);
        else
            for (size_t f = 0; f < end - begin; ++f)
                one(f);
        std::vector<Folder> next;
        for (size_t f = begin; f < end; ++f) {
            const Folder& parent = folders[f];
            for (Item& item : folders[f].items) {
                if (item.folder != -2)
                    continue;
                item.folder = qsizetype(end + next.size());
                next.push_back({parent.relative.isEmpty() ? item.rawName : parent.relative + '/' + item.rawName,
                                parent.path + u'/' + item.name, parent.level + 1, {}, {}});
            }
        }
        folders.insert(folders.end(), std::make_move_iterator(next.begin()), std::make_move_iterator(next.end()));
        begin = end;
    }
    ::close(rootFd);
    std::vector<Found> found;
    collect(folders, 0, found);
    // Newest first, equal times in walk order.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.ms > b.ms; });
    for (const Folder& folder : folders)
        out.m_folders.append(folder.path);
    qsizetype bytes = 0;
    for (const Found& f : found)
        bytes += qsizetype(std::strlen(f.folder->snapshot.names.constData() + f.item->nameAt)) + 1;
    out.m_names.reserve(bytes);
    out.m_files.reserve(found.size());
    for (const Found& f : found) {
        const char* name = f.folder->snapshot.names.constData() + f.item->nameAt;
        out.m_files.push_back({f.ms, f.item->size, quint32(f.folder - folders.data()), quint32(out.m_names.size())});
        out.m_names.append(name, qsizetype(std::strlen(name)) + 1);
    }
    // Folders gone since the last listing drop out here.
    Snapshots kept;
    for (Folder& folder : folders)
        if (folder.snapshot.taken)
            kept.insert(folder.relative, std::move(folder.snapshot));
    QMutexLocker lock(&snapshotLock);
    if (snapshots.size() >= keptRoots)
        snapshots.clear();
    snapshots.insert(path, std::move(kept));
    return out;
}

bool eachLine(const QString& path, const std::function<void(QByteArrayView)>& line)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // One read block per thread for all files: a fresh megabyte per file
    // costs more in page faults and unmapping than the reading itself.
    constexpr qsizetype chunk = 256 << 10;
    thread_local const std::unique_ptr<char[]> block(new char[chunk]);
    // So is the piece of a line that runs over a block's end: grown anew for
    // every such line, its blocks scattered the reading threads' heaps, which
    // then stayed resident. A piece past a block is let go after its file:
    // kept up to a megabyte, every reading thread came to hold one once the
    // history had enough screenshots in it, and the scan's memory grew with
    // the number of files.
    thread_local QByteArray buffer;
    buffer.resize(0);
    const auto release = qScopeGuard([] {
        if (buffer.capacity() > chunk)
            buffer = QByteArray();
    });
    bool skipping = false; // inside a line that grew past maxLine
    for (;;) {
        const ssize_t got = ::read(fd, block.get(), size_t(chunk));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        QByteArrayView data(block.get(), got);
        qsizetype start = 0;
        while (start < data.size()) {
            const qsizetype end = data.indexOf('\n', start);
            if (end < 0) {
                if (!skipping) {
                    buffer.append(data.sliced(start));
                    if (buffer.size() > maxLine) {
                        buffer = QByteArray();
                        skipping = true;
                    }
                }
                break;
            }
            if (skipping) {
                skipping = false;
            } else if (buffer.isEmpty()) {
                if (end > start && end - start <= maxLine)
                    line(data.sliced(start, end - start));
            } else {
                buffer.append(data.sliced(start, end - start));
                if (buffer.size() <= maxLine)
                    line(buffer);
                buffer.resize(0);
            }
            start = end + 1;
        }
    }
    ::close(fd);
    if (!skipping && !buffer.isEmpty())
        line(buffer);
    return true;
}

QString canonical(const QString& path)
{
    std::error_code error;
    const auto resolved = std::filesystem::weakly_canonical(std::filesystem::path(path.toStdString()), error);
    if (error)
        return QDir::cleanPath(path);
    QString out = QString::fromStdString(resolved.string());
    while (out.size() > 1 && out.endsWith(u'/'))
        out.chop(1);
    return out;
}

} // namespace UsageFiles
