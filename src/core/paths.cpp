#include "core/paths.h"
#include "core/shown_path.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString g_argv0;

QString environment(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return {};
    return QString::fromLocal8Bit(value);
}

QString homeDirectory()
{
    const QString home = environment("HOME");
    return home.isEmpty() ? QDir::homePath() : home;
}

} // namespace

namespace Paths {

QString dataDirectory()
{
    const QString overridden = environment("APP_DATA");
    if (!overridden.isEmpty())
        return overridden;
    QString base = environment("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = homeDirectory() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/Quellix");
}

void ensureDataDirectory()
{
    // mkdir one level at a time so that every folder this call creates gets
    // 0700, while folders that exist keep their mode.
    const QString target = QDir::cleanPath(dataDirectory());
    if (target.isEmpty())
        return;
    const QStringList parts = target.split(QLatin1Char('/'));
    QString path = target.startsWith(QLatin1Char('/')) ? QStringLiteral("") : QStringLiteral(".");
    for (const QString& part : parts) {
        if (part.isEmpty())
            continue;
        path += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(path);
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return;
    }
}

QString clipboardPictures()
{
    // The cache is on disk: pictures in the runtime folder (a memory file
    // system) would cost as much memory as keeping them decoded.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        base = environment("XDG_RUNTIME_DIR");
    return base + QStringLiteral("/quellix-clipboard");
}

QStringList ownCaches()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    QStringList own{clipboardPictures()};
    if (!cache.isEmpty())
        own.append(cache + QStringLiteral("/quellix"));
    return own;
}

QString claudeSettings()
{
    const QString overridden = environment("APP_CLAUDE_SETTINGS");
    if (!overridden.isEmpty())
        return overridden;
    return homeDirectory() + QStringLiteral("/.claude/settings.json");
}

QString executable()
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) {
        buffer[n] = '\0';
        return QFile::decodeName(buffer);
    }
    return g_argv0;
}

bool isOverridden() { return !environment("APP_DATA").isEmpty(); }

void setArgv0(const char* argv0) { g_argv0 = argv0 ? QFile::decodeName(argv0) : QString(); }

QString dataFile(const QString& name) { return dataDirectory() + QLatin1Char('/') + name; }

QString shown(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    const QString home = QDir::cleanPath(homeDirectory());
    if (home.isEmpty() || home == QLatin1String("/"))
        return clean;
    if (clean == home)
        return QStringLiteral("~");
    if (clean.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + clean.mid(home.size());
    return clean;
}

} // namespace Paths
