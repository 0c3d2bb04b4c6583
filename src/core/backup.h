#pragma once

#include "kit/export.h"

#include "core/prefs_keys.h"

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

QUELLIX_EXPORT_BEGIN

class Defaults;

/// All data files and settings in one ZIP archive, and back. The archive
/// holds "manifest.json", "settings.plist" (an XML property list) and those
/// of the backed-up data files that exist, all at its top level.
///
/// Both operations run synchronously on the caller's thread (the settings
/// window's); they only touch the given data folder, its sibling
/// "Quellix-vor-Import" (and the folders an import fills, sets aside or
/// throws away beside it, "Quellix-vor-Import.neu-…", ".alt-…", ".weg-…"),
/// the given settings store and, for an export, the destination and what
/// earlier exports cut short left beside it.
namespace Backup {

struct Failure {
    enum class Kind { failed, notABackup };
    Kind kind = Kind::failed;
    QString detail;

    /// "Das hat nicht geklappt: <detail>" or "Das ist keine Quellix-Sicherung."
    QString description() const;
};

struct Manifest {
    QString app;
    qint64 format = 0;
    QDateTime created;
    QStringList files;

    QJsonValue toJson() const;
    /// All four keys are required.
    static std::optional<Manifest> fromJson(const QJsonValue& json);
};

/// The data files that are backed up, in archive order.
const QStringList& dataFiles();
/// How the stores read their files at start. The import restores a data
/// file only when the store that owns it can read the archive's copy with
/// its own decoder: a file the store would set aside at its next start
/// would cost the user the data it replaced. The program's wiring
/// implements it (the stores live above this floor). Main thread.
class PartReader {
public:
    virtual ~PartReader() = default;
    /// Why the store of `file` (one of dataFiles()) could not use `bytes`
    /// at its next start, in German; empty when it can.
    virtual QString unreadableReason(const QString& file, const QByteArray& bytes) const = 0;
    /// The most the store of `file` reads of it at start: the archive's copy
    /// is never unpacked past it (more is "zu gross" and not restored).
    virtual qint64 readLimit(const QString& file) const = 0;
};

/// The restore class of a settings key of the program's key list
/// (prefs_keys.h), spelled exactly as the program writes it (a key kept per
/// account: its declared prefix and the account's name); nothing for any
/// other key or spelling. An import takes nothing else.
std::optional<KeyRestore> restoreClass(const QString& key);
/// The type a declared key is stored in (the one an archive's value must
/// have); nothing for a key the table does not declare.
std::optional<StoredType> storedType(const QString& key);
/// The key the settings store reads for a spelling: as the store itself
/// does, without leading and trailing '/' and with doubled '/' made one.
QString storedKey(const QString& spelling);
/// Every key of the program's key list, in declaration order.
QStringList knownKeys();
/// Settings of this installation rather than of the user's data; never
/// exported or imported (KeyRestore::thisComputer).
const QStringList& skippedKeys();
/// Settings an archive never changes (KeyRestore::never): they decide which
/// program the updater takes for Quellix, or where the program sends a key,
/// the user's questions or what the microphone hears. The user's own value stays.
const QStringList& trustKeys();
/// Settings that name a folder or file here (KeyRestore::writtenFolder,
/// readFolder, pictureFile). An archive's value is taken only when its
/// target, links resolved, passes the check of its class.
const QStringList& folderKeys();
/// What the user reads for a setting the summary names.
QString keyLabel(const QString& key);
/// Why an archive's folder is not taken; empty when it may be: the standard
/// folder (an empty value), or a folder that exists inside the home folder
/// (links resolved) and is none where a file can start a program or belongs
/// to a program: nothing hidden (~/.config, ~/.local, shell files), no bin
/// folder or folder on PATH, not the data folder, not the home folder itself.
QString unrestorableFolderReason(const QString& path, const QString& dataDirectory);
/// The folder beside the data folder that keeps what an import replaced.
QString keepFolder(const QString& dataDirectory);

/// Writes the archive. It is built in memory, written to a private (0600)
/// temporary file beside the destination, synced and moved into place only
/// when complete (the folder synced after; it stays 0600 where it replaces
/// an older archive others could read), so an older backup at the
/// destination survives any failure; what an earlier export cut short left
/// beside the destination goes. nullopt on success; a failure names the
/// reason the disk gave.
std::optional<Failure> exportBackup(const QString& to, const QString& dataDirectory, Defaults& defaults,
                                    const QString& domain);

struct ImportResult {
    /// A setting of the archive that was not taken, and why (German).
    struct Left {
        QString key;
        QString reason;
    };
    /// A data file or the settings of the archive that were not restored
    /// because their store could not read them, and why (German).
    struct NotRestored {
        QString file;
        QString reason;
    };
    /// Restored parts: one per data file, plus one when the settings were applied.
    int restored = 0;
    /// The restored parts by name, in order ("Aufgaben und Notiz", …, "Einstellungen").
    QStringList parts;
    /// Settings whose value in the archive differs from the current one and
    /// that were left as they are.
    QList<Left> left;
    /// Parts of the archive that their store could not read, in archive order.
    QList<NotRestored> notRestored;
    std::optional<Failure> failure;
    /// What became of an earlier import that had been cut short (it is
    /// undone before this one starts); empty when there was none.
    QString earlier;
    /// After a failure: whether what was there is back ("Es gilt weiter der
    /// bisherige Stand.") or where it is kept.
    QString failureNote;
    bool ok() const { return !failure.has_value(); }
    /// What the import did, one sentence a line: a failure first (and that
    /// everything stays as it was), then "3 Teile wiederhergestellt (…).",
    /// the parts not restored and the settings left, each with its reason.
    QString summary() const;
};

/// Restores the listed data files and settings. Every entry is read (never
/// past its store's own limit) and decoded by its store's reader before
/// anything is replaced; a part that does not decode is not restored and is
/// named. Then, in this order: what will be replaced is copied into the keep
/// folder and checked, with a record of the import (ImportJournal) that is
/// on the disk before the first file is replaced; the data files are
/// written; the settings are applied and saved; the record goes. Any failure
/// on the way puts back what was there and is returned as the failure, with
/// the reason the store or the disk gave; an import cut short (the program
/// killed) is put back by finishInterruptedImport() at the next start, so
/// the data and the settings are either all as before or all restored. Only keys of the program's key list, spelled
/// exactly, are taken, each as its class allows. Names other than the
/// backed-up files and "settings.plist" are ignored, a name listed twice
/// counts once.
ImportResult importBackup(const QString& from, const QString& dataDirectory, Defaults& defaults,
                          const QString& domain, const PartReader& reader);

/// Undoes an import that was cut short, from the keep folder of
/// `dataDirectory` (its settings in `defaults`), and removes what cut-short
/// imports left beside it. The start calls it before any store reads its
/// file. The sentence the user reads about it, in German; empty when there
/// was nothing to undo. Main thread.
[[nodiscard]] QString finishInterruptedImport(const QString& dataDirectory, Defaults& defaults);

/// The settings domain of this run: the test suite while APP_DATA is set.
QString defaultDomain();

/// True once an import restored the program's own data folder or settings in
/// this process. From then on no store may save its in-memory state (the old
/// state) over the restored files: stores check this before saving, in
/// particular when they are stopped for the relaunch. Main thread.
bool restoreCompleted();
/// Sets the latch (the import does this itself).
void markRestoreCompleted();
/// Clears the latch (tests only).
void resetRestoreLatchForTesting();

} // namespace Backup

QUELLIX_EXPORT_END
