#include "features/downloads/service/sign_in_files.h"

#include "core/paths.h"
#include "core/single_instance.h"
#include "core/sqlite_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace SignInFiles {

namespace {

const QLatin1String folderPrefix("Quellix-login-");

/// Chromium counts cookie expiry in microseconds since 1601-01-01 UTC.
constexpr qint64 chromiumEpochOffsetSeconds = 11644473600;

bool isCookieFolder(const QString& folder)
{
    const QFileInfo info(folder);
    const QString base = SingleInstance::runtimeDirectory();
    return !base.isEmpty() && info.fileName().startsWith(folderPrefix) && info.absolutePath() == QDir(base).absolutePath();
}

} // namespace

QString profileFolder()
{
    Paths::ensureDataDirectory();
    return QDir(Paths::dataDirectory()).filePath(QStringLiteral("instagram-profile"));
}

QList<DownloadPlan::Cookie> storedCookies(const QString& profileFolder)
{
    QList<DownloadPlan::Cookie> cookies;
    const QString file = QDir(profileFolder).filePath(QStringLiteral("Cookies"));
    if (!QFileInfo(file).isFile())
        return cookies;
    // Read only, and never waiting long on the web engine's own writes.
    const std::optional<QList<QList<QVariantList>>> rows = SqliteFile::read(
        file, 2000, QStringLiteral("cookies"),
        {QStringLiteral("SELECT host_key, path, is_secure, expires_utc, name, value FROM cookies")});
    if (!rows || rows->isEmpty())
        return cookies;
    for (const QVariantList& row : rows->first()) {
        if (row.size() < 6)
            continue;
        DownloadPlan::Cookie c;
        c.domain = row[0].toString();
        if (!DownloadPlan::isInstagramCookieDomain(c.domain))
            continue;
        c.path = row[1].toString();
        c.secure = row[2].toInt() != 0;
        if (const qint64 micro = row[3].toLongLong(); micro > 0)
            c.expires = QDateTime::fromSecsSinceEpoch(micro / 1000000 - chromiumEpochOffsetSeconds, Qt::UTC);
        c.name = row[4].toString();
        c.value = row[5].toString();
        cookies << c;
    }
    return cookies;
}

bool heldOpen(const QString& profileFolder)
{
    // The descriptors name the file by its real path, links resolved.
    const QString real = QFileInfo(profileFolder).canonicalFilePath();
    if (real.isEmpty())
        return false;
    const QString inside = real + QLatin1Char('/');
    QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (target.startsWith(inside))
            return true;
    }
    // A mapped file outlives its descriptor (SQLite may map its database).
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    // Read whole: /proc tells no size, so atEnd() would hold from the start.
    return maps.readAll().contains(QByteArray(' ' + QFile::encodeName(inside)));
}

bool removeProfile(const QString& profileFolder)
{
    QDir(profileFolder).removeRecursively();
    return !QFileInfo::exists(profileFolder);
}

std::optional<QString> writeCookieFolder(const QList<DownloadPlan::Cookie>& cookies)
{
    const QString base = SingleInstance::runtimeDirectory();
    if (base.isEmpty())
        return std::nullopt;
    const QString folder =
        QDir(base).filePath(folderPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    const QByteArray nativeFolder = QFile::encodeName(folder);
    if (::mkdir(nativeFolder.constData(), 0700) != 0) {
        QDir(folder).removeRecursively();
        return std::nullopt;
    }
    const QByteArray text = DownloadPlan::netscapeCookies(cookies).toUtf8();
    const QByteArray nativeFile = QFile::encodeName(cookieFile(folder));
    const int fd = ::open(nativeFile.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool written = fd >= 0;
    for (qsizetype done = 0; written && done < text.size();) {
        const ssize_t n = ::write(fd, text.constData() + done, size_t(text.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        done += n > 0 ? n : 0;
    }
    if (fd >= 0 && ::close(fd) != 0)
        written = false;
    if (!written) {
        QDir(folder).removeRecursively();
        return std::nullopt;
    }
    return folder;
}

QString cookieFile(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("cookies.txt"));
}

void removeCookieFolder(const QString& folder)
{
    if (isCookieFolder(folder))
        QDir(folder).removeRecursively();
}

void sweep()
{
    const QString base = SingleInstance::runtimeDirectory();
    if (base.isEmpty())
        return;
    const QDir dir(base);
    for (const QString& name : dir.entryList({folderPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks))
        QDir(dir.filePath(name)).removeRecursively();
}

} // namespace SignInFiles
