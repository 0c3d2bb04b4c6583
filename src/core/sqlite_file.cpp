#include "core/sqlite_file.h"

#include "core/module_library.h"
#include "core/sqlite/sqlite_module_api.h"

#include <QLoggingCategory>

#include <mutex>

Q_LOGGING_CATEGORY(lcSqlite, "ch.tarnwick.quellix.sqlite")

namespace SqliteFile {

std::optional<QList<QList<QVariantList>>> read(const QString& path, int busyMs, const QString& table, const QStringList& queries,
                                               const QList<QVariantList>& binds)
{
    QString why;
    const SqliteModuleApi* api =
        ModuleLibrary::openedApi<SqliteModuleApi>("libquellix_sqlite.so", sqliteModuleEntry, sqliteModuleVersion, &why);
    if (!api) {
        static std::once_flag told;
        std::call_once(told, [&why] { qCWarning(lcSqlite).noquote() << "SQLite module missing:" << why; });
        return std::nullopt;
    }
    QList<QList<QVariantList>> rows;
    if (!api->read(path, busyMs, table, queries, binds, &rows))
        return std::nullopt;
    return rows;
}

} // namespace SqliteFile
