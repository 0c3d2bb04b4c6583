#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

QUELLIX_EXPORT_BEGIN

class Defaults;

/// The record an import keeps in its keep folder («Quellix-vor-Import»)
/// while it replaces the data files and the settings. While the record is
/// there, the data folder may hold some parts new and the rest old; the keep
/// folder holds every part as it was, checked. Removing the record confirms
/// the import; putting back what the folder keeps undoes it, also at the
/// next start when the program was killed or the computer went off in
/// between. Main thread (the settings window's, or the start's before any
/// store reads its file).
namespace ImportJournal {

/// The most of a data file read to copy it aside or back: above every
/// store's own limit, so that what is put back is what stood there.
inline constexpr qint64 copyLimit = 256LL * 1024 * 1024;

/// What stood at one data file's place before the import.
struct Part {
    QString name;
    bool existed = false;
    /// The target a symbolic link there named (as written in the link).
    QString link;
    /// After an undo that could not put this part back: what its place held
    /// then (placeDigest()). A later start puts it back only while the place
    /// still holds that: what a store saved there since is the user's newer
    /// work and stays. Empty before any undo was tried.
    QString leftAs;
};

struct Record {
    QList<Part> parts;
    /// The import sets these settings; their values before are in the
    /// folder's "settings.plist" when `settingsKept`, else they were unset.
    bool settings = false;
    bool settingsKept = false;
    QStringList keys;
    /// The name of the keep folder of an earlier import, set aside beside it
    /// until this import is done or undone; empty when there was none.
    QString older;

    QByteArray encode() const;
    /// Nothing for bytes this program did not write: a name outside the
    /// data files, a key outside the key list, a folder name not its own.
    static std::optional<Record> decode(const QByteArray& bytes, const QString& keep);
};

/// The record's file inside the keep folder.
QString path(const QString& keep);
/// A fresh name beside the keep folder: for the one being filled, for the
/// earlier one set aside, and for one being thrown away.
QString stagingFolder(const QString& keep);
QString olderFolder(const QString& keep);

/// The target a symbolic link names, as written in it; empty for no link.
QString linkTarget(const QString& path);
/// Removes a folder, or a link or file standing in its place (a link goes
/// itself, its target is left alone).
void removeFolder(const QString& path);

/// What stands at a data file's place, as a part's `leftAs` records it:
/// "none", "link:<target>", the SHA-256 of a regular file's bytes in hex,
/// or "unreadable".
QString placeDigest(const QString& path);

/// What came of putBack().
struct PutBack {
    /// The parts (and settings) that could not go back, each "«name» (reason)".
    QStringList notBack;
    /// The names of the parts among them.
    QStringList failed;
    /// Parts an earlier undo could not put back that were saved since: kept.
    QStringList keptAsSaved;
    bool complete() const { return notBack.isEmpty(); }
};

/// Puts back what the record names from `keep`: every part whose place
/// differs from what the folder keeps (one an earlier undo left only while
/// its place is as it was left) and, with `settings`, the settings the
/// import sets.
PutBack putBack(const Record& record, const QString& keep, const QString& dataDirectory, Defaults* settings);

/// After an undo that could not put everything back: the record keeps only
/// the parts that did not go back, each with what its place holds now, and
/// no settings (their store holds the values from before and writes them
/// at its next save). False when the record could not be rewritten.
bool narrow(Record& record, const QString& keep, const QString& dataDirectory, const QStringList& failed);

/// Once everything is back: the keep folder goes, with the record in it, in
/// one rename, and the earlier import's folder takes its place again.
void discard(const Record& record, const QString& keep);

/// Removes what imports cut short left beside the keep folder (a folder
/// half filled, one half thrown away) and settles an earlier keep folder set
/// aside: it comes back when the keep folder is missing and goes otherwise.
/// Only while no record is in the keep folder.
void removeLeftovers(const QString& keep);

struct Finished {
    /// What the user reads, in German; empty when nothing was undone.
    QString told;
    /// False while a record stays (a part could not go back): no other
    /// import may start over it.
    bool settled = true;
};
/// Undoes the import whose record is in the keep folder of `dataDirectory`,
/// its settings in `defaults`, and removes what imports cut short left.
Finished finishInterrupted(const QString& dataDirectory, Defaults& defaults);

} // namespace ImportJournal

QUELLIX_EXPORT_END
