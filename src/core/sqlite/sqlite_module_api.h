#pragma once

#include "kit/export.h"

#include <QList>
#include <QString>
#include <QVariant>

QUELLIX_EXPORT_BEGIN

// The table the SQLite module hands to the core library. Both sides are
// built together, so the layout only has to agree within one build.
struct SqliteModuleApi {
    int version;
    /// Opens the SQLite file at `path` read only (waiting at most `busyMs`
    /// for another program's write) and runs each of `queries`, each with
    /// its values bound in order (`binds[i]`); the rows of each into
    /// `rows[i]`, empty where its query failed. False, with nothing in
    /// `rows`, when the file does not open or lacks `table`.
    bool (*read)(const QString& path, int busyMs, const QString& table, const QStringList& queries,
                 const QList<QVariantList>& binds, QList<QList<QVariantList>>* rows);
};

inline constexpr int sqliteModuleVersion = 1;
inline constexpr const char* sqliteModuleEntry = "quellix_sqlite_module";

QUELLIX_EXPORT_END
