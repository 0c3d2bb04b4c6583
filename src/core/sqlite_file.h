#pragma once

#include "kit/export.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// Another program's SQLite database, read in process through the SQLite
/// module (opened on the first read). Any thread.
namespace SqliteFile {

/// Opens the file at `path` read only, waiting at most `busyMs` for a
/// writer, and runs each of `queries` with its values (`binds[i]`, bound
/// in order): the rows of each, empty where its query failed. Nothing when
/// the file does not open, lacks `table` (unless empty), or the module is
/// missing (logged once).
std::optional<QList<QList<QVariantList>>> read(const QString& path, int busyMs, const QString& table, const QStringList& queries,
                                               const QList<QVariantList>& binds = {});

} // namespace SqliteFile

QUELLIX_EXPORT_END
