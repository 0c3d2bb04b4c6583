#include "features/usage/service/usage_files.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace UsageFiles {

namespace {

void walk(const QString& folder, int level, int maxLevel, const QDateTime& since, const std::optional<QString>& prefix,
          QList<ListedFile>& out)
{
    if (level > maxLevel)
        return;
    QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName().startsWith(u'.') || entry.isSymLink())
            continue;
        if (entry.isDir()) {
            walk(entry.filePath(), level + 1, maxLevel, since, prefix, out);
            continue;
        }
        if (entry.suffix() != u"jsonl" || (prefix && !entry.fileName().startsWith(*prefix)) || !entry.isFile())
            continue;
        const QDateTime modified = entry.lastModified().toUTC();
        if (!modified.isValid() || modified < since)
            continue;
        out.append({entry.filePath(), modified});
    }
}

} // namespace

QList<ListedFile> list(const QString& root, int depth, const QDateTime& since, const std::optional<QString>& prefix)
{
    QList<ListedFile> out;
    const QFileInfo info(root);
    if (!info.isDir())
        return out;
    walk(root, 1, depth + 1, since, prefix, out);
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
    constexpr qsizetype chunk = 1 << 20;
    QByteArray buffer;
    bool skipping = false; // inside a line that grew past maxLine
    QByteArray block(chunk, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), size_t(chunk));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        QByteArrayView data(block.constData(), got);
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

qint64 size(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return qint64(st.st_size);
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
