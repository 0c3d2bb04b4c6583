#pragma once

#include "kit/export.h"

#include <QString>
#include <QStringList>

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
/// The places named exactly after an application id below the home folder;
/// empty for an invalid id or one of the desktop's own.
QStringList relatedPaths(const QString& appID, const QString& home);
/// An AppImage directly in one of the roots, with a valid id that is not
/// ours and not one of the desktop's own.
bool isInstallableApp(const QString& app, const QStringList& roots, const QString& appID, const QString& ownID);
/// Whether an id belongs to the desktop itself (freedesktop, GNOME, KDE).
bool isSystemID(const QString& id);

} // namespace MaintenanceRules

QUELLIX_EXPORT_END
