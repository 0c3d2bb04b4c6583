#include "core/xdg_mime_defaults.h"

#include <QDir>
#include <QFile>

namespace {

QStringList dirs(const char* variable, const QString& fallback)
{
    QStringList out;
    const QString value = qEnvironmentVariable(variable);
    for (const QString& d : (value.isEmpty() ? fallback : value).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        out << d;
    return out;
}

QString readSmall(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > 1024 * 1024)
        return {};
    return QString::fromUtf8(f.readAll());
}

} // namespace

namespace XdgMimeDefaults {

std::optional<QString> firstIn(const QString& fileText, const QString& section, const QString& mimeType)
{
    bool inSection = false;
    for (const QString& raw : fileText.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inSection = line == QLatin1Char('[') + section + QLatin1Char(']');
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || line.left(eq).trimmed() != mimeType)
            continue;
        for (const QString& id : line.mid(eq + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (!id.trimmed().isEmpty())
                return id.trimmed();
        }
    }
    return std::nullopt;
}

std::optional<QString> defaultApplication(const QString& mimeType)
{
    const QString home = QDir::homePath();
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    QStringList desktops;
    for (const QString& d : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        desktops << d.toLower();

    QStringList folders{configHome};
    folders << dirs("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    QStringList dataFolders{dataHome + QStringLiteral("/applications")};
    for (const QString& d : dirs("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")))
        dataFolders << d + QStringLiteral("/applications");
    folders << dataFolders;
    for (const QString& folder : std::as_const(folders)) {
        QStringList names;
        for (const QString& desktop : std::as_const(desktops))
            names << desktop + QStringLiteral("-mimeapps.list");
        names << QStringLiteral("mimeapps.list");
        for (const QString& name : std::as_const(names)) {
            if (auto id = firstIn(readSmall(folder + QLatin1Char('/') + name), QStringLiteral("Default Applications"), mimeType))
                return id;
        }
    }
    for (const QString& folder : std::as_const(dataFolders)) {
        if (auto id = firstIn(readSmall(folder + QStringLiteral("/mimeinfo.cache")), QStringLiteral("MIME Cache"), mimeType))
            return id;
    }
    return std::nullopt;
}

QStringList fileManagerList()
{
    if (auto id = defaultApplication(QStringLiteral("inode/directory")))
        return {*id};
    return {};
}

} // namespace XdgMimeDefaults
