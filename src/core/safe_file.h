#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// The one place where the program writes, renames and sets aside its files.
/// Every function may be called from any thread.
namespace SafeFile {

/// "<path>.unreadable-<UTC time>", the name a damaged file is moved to.
QString asideName(const QString& path, const QDateTime& now);

/// Moves a file that exists but could not be read or decoded aside, so that
/// the next save cannot destroy the user's data. Returns the new name, or
/// nothing when there was no non-empty file or the move failed. When the move
/// fails (the aside name is taken, the folder is read-only) the original is
/// left exactly as it was and is protected: write() refuses to replace it for
/// the rest of the run. Never overwrites anything at the aside name.
std::optional<QString> setAside(const QString& path, const QDateTime& now = QDateTime::currentDateTimeUtc());

/// True when setAside() failed for this path in this run.
bool isProtected(const QString& path);

/// What write() does with a symbolic link at the path.
enum class Links {
    /// A link of this user's stays and its target is replaced (a user's own
    /// link to a file kept elsewhere); a link another user owns is replaced
    /// itself, never written through (ownTarget()).
    followTarget,
    /// The link itself is replaced by a new file and its target is left
    /// alone (files restored from outside, which must land in our folder).
    replaceLink,
};

/// The mode of a document the user saves into their own folders (a
/// screenshot, a recording, a download, an export): 0666 less the process's
/// umask, as every other program's files there get (0644 under the usual
/// 022). The umask is read without being changed. Any thread.
int documentMode();

/// Who may read a file write() makes new.
enum class NewFile {
    /// 0600: the program's files hold private data.
    privateFile,
    /// documentMode(): a document the user saved, readable as their others are.
    document,
    /// 0600, and so for a file it replaces, whatever that one's mode: all of
    /// the user's private data in one file (a backup) is never left readable
    /// by others because an older copy was.
    alwaysPrivate,
};

/// What came of put().
enum class Written {
    /// Every byte and the folder's entry are on the disk.
    done,
    /// Nothing changed: the old file is intact, error says why.
    failed,
    /// The new file took the old one's place, but its folder could not be
    /// synced: the bytes are there and the old ones gone, yet a crash now
    /// may lose them. The caller keeps its change (it is what the file
    /// holds) and says that it may not be safely stored; error says why.
    unsynced,
};

/// write() that tells a file not written from one written whose folder
/// could not be synced. Stores and everything that would take a change back
/// on failure use this one.
Written put(const QString& path, const QByteArray& bytes, QString* error = nullptr,
            Links links = Links::followTarget, NewFile newFile = NewFile::privateFile);

/// Writes the bytes as the whole file, atomically (a temporary in the same
/// folder, every byte written, synced, then renamed over the old file; a
/// short write, a full disk, a failed sync or rename fails the save, and so
/// does a folder that cannot be synced after it). Creates the parent folder
/// (makeFolders()). An existing file keeps its mode (and owner, where allowed); a new
/// one gets 0600, as the program's files hold private data, and so does a
/// file that replaces a link. On failure the old file is intact and error
/// holds a German sentence: "«<path>» lässt sich nicht schreiben: <reason>".
/// A write whose folder sync failed counts as failed here although its bytes
/// are in place (put() tells the two apart).
bool write(const QString& path, const QByteArray& bytes, QString* error = nullptr,
           Links links = Links::followTarget, NewFile newFile = NewFile::privateFile);

/// Whether the file is still what the caller made its new bytes from.
using StillCurrent = std::function<bool()>;

/// What came of writeIf().
enum class Replaced {
    written,
    /// `stillCurrent` said no: nothing changed, error says so.
    changedMeanwhile,
    /// As a failed write(), the old file intact.
    failed,
};

/// write() for a file other programs save as well: `stillCurrent` is asked
/// once every byte of the new file is synced, right before it takes the old
/// one's place, so that a change saved meanwhile (the syncs may take
/// seconds) is never replaced by bytes made from what was there before it.
Replaced writeIf(const QString& path, const QByteArray& bytes, const StillCurrent& stillCurrent, QString* error = nullptr,
                 Links links = Links::followTarget, NewFile newFile = NewFile::privateFile);

/// The cause of a failed file operation in German words ("kein Platz auf dem
/// Datenträger", "Kontingent erschöpft", "keine Berechtigung" …).
QString reason(int error);

/// The reason alone of a write() error, for a sentence that names what was
/// not saved itself; any other text as it is.
QString reasonIn(const QString& error);

/// The file a chain of symbolic links at the path ends at (the path itself
/// when it is none); also a target that does not exist yet.
QString finalTarget(const QString& path);

/// As finalTarget(), but followed only through links this user owns: a link
/// another user placed (in a shared folder) is where it stops, so that it is
/// replaced itself and what it points to is never written.
QString ownTarget(const QString& path);

/// Copies the regular file `from` to the new file `to` with the permission
/// bits `mode`, never over anything at `to` (a link there included), every
/// byte written and synced, and its folder; on failure nothing stays at `to` and error holds
/// a German sentence ("«<to>» lässt sich nicht schreiben: <reason>", or
/// "… lesen" for the source).
bool copyNew(const QString& from, const QString& to, int mode, QString* error = nullptr);

/// Syncs the folder, so that the names made, renamed or removed in it are on
/// the disk (a file system that cannot sync a folder has nothing to wait
/// for). False with the reason, in German, when it cannot be opened or
/// synced.
bool syncFolder(const QString& folder, QString* why = nullptr);

/// Makes the folder and every missing level above it, and syncs each new
/// level's entry into the folder above it: a save into a folder made here is
/// not lost with the folder. False with the reason, in German ("der Ordner
/// lässt sich nicht anlegen, …").
bool makeFolders(const QString& folder, QString* why = nullptr);

/// A write never finished (the program killed during it) leaves its temporary
/// beside the file: "<name>.quellix-XXXXXX" of an atomic save, or
/// "<name>.quellix-new-XXXXXX" of one that replaced a link ("<name>.new-XXXXXX"
/// of earlier versions), a whole copy of the data each, which nothing would
/// remove. Removes those of ours not changed for `minAgeSeconds` (a write
/// under way changes its temporary all the time), and no other name of the
/// folder; returns how many went.
int removeLeftovers(const QString& path, int minAgeSeconds = 60);

/// Renames without ever replacing what is at `to` (renameat2 with
/// RENAME_NOREPLACE, or link and unlink where the file system lacks it).
/// False when `to` exists or the rename failed; errno tells which.
bool renameNoReplace(const QString& from, const QString& to);

} // namespace SafeFile

QUELLIX_EXPORT_END
