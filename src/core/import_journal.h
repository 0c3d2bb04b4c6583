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

/// Puts back what the record names from `keep`: every part whose place
/// differs from what the folder keeps and, with `settings`, the settings the
/// import sets. The parts that could not go back, each "«name» (reason)".
QStringList putBack(const Record& record, const QString& keep, const QString& dataDirectory, Defaults* settings);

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
