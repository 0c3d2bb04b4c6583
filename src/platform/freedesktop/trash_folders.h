#pragma once

#include "kit/export.h"

#include <QString>
#include <QStringList>

QUELLIX_EXPORT_BEGIN

/// The user's freedesktop trash: the home trash and the trash folders of
/// mounted volumes that belong to the user. Any thread; blocks on the disk.
namespace TrashFolders {

/// What emptying did.
struct Result {
    /// Entries of "files" that are gone now (a folder counts once).
    int removed = 0;
    /// Entries that could not be removed (no right, busy device …).
    int failed = 0;
};

/// The trash folders that exist: `$XDG_DATA_HOME/Trash`, and on each mounted
/// volume `.Trash/<uid>` (under a sticky `.Trash`) and `.Trash-<uid>`.
QStringList existing();

/// Removes every entry of each folder's "files" with its "info" record, and
/// what "expunged" holds. A link is removed, never followed; nothing outside
/// the folders is touched.
Result empty(const QStringList& folders);

/// "Der Papierkorb ist leer." / "Papierkorb geleert: 3 Objekte." / the failure, in German.
QString describe(const Result& result);

} // namespace TrashFolders

QUELLIX_EXPORT_END
