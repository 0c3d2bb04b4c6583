#include "core/sqlite_file.h"

#include "core/module_library.h"
#include "core/sqlite/sqlite_module_api.h"

namespace SqliteFile {

std::optional<QList<QList<QVariantList>>> read(const QString& path, int busyMs, const QString& table, const QStringList& queries,
                                               const QList<QVariantList>& binds)
{
    const SqliteModuleApi* api =
        ModuleLibrary::openOnce<SqliteModuleApi>("libquellix_sqlite.so", sqliteModuleEntry, sqliteModuleVersion, nullptr);
    if (!api)
        return std::nullopt;
    QList<QList<QVariantList>> rows;
    if (!api->read(path, busyMs, table, queries, binds, &rows))
        return std::nullopt;
    return rows;
}

} // namespace SqliteFile
