#include "features/usage/service/opencode_database.h"

#include "core/sqlite_file.h"
#include "features/usage/rules/opencode_usage.h"

namespace OpenCodeDatabase {

namespace {

QList<QStringList> texts(const QList<QVariantList>& rows)
{
    QList<QStringList> out;
    out.reserve(rows.size());
    for (const QVariantList& row : rows) {
        QStringList fields;
        fields.reserve(row.size());
        for (const QVariant& value : row)
            fields.append(value.toString());
        out.append(fields);
    }
    return out;
}

} // namespace

Result read(const QString& path, const QDateTime& since, const QDateTime& now)
{
    Result result;
    const std::optional<QList<QList<QVariantList>>> rows = SqliteFile::read(
        path, 15000, QStringLiteral("session_v2"),
        {QStringLiteral("select coalesce(model,''), sum(tokens_input+tokens_output), max(time_updated) from session_v2 "
                        "where time_updated > ? group by model"),
         QStringLiteral("select coalesce(title,''), coalesce(directory,''), time_updated from "
                        "session_v2 order by time_updated desc limit 1")},
        {{since.toMSecsSinceEpoch()}, {}});
    if (!rows || rows->size() != 2)
        return result;
    result.models = OpenCodeUsage::parseRows(texts(rows->at(0)));
    result.activity = OpenCodeUsage::parseActivity(texts(rows->at(1)), now);
    return result;
}

} // namespace OpenCodeDatabase
