#include "features/island/tiles/rules/frankfurter.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace Frankfurter {

std::optional<Answer> decode(const QByteArray& body)
{
    if (body.size() > bodyCap)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    const QJsonValue date = root.value(QLatin1String("date"));
    const QJsonValue rates = root.value(QLatin1String("rates"));
    if (!date.isString() || !rates.isObject())
        return std::nullopt;
    Answer answer;
    answer.day = date.toString();
    const QJsonObject table = rates.toObject();
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (!it.value().isDouble())
            return std::nullopt;
        const double rate = it.value().toDouble();
        if (std::isfinite(rate) && rate > 0)
            answer.rates.insert(it.key(), rate);
    }
    return answer;
}

} // namespace Frankfurter
