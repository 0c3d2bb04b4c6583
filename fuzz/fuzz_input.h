#pragma once

// What the fuzz targets share: the input as bytes and text, split in two
// where a reader takes two pieces, and a check that stops the run.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>

namespace FuzzInput {

inline void require(bool condition)
{
    if (!condition)
        std::abort();
}

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

/// Before and after the first line feed (the second empty without one).
inline std::pair<QByteArray, QByteArray> split(const QByteArray& bytes)
{
    const qsizetype at = bytes.indexOf('\n');
    if (at < 0)
        return {bytes, {}};
    return {bytes.left(at), bytes.mid(at + 1)};
}

/// The document as the stores read it: an object or an array, else nothing.
inline std::optional<QJsonValue> json(const QByteArray& bytes)
{
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (doc.isObject())
        return QJsonValue(doc.object());
    if (doc.isArray())
        return QJsonValue(doc.array());
    return std::nullopt;
}

/// A record that reads writes out as one that reads back equal.
template <class T>
void roundTrip(const QJsonValue& json)
{
    if (const std::optional<T> value = T::fromJson(json))
        require(T::fromJson(value->toJson()) == value);
}

} // namespace FuzzInput
