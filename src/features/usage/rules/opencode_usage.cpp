#include "features/usage/rules/opencode_usage.h"

#include "features/usage/rules/usage_merge.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace {

std::optional<QDateTime> millis(const QString& field, bool positive)
{
    bool ok = false;
    const double ms = field.toDouble(&ok);
    if (!ok || !std::isfinite(ms) || (positive && ms / 1000 <= 0) || std::fabs(ms) > 8.64e18)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC);
}

} // namespace

namespace OpenCodeUsage {

QString modelName(const QString& field)
{
    if (field.startsWith(u'{')) {
        const QJsonDocument doc = QJsonDocument::fromJson(field.toUtf8());
        const QJsonValue id = doc.object().value(u"id");
        if (doc.isObject() && id.isString() && !id.toString().isEmpty())
            return id.toString();
    }
    return field.isEmpty() ? QStringLiteral("opencode") : field;
}

QList<ModelUsage> parseRows(const QList<QStringList>& rows)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    QList<ModelUsage> out;
    QHash<QString, qsizetype> index;
    for (const QStringList& row : rows) {
        if (row.size() < 3)
            continue;
        const auto time = millis(row[2], true);
        if (!time)
            continue;
        const QString name = modelName(row[0]);
        qint64 tokens = 0;
        if (decimal.match(row[1]).hasMatch()) {
            bool ok = false;
            tokens = row[1].toLongLong(&ok);
            if (!ok)
                tokens = 0;
        }
        if (!index.contains(name)) {
            index.insert(name, out.size());
            out.append({AIProvider::opencode, name, 0, FileScan::distantPast()});
        }
        ModelUsage& entry = out[index.value(name)];
        entry.tokens = saturatingAdd(entry.tokens, tokens);
        entry.lastActive = std::max(entry.lastActive, *time);
    }
    return out;
}

std::optional<ProviderActivity> parseActivity(const QList<QStringList>& rows, const QDateTime& now)
{
    if (rows.isEmpty() || rows.first().size() < 3)
        return std::nullopt;
    const QStringList& row = rows.first();
    const auto time = millis(row[2], false);
    if (!time)
        return std::nullopt;
    const QString detail = row[0].isEmpty() ? row[1] : row[0];
    return ProviderActivity{AIProvider::opencode, detail, *time, time->msecsTo(now) < liveSeconds * 1000};
}

} // namespace OpenCodeUsage
