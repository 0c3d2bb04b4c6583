#include "features/devbar/service/git_files.h"

#include "features/devbar/rules/git_head.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace GitFiles {

namespace {
constexpr qint64 maxBytes = 4096;
}

bool exists(const QString& path) { return QFileInfo::exists(path); }

std::optional<QByteArray> readSmall(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    std::optional<QByteArray> result;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= maxBytes) {
        QByteArray bytes(maxBytes + 1, Qt::Uninitialized);
        qsizetype filled = 0;
        while (filled < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            filled += n;
        }
        // A file that grew past the limit after fstat is refused as well.
        if (filled <= maxBytes) {
            bytes.truncate(filled);
            result = bytes;
        }
    }
    ::close(fd);
    return result;
}

std::optional<QString> repositoryRoot(const QString& folder)
{
    QString path = folder;
    if (path == u"~" || path.startsWith(QStringLiteral("~/")))
        path = QDir::homePath() + path.mid(1);
    return GitHead::repositoryRoot(path, &exists);
}

std::optional<QString> branch(const QString& root) { return GitHead::branch(root, &readSmall); }

} // namespace GitFiles
