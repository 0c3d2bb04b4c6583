#include "features/usage/service/usage_files.h"

#include <QDir>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>

namespace UsageFiles {

namespace {

struct Entry {
    QString name;
    struct stat info;
};

/// Lists the open folder `fd` (closed here) one level, each entry looked at
/// through the folder itself, never through a link.
void walk(int fd, const QString& folder, int level, int maxLevel, const QDateTime& since,
          const std::optional<QString>& prefix, QList<ListedFile>& out)
{
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    QList<Entry> entries;
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') // hidden, "." and ".."
            continue;
        Entry entry{QFile::decodeName(e->d_name), {}};
        if (::fstatat(fd, e->d_name, &entry.info, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(entry.info.st_mode))
            continue;
        entries.append(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    for (const Entry& entry : std::as_const(entries)) {
        if (S_ISDIR(entry.info.st_mode)) {
            if (level >= maxLevel)
                continue;
            const int child = ::openat(fd, QFile::encodeName(entry.name).constData(),
                                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                walk(child, folder + u'/' + entry.name, level + 1, maxLevel, since, prefix, out);
            continue;
        }
        if (!S_ISREG(entry.info.st_mode) || !entry.name.endsWith(u".jsonl") ||
            (prefix && !entry.name.startsWith(*prefix)))
            continue;
        const qint64 ms = qint64(entry.info.st_mtim.tv_sec) * 1000 + entry.info.st_mtim.tv_nsec / 1000000;
        const QDateTime modified = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        if (modified < since)
            continue;
        out.append({folder + u'/' + entry.name, modified, qint64(entry.info.st_size)});
    }
    ::closedir(dir);
}

} // namespace

QList<ListedFile> list(const QString& root, int depth, const QDateTime& since, const std::optional<QString>& prefix)
{
    QList<ListedFile> out;
    // The root itself may be a link (a dotfile folder kept elsewhere).
    const int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return out;
    QString folder = root;
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    walk(fd, folder, 1, depth + 1, since, prefix, out);
    sortNewestFirst(out);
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
