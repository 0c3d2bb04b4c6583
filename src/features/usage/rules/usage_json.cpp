#include "features/usage/rules/usage_json.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace UsageJson {

std::optional<QJsonObject> object(QByteArrayView line)
{
    QJsonParseError error;
    // The parser copies what it keeps; the line itself need not be copied.
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(line.data(), line.size()), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

std::optional<QString> text(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<qint64> integer(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger gives its default for anything that is not an exact integer,
    // so two different defaults tell the cases apart.
    const qint64 a = value.toInteger(0);
    const qint64 b = value.toInteger(1);
    if (a != b)
        return std::nullopt;
    return a;
}

} // namespace UsageJson
