#include "features/clipboard/clip_images.h"

#include "core/paths.h"
#include "core/regular_file.h"
#include "core/safe_file.h"
#include "kit/clipboard_formats.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_LOGGING_CATEGORY(lcClipboard)

namespace ClipImages {

namespace {
QByteArray formatName(const QString& mime) { return mime.section(QLatin1Char('/'), 1).toLatin1(); }
} // namespace

QSize size(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize s = reader.size();
    return s.isValid() ? s : QSize();
}

Prepared prepared(const QByteArray& bytes, const QString& format)
{
    Prepared out;
    QBuffer source;
    source.setData(bytes);
    QImageReader reader(&source, formatName(format));
    reader.setAllocationLimit(allocationLimitMiB);
    out.size = reader.size();
    const QImage image = reader.read();
    if (image.isNull())
        return out;
    out.size = image.size();
    out.thumbnail = image.scaled(thumbnailBox, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (format != QLatin1String(ClipboardFormats::png)) {
        QBuffer target(&out.png);
        if (!target.open(QIODevice::WriteOnly) || !image.save(&target, "PNG"))
            out.png.clear();
    }
    return out;
}

} // namespace ClipImages

namespace {

constexpr char lockName[] = ".lock";

/// The folder exists as a directory of ours that only we may enter.
bool privateFolder(const QByteArray& path)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return (st.st_mode & 0777) == 0700 || ::chmod(path.constData(), 0700) == 0;
}

} // namespace

QString ClipImageFolder::root()
{
    return Paths::clipboardPictures();
}

void ClipImageFolder::removeLeftovers()
{
    const QDir dir(root());
    if (!dir.exists())
        return;
    const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-60);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (entry.isSymLink())
            continue;
        const QByteArray lock = QFile::encodeName(entry.filePath() + QLatin1Char('/') + QLatin1String(lockName));
        const int fd = ::open(lock.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        bool stale = false;
        if (fd >= 0) {
            // A living history holds its lock until its folder is gone.
            stale = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            ::close(fd);
        } else {
            // A folder whose lock was never made (a run that ended while
            // making it); one just being made is left alone.
            stale = errno == ENOENT && entry.lastModified().toUTC() < old;
        }
        if (stale)
            QDir(entry.filePath()).removeRecursively();
    }
}

ClipImageFolder::ClipImageFolder()
{
    const QByteArray base = QFile::encodeName(root());
    QDir().mkpath(QFileInfo(root()).path());
    if (!privateFolder(base)) {
        qCWarning(lcClipboard) << "no private folder for copied pictures:" << root();
        return;
    }
    QByteArray name = base + "/XXXXXX";
    if (!::mkdtemp(name.data()))
        return;
    const QByteArray lock = name + '/' + lockName;
    m_lock = ::open(lock.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lock < 0 || ::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        if (m_lock >= 0)
            ::close(m_lock);
        m_lock = -1;
        QDir(QFile::decodeName(name)).removeRecursively();
        return;
    }
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0) {
        m_inode = st.st_ino;
        m_device = st.st_dev;
    }
    m_path = QFile::decodeName(name);
}

ClipImageFolder::~ClipImageFolder()
{
    if (!m_path.isEmpty())
        QDir(m_path).removeRecursively();
    if (m_lock >= 0)
        ::close(m_lock);
}

bool ClipImageFolder::present() const
{
    struct stat st {};
    return !m_path.isEmpty() && ::lstat(QFile::encodeName(m_path).constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_ino == m_inode && st.st_dev == m_device;
}

std::optional<QString> ClipImageFolder::write(const QUuid& id, const QByteArray& bytes, QString* error) const
{
    // A folder taken away (moved to the Trash) is not made again here: it
    // would have no lock, and the next start would not know it as ours.
    if (!present()) {
        *error = SafeFile::reason(ENOENT);
        return std::nullopt;
    }
    const QString file = m_path + QLatin1Char('/') + id.toString(QUuid::WithoutBraces);
    if (!SafeFile::write(file, bytes, error)) {
        qCWarning(lcClipboard) << "copied picture not kept:" << *error;
        return std::nullopt;
    }
    return file;
}

std::optional<QByteArray> ClipImageFolder::read(const QString& file)
{
    if (file.isEmpty())
        return std::nullopt;
    // Stored as PNG: never larger than the pixels it may decode to.
    RegularFile::Contents contents = RegularFile::read(file, qint64(ClipImages::allocationLimitMiB) * 1024 * 1024);
    if (!contents.ok())
        return std::nullopt;
    return std::move(contents.bytes);
}
