#pragma once

#include "kit/export.h"

#include "features/downloads/rules/download_plan.h"

#include <QList>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The files of the Instagram sign-in: the web profile that keeps it, and the
/// short-lived cookie files handed to yt-dlp. The session cookie is the
/// user's secret: it is written only into these files and never logged. Any
/// thread; the calls block on the file system.
namespace SignInFiles {

/// The web profile's folder in the data folder (the data folder itself is
/// made 0700 first).
QString profileFolder();

/// The Instagram cookies the profile's cookie database holds, as last saved
/// by the web engine; none when there is no profile.
QList<DownloadPlan::Cookie> storedCookies(const QString& profileFolder);

/// True while a descriptor or a mapping of this process points into the
/// profile folder: the web engine still has one of its files open.
bool heldOpen(const QString& profileFolder);

/// Removes the profile folder with everything in it; true when it is gone.
bool removeProfile(const QString& profileFolder);

/// A fresh folder (0700) in the program's private runtime folder holding
/// "cookies.txt" (0600) with the cookies in the Netscape format; nothing,
/// and nothing left behind, when either cannot be made.
std::optional<QString> writeCookieFolder(const QList<DownloadPlan::Cookie>& cookies);

/// The cookie file inside a folder made by writeCookieFolder().
QString cookieFile(const QString& folder);

/// Removes a folder made by writeCookieFolder() (only such a folder).
void removeCookieFolder(const QString& folder);

/// Removes the cookie folders an earlier run of the program left behind
/// (a crash or a kill between writing and removing).
void sweep();

} // namespace SignInFiles

QUELLIX_EXPORT_END
