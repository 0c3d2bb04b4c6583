#include "core/xdg_mime_defaults.h"

#include "core/regular_file.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

QStringList dirs(const char* variable, const QString& fallback)
{
    QStringList out;
    const QString value = qEnvironmentVariable(variable);
    for (const QString& d : (value.isEmpty() ? fallback : value).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        out << d;
    return out;
}

QByteArray readSmall(const QString& path)
{
    return RegularFile::read(path, 1024 * 1024).bytes;
}

} // namespace

namespace XdgMimeDefaults {

std::optional<QString> firstIn(QByteArrayView fileText, QByteArrayView section, QByteArrayView mimeType)
{
    // Read in place, line by line: a desktop's mimeinfo.cache holds some
    // thousand lines, and this runs while the program starts.
    bool inSection = false;
    for (qsizetype start = 0; start < fileText.size();) {
        qsizetype end = fileText.indexOf('\n', start);
        if (end < 0)
            end = fileText.size();
        const QByteArrayView line = fileText.sliced(start, end - start).trimmed();
        start = end + 1;
        if (line.startsWith('[')) {
            inSection = line.size() == section.size() + 2 && line.endsWith(']') && line.sliced(1, section.size()) == section;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0 || line.first(eq).trimmed() != mimeType)
            continue;
        for (QByteArrayView rest = line.sliced(eq + 1); !rest.isEmpty();) {
            qsizetype semicolon = rest.indexOf(';');
            if (semicolon < 0)
                semicolon = rest.size();
            const QByteArrayView id = rest.first(semicolon).trimmed();
            if (!id.isEmpty())
                return QString::fromUtf8(id);
            rest = rest.sliced(std::min(semicolon + 1, rest.size()));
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
    const QByteArray type = mimeType.toUtf8();
    for (const QString& folder : std::as_const(folders)) {
        QStringList names;
        for (const QString& desktop : std::as_const(desktops))
            names << desktop + QStringLiteral("-mimeapps.list");
        names << QStringLiteral("mimeapps.list");
        for (const QString& name : std::as_const(names)) {
            if (auto id = firstIn(readSmall(folder + QLatin1Char('/') + name), "Default Applications", type))
                return id;
        }
    }
    for (const QString& folder : std::as_const(dataFolders)) {
        if (auto id = firstIn(readSmall(folder + QStringLiteral("/mimeinfo.cache")), "MIME Cache", type))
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
