// The only code that links Qt's SQL library: the core library opens this
// module when it first reads another program's database, so an ordinary
// start never maps it.

#include "core/sqlite/sqlite_module_api.h"

#include <QAtomicInteger>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

bool readFile(const QString& path, int busyMs, const QString& table, const QStringList& queries,
              const QList<QVariantList>& binds, QList<QList<QVariantList>>* rows)
{
    static QAtomicInteger<int> counter;
    const QString connection = QStringLiteral("quellix-sqlite-%1").arg(counter.fetchAndAddRelaxed(1));
    bool opened = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        // A plain file name, never a URI: "?" or "#" in the path stay part of it.
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1").arg(busyMs));
        opened = db.open() && (table.isEmpty() || db.tables().contains(table));
        if (opened) {
            rows->clear();
            for (qsizetype i = 0; i < queries.size(); ++i) {
                QList<QVariantList> found;
                QSqlQuery query(db);
                query.prepare(queries[i]);
                for (const QVariant& value : binds.value(i))
                    query.addBindValue(value);
                if (query.exec()) {
                    while (query.next()) {
                        QVariantList fields;
                        const int count = query.record().count();
                        fields.reserve(count);
                        for (int f = 0; f < count; ++f)
                            fields.append(query.value(f));
                        found.append(fields);
                    }
                }
                rows->append(found);
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return opened;
}

const SqliteModuleApi api = {sqliteModuleVersion, &readFile};

} // namespace

extern "C" QUELLIX_EXPORT const SqliteModuleApi* quellix_sqlite_module() { return &api; }
