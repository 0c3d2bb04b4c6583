#pragma once

#include "kit/export.h"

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
/// "Quellix-vor-Import" and the given settings store.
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
/// Settings of this installation rather than of the user's data; never
/// exported or imported.
const QStringList& skippedKeys();
/// Settings an archive never changes: they decide which program the updater
/// takes for Quellix, or where the program sends a key, the user's questions
/// or what the microphone hears. The user's own value stays.
const QStringList& trustKeys();
/// Settings that name a folder the program writes files into. An archive's
/// folder is taken only where restorableFolder() allows it.
const QStringList& folderKeys();
/// Why an archive's folder is not taken; empty when it may be: the standard
/// folder (an empty value), or a folder that exists inside the home folder
/// (links resolved) and is none where a file can start a program or belongs
/// to a program: nothing hidden (~/.config, ~/.local, shell files), no bin
/// folder or folder on PATH, not the data folder, not the home folder itself.
QString unrestorableFolderReason(const QString& path, const QString& dataDirectory);
/// The folder beside the data folder that keeps what an import replaced.
QString keepFolder(const QString& dataDirectory);

/// Writes the archive. It is built in a temporary file beside the
/// destination and moved into place only when complete, so an older backup
/// at the destination survives any failure. nullopt on success.
std::optional<Failure> exportBackup(const QString& to, const QString& dataDirectory, Defaults& defaults,
                                    const QString& domain);

struct ImportResult {
    /// A setting of the archive that was not taken, and why (German).
    struct Left {
        QString key;
        QString reason;
    };
    /// Restored parts: one per data file, plus one when the settings were applied.
    int restored = 0;
    /// The restored parts by name, in order ("Aufgaben und Notiz", …, "Einstellungen").
    QStringList parts;
    /// Settings whose value in the archive differs from the current one and
    /// that were left as they are.
    QList<Left> left;
    std::optional<Failure> failure;
    bool ok() const { return !failure.has_value(); }
    /// What the import restored and what it left, and why, for the message
    /// line: "3 Teile wiederhergestellt (…). Nicht übernommen: …".
    QString summary() const;
};

/// Restores the listed data files and settings. Every entry is read (with
/// size limits) and checked before anything is replaced; what is replaced is
/// first copied into the keep folder. Names other than the backed-up files
/// and "settings.plist" are ignored, a name listed twice counts once.
ImportResult importBackup(const QString& from, const QString& dataDirectory, Defaults& defaults,
                          const QString& domain);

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
