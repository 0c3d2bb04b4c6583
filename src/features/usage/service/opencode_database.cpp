#include "features/usage/service/opencode_database.h"

#include "features/usage/rules/opencode_usage.h"

#include <QAtomicInteger>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace OpenCodeDatabase {

namespace {

QList<QStringList> rows(QSqlQuery& query)
{
    QList<QStringList> out;
    while (query.next()) {
        QStringList fields;
        for (int i = 0; i < query.record().count(); ++i)
            fields.append(query.value(i).toString());
        out.append(fields);
    }
    return out;
}

} // namespace

Result read(const QString& path, const QDateTime& since, const QDateTime& now)
{
    static QAtomicInteger<int> counter;
    const QString connection = QStringLiteral("usage-opencode-%1").arg(counter.fetchAndAddRelaxed(1));
    Result result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        // A plain file name, never a URI: "?" or "#" in the path stay part of it.
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=15000"));
        if (db.open() && db.tables().contains(QStringLiteral("session_v2"))) {
            QSqlQuery models(db);
            models.prepare(QStringLiteral(
                "select coalesce(model,''), sum(tokens_input+tokens_output), max(time_updated) from session_v2 "
                "where time_updated > ? group by model"));
            models.addBindValue(since.toMSecsSinceEpoch());
            if (models.exec())
                result.models = OpenCodeUsage::parseRows(rows(models));
            QSqlQuery latest(db);
            if (latest.exec(QStringLiteral("select coalesce(title,''), coalesce(directory,''), time_updated from "
                                           "session_v2 order by time_updated desc limit 1")))
                result.activity = OpenCodeUsage::parseActivity(rows(latest), now);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return result;
}

} // namespace OpenCodeDatabase
