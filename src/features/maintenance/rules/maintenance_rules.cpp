#include "features/maintenance/rules/maintenance_rules.h"

#include <QDir>

namespace {

bool asciiWord(const QString& piece, QLatin1String extra)
{
    for (QChar c : piece) {
        const char16_t u = c.unicode();
        const bool letter = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
        if (!letter && !(u < 128 && extra.contains(char(u))))
            return false;
    }
    return true;
}

QString parentOf(const QString& cleanPath)
{
    const qsizetype slash = cleanPath.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return QStringLiteral("/");
    return cleanPath.left(slash);
}

} // namespace

namespace MaintenanceRules {

bool validAppId(const QString& id)
{
    const QStringList pieces = id.split(QLatin1Char('.'));
    if (pieces.size() < 2)
        return false;
    for (const QString& piece : pieces) {
        if (piece.isEmpty() || !asciiWord(piece, QLatin1String("-_")))
            return false;
    }
    return true;
}

bool validBrewToken(const QString& token)
{
    if (token.isEmpty() || token.size() > 159)
        return false;
    if (token.startsWith(QLatin1Char('-')) || token.startsWith(QLatin1Char('/')) || token.endsWith(QLatin1Char('/')))
        return false;
    const QStringList pieces = token.split(QLatin1Char('/'));
    if (pieces.size() != 1 && pieces.size() != 3)
        return false;
    for (const QString& piece : pieces) {
        if (piece.isEmpty() || piece == QLatin1String(".") || piece == QLatin1String(".."))
            return false;
        if (!asciiWord(piece, QLatin1String("+-_.@")))
            return false;
    }
    return true;
}

bool isCleanerCandidate(const QString& item, const QStringList& roots)
{
    if (!item.startsWith(QLatin1Char('/')))
        return false;
    const QString clean = QDir::cleanPath(item);
    const QString parent = parentOf(clean);
    for (const QString& root : roots) {
        const QString cleanRoot = QDir::cleanPath(root);
        if (root.startsWith(QLatin1Char('/')) && parent == cleanRoot && clean != cleanRoot)
            return true;
    }
    return false;
}

bool isSystemID(const QString& id)
{
    for (const char* prefix : {"org.freedesktop.", "org.gnome.", "org.kde."}) {
        if (id.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

QStringList relatedPaths(const QString& appID, const UserFolders& folders)
{
    if (!validAppId(appID) || isSystemID(appID))
        return {};
    const auto in = [&appID](const QString& folder, const QString& rest) -> QString {
        return QDir::cleanPath(folder) + QLatin1Char('/') + rest + appID;
    };
    return {in(folders.cache, QString()),
            in(folders.state, QString()),
            in(folders.config, QString()),
            in(folders.data, QString()),
            in(folders.home, QStringLiteral(".var/app/")),
            in(folders.data, QStringLiteral("applications/")) + QStringLiteral(".desktop")};
}

bool isInstallableApp(const QString& app, const QStringList& roots, const QString& appID, const QString& ownID)
{
    if (!app.startsWith(QLatin1Char('/')))
        return false;
    const QString clean = QDir::cleanPath(app);
    if (!clean.toLower().endsWith(QLatin1String(".appimage")))
        return false;
    const QString parent = parentOf(clean);
    bool inRoot = false;
    for (const QString& root : roots)
        inRoot = inRoot || (root.startsWith(QLatin1Char('/')) && QDir::cleanPath(root) == parent);
    return inRoot && validAppId(appID) && appID != ownID && !isSystemID(appID);
}

std::optional<AppRefusal> appRefusal(const QString& app, const QStringList& roots, const std::optional<QString>& appID,
                                     const QString& ownID, bool link)
{
    // Any valid id stands in for the entry's name to ask about the place.
    if (!isInstallableApp(app, roots, QStringLiteral("org.example.app"), ownID))
        return AppRefusal::notAnAppImage;
    if (link)
        return AppRefusal::link;
    if (!appID)
        return AppRefusal::noEntry;
    if (!validAppId(*appID))
        return AppRefusal::entryName;
    if (*appID == ownID || isSystemID(*appID))
        return AppRefusal::protectedApp;
    return std::nullopt;
}

} // namespace MaintenanceRules
