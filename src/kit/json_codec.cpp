#include "kit/json_codec.h"

#include <QJsonDocument>

namespace JsonDate {

QString encode(const QDateTime& date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

std::optional<QDateTime> decode(const QJsonValue& json)
{
    if (!json.isString())
        return std::nullopt;
    const QString text = json.toString();
    // Only full date-times: a bare date or a time without zone is no instant.
    if (text.size() < 20 || text.at(10) != QLatin1Char('T'))
        return std::nullopt;
    QDateTime d = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!d.isValid() || d.timeSpec() == Qt::LocalTime)
        return std::nullopt;
    return d.toUTC();
}

} // namespace JsonDate

QByteArray jsonFileBytes(const QJsonValue& value)
{
    QJsonDocument doc;
    if (value.isObject())
        doc = QJsonDocument(value.toObject());
    else if (value.isArray())
        doc = QJsonDocument(value.toArray());
    else {
        // A bare scalar: wrap, serialise, and take the element back out.
        QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        wrapped = wrapped.mid(1, wrapped.size() - 2);
        return wrapped.replace("/", "\\/");
    }
    // QJsonObject keeps its keys sorted, so the output is sorted and stable.
    // A '/' can only stand inside a string in JSON text, so escaping every one
    // is exact.
    return doc.toJson(QJsonDocument::Indented).replace("/", "\\/");
}
