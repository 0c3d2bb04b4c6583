#pragma once

#include "kit/export.h"

#include <QByteArrayView>
#include <QJsonObject>
#include <QJsonValue>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// Reading the agents' JSON lines: missing keys and values of another type
/// count as absent.
namespace UsageJson {

/// The line as an object; nothing for a line that does not parse or is not
/// an object.
std::optional<QJsonObject> object(QByteArrayView line);
/// A string value, or nothing.
std::optional<QString> text(const QJsonValue& value);
/// A number that is exactly a 64-bit integer (a fraction counts as absent).
std::optional<qint64> integer(const QJsonValue& value);

} // namespace UsageJson

QUELLIX_EXPORT_END
