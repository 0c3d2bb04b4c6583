#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QJsonObject>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// Changes a JSON text so that it reads as a given object while everything
/// that stays the same keeps its very bytes: numbers as written (a 20-digit
/// integer, "1.10"), keys named twice, escapes, white space and the order of
/// keys. Only the values that differ are written anew, at the indentation of
/// their surroundings (compact in a one-line object). Pure; any thread.
namespace JsonInPlace {

/// `original` (one JSON object, as Qt reads it) changed to read as
/// `updated`. Nothing when the text is no such object, or when the result
/// would not read back as `updated`.
std::optional<QByteArray> rewrite(const QByteArray& original, const QJsonObject& updated);

} // namespace JsonInPlace

QUELLIX_EXPORT_END
