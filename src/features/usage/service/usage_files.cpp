#include "features/usage/service/usage_files.h"

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentMap>

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <memory>
#include <string_view>

namespace UsageFiles {

namespace {

/// One entry a folder listing keeps, in name order: a log file with its
/// size and time, or a folder to walk next.
struct Item {
    QString name;
    QByteArray rawName; // folders only: opened by the bytes the folder gave
    qint64 ms = 0;
    qint64 size = 0;
    qsizetype folder = -1; // the walk's index of the folder, -2 until it has one; -1 for a file
};

/// One folder of the walk: where it lies below the root and what it holds.
struct Folder {
    QByteArray relative; // empty for the root itself
    QString path;
    int level = 1;
    QList<Item> items;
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

/// Lists one folder: each entry looked at through the folder itself, never
/// through a link; a file's time and size are only looked up when its name
/// can be a log.
void read(int rootFd, Folder& folder, const Rules& rules)
{
    const int fd = folder.relative.isEmpty() ? ::dup(rootFd) : openBelow(rootFd, folder.relative);
    if (fd < 0)
        return;
    // The entries straight from the folder into one buffer per thread: a
    // fresh directory stream per folder costs more than the listing.
    constexpr size_t bufferSize = 32 << 10;
    thread_local const std::unique_ptr<char[]> buffer(new char[bufferSize]);
    const bool descend = folder.level < rules.maxLevel;
    for (;;) {
        const ssize_t got = ::getdents64(fd, buffer.get(), bufferSize);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* e = reinterpret_cast<const dirent64*>(buffer.get() + at);
            at += e->d_reclen;
            if (e->d_name[0] == '.') // hidden, "." and ".."
                continue;
            const std::string_view name(e->d_name);
            const bool unknown = e->d_type == DT_UNKNOWN;
            const bool log = (unknown || e->d_type == DT_REG) && name.ends_with(logSuffix);
            const bool sub = descend && (unknown || e->d_type == DT_DIR);
            if (!log && !sub)
                continue;
            struct stat info {};
            if ((log || unknown) && ::fstatat(fd, e->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (sub && (!unknown || S_ISDIR(info.st_mode))) {
                folder.items.append({QFile::decodeName(e->d_name), QByteArray(e->d_name), 0, 0, -2});
                continue;
            }
            if (!log || !S_ISREG(info.st_mode))
                continue;
            const qint64 ms = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
            if (ms < rules.sinceMs)
                continue;
            QString decoded = QFile::decodeName(e->d_name);
            if (*rules.prefix && !decoded.startsWith(**rules.prefix))
                continue;
            folder.items.append({std::move(decoded), {}, ms, qint64(info.st_size), -1});
        }
    }
    ::close(fd);
    std::sort(folder.items.begin(), folder.items.end(), [](const Item& a, const Item& b) { return a.name < b.name; });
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

QList<ListedFile> list(const QString& root, int depth, const QDateTime& since, const std::optional<QString>& prefix,
                       QThreadPool* pool)
{
    QList<ListedFile> out;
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
    std::vector<Folder> folders;
    folders.push_back({{}, path, 1, {}});
    for (size_t begin = 0; begin < folders.size();) {
        const size_t end = folders.size();
        auto one = [&](Folder& folder) { read(rootFd, folder, rules); };
        if (pool && end - begin > 1)
            QtConcurrent::blockingMap(pool, folders.begin() + qsizetype(begin), folders.begin() + qsizetype(end), one);
        else
            std::for_each(folders.begin() + qsizetype(begin), folders.begin() + qsizetype(end), one);
        std::vector<Folder> next;
        for (size_t f = begin; f < end; ++f) {
            const Folder& parent = folders[f];
            for (Item& item : folders[f].items) {
                if (item.folder != -2)
                    continue;
                item.folder = qsizetype(end + next.size());
                next.push_back({parent.relative.isEmpty() ? item.rawName : parent.relative + '/' + item.rawName,
                                parent.path + u'/' + item.name, parent.level + 1, {}});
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
    out.reserve(qsizetype(found.size()));
    for (const Found& f : found)
        out.append({f.folder->path + u'/' + f.item->name, QDateTime::fromMSecsSinceEpoch(f.ms, Qt::UTC), f.item->size});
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
    QByteArray buffer;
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
                        buffer.clear();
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
                buffer.clear();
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
