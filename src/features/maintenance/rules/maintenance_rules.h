#pragma once

#include "kit/export.h"

#include <QString>
#include <QStringList>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// Which names and places the maintenance tools act on: application ids,
/// Homebrew package names, cleaner items, an application's own files and
/// the applications that may be removed. Paths are absolute texts; each is
/// cleaned (".", "..", double "/") as text first, links are not resolved.
/// Pure; any thread.
namespace MaintenanceRules {

/// "org.example.App": at least two dot-separated pieces of ASCII letters,
/// digits, "-" and "_".
bool validAppId(const QString& id);
/// "wget", "node@20" or "owner/tap/name": what may be handed to brew.
bool validBrewToken(const QString& token);
/// Whether the item lies directly inside one of the roots.
bool isCleanerCandidate(const QString& item, const QStringList& roots);
/// The user's base folders, as the environment names them (XDG base
/// directories, each with its fallback below the home folder).
struct UserFolders {
    QString home;
    QString cache;
    QString state;
    QString config;
    QString data;
};
/// The places named exactly after an application id in the user's base
/// folders (and Flatpak's ~/.var/app); empty for an invalid id or one of the
/// desktop's own.
QStringList relatedPaths(const QString& appID, const UserFolders& folders);
/// An AppImage directly in one of the roots, with a valid id that is not
/// ours and not one of the desktop's own.
bool isInstallableApp(const QString& app, const QStringList& roots, const QString& appID, const QString& ownID);
/// Why a chosen file is not removed, in the order they are checked.
enum class AppRefusal {
    notAnAppImage, ///< not an AppImage directly in one of the roots
    link,          ///< a link, not the file itself
    noEntry,       ///< no desktop entry of the user starts it
    entryName,     ///< its desktop entry's name is no application id
    protectedApp,  ///< the desktop's own or this program
};
/// The first reason not to remove `app`; none when it may be removed.
/// `appID` is the name of the desktop entry that starts it (none when none
/// does), `link` whether the file itself is a link.
std::optional<AppRefusal> appRefusal(const QString& app, const QStringList& roots, const std::optional<QString>& appID,
                                     const QString& ownID, bool link);
/// Whether an id belongs to the desktop itself (freedesktop, GNOME, KDE).
bool isSystemID(const QString& id);

} // namespace MaintenanceRules

QUELLIX_EXPORT_END
