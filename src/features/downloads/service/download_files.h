#pragma once

#include "kit/export.h"

#include <QString>

#include <functional>
#include <optional>

class QObject;

QUELLIX_EXPORT_BEGIN

/// Files that downloads put into the save folder. Any thread; the calls
/// block on the file system.
namespace DownloadFiles {

/// Moves `source` into `folder` under the free name for `name` (a blank and
/// 2, 3 … before the extension), never replacing anything: a name taken in
/// between moves on to the next one. Returns once the file's bytes and its
/// new name in the folder are on the disk. When the folder cannot be synced
/// the file stays where it was moved (it is the only copy) and `unsynced`
/// gets the German reason: the caller names it as maybe not safely stored.
/// The final path, or nothing (the file then is still at `source`).
std::optional<QString> moveIn(const QString& source, const QString& folder, const QString& name,
                              QString* unsynced = nullptr);

/// The final path and, when the folder could not be synced, why (moveIn()).
using MovedIn = std::function<void(const std::optional<QString>& path, const QString& unsynced)>;

/// moveIn() on a worker thread, for a caller on the main thread: its syncs
/// wait for the disk, seconds when it is busy. `done` gets the outcome on
/// the main thread, unless `context` has gone by then: the file then stays
/// in the folder, a finished download of the user's. A `runFolder` given
/// goes on the worker too, after a move that succeeded (removeRunFolder); a
/// file that could not be moved stays in it, at `source`, for the caller to
/// name.
void moveInLater(const QString& source, const QString& folder, const QString& name, QObject* context, MovedIn done,
                 const QString& runFolder = {});

/// A fresh private folder (0700) inside `folder` for one run of yt-dlp,
/// hidden from the file manager; nothing when it cannot be made.
std::optional<QString> makeRunFolder(const QString& folder);

/// Removes a run folder made by makeRunFolder() with everything in it.
void removeRunFolder(const QString& runFolder);

/// Whether `path` names an existing regular file directly inside `folder`
/// (links resolved: a link out of the folder does not count).
bool isFileIn(const QString& path, const QString& folder);

/// The free path for a converted video: the path itself when nothing is
/// there, else "stem (2).ext" … "stem (999).ext"; the path unchanged when
/// all are taken (the move then refuses instead of replacing).
QString freeConvertedPath(const QString& path);

} // namespace DownloadFiles

QUELLIX_EXPORT_END
