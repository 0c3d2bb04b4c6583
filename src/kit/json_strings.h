#pragma once

#include "kit/export.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QStringList>

#include <optional>

QUELLIX_EXPORT_BEGIN

namespace JsonStrings {
/// An array of strings; nullopt when the value is no array or holds anything else.
inline std::optional<QStringList> decode(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList out;
    const QJsonArray array = value.toArray();
    for (const QJsonValue& e : array) {
        if (!e.isString())
            return std::nullopt;
        out << e.toString();
    }
    return out;
}
} // namespace JsonStrings

QUELLIX_EXPORT_END
