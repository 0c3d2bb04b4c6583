#pragma once

#include "kit/export.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cmath>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// How a value type maps to JSON. A record provides
///     QJsonValue toJson() const;
///     static std::optional<T> fromJson(const QJsonValue&);
/// and lists, strings, numbers and dates work through the specialisations
/// below. Decoding never throws: a missing or mistyped field gives nullopt.
template <class T>
struct JsonCodec {
    static QJsonValue encode(const T& value) { return value.toJson(); }
    static std::optional<T> decode(const QJsonValue& json) { return T::fromJson(json); }
};

namespace JsonDate {
/// ISO 8601 in UTC with whole seconds: "2026-12-15T08:30:00Z".
QString encode(const QDateTime& date);
/// Reads the form above (fractions and offsets are accepted); nullopt otherwise.
std::optional<QDateTime> decode(const QJsonValue& json);
} // namespace JsonDate

template <>
struct JsonCodec<QDateTime> {
    static QJsonValue encode(const QDateTime& d) { return JsonDate::encode(d); }
    static std::optional<QDateTime> decode(const QJsonValue& j) { return JsonDate::decode(j); }
};

template <>
struct JsonCodec<QString> {
    static QJsonValue encode(const QString& s) { return s; }
    static std::optional<QString> decode(const QJsonValue& j)
    {
        if (!j.isString())
            return std::nullopt;
        return j.toString();
    }
};

template <>
struct JsonCodec<bool> {
    static QJsonValue encode(bool b) { return b; }
    static std::optional<bool> decode(const QJsonValue& j)
    {
        if (!j.isBool())
            return std::nullopt;
        return j.toBool();
    }
};

template <>
struct JsonCodec<double> {
    static QJsonValue encode(double d) { return d; }
    static std::optional<double> decode(const QJsonValue& j)
    {
        if (!j.isDouble())
            return std::nullopt;
        return j.toDouble();
    }
};

template <>
struct JsonCodec<qint64> {
    static QJsonValue encode(qint64 n) { return n; }
    static std::optional<qint64> decode(const QJsonValue& j)
    {
        if (!j.isDouble())
            return std::nullopt;
        // Whole numbers written as such keep every digit past 2^53.
        const QVariant exact = j.toVariant();
        if (exact.metaType().id() == QMetaType::LongLong)
            return exact.toLongLong();
        // A number outside the 64-bit range (1e300) cannot be converted at all:
        // it is malformed, like a fraction.
        const double d = j.toDouble();
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0) || d != std::trunc(d))
            return std::nullopt;
        return static_cast<qint64>(d);
    }
};

template <>
struct JsonCodec<int> {
    static QJsonValue encode(int n) { return n; }
    static std::optional<int> decode(const QJsonValue& j)
    {
        auto v = JsonCodec<qint64>::decode(j);
        if (!v || *v < INT_MIN || *v > INT_MAX)
            return std::nullopt;
        return static_cast<int>(*v);
    }
};

template <class E>
struct JsonCodec<QList<E>> {
    static QJsonValue encode(const QList<E>& list)
    {
        QJsonArray a;
        for (const E& e : list)
            a.append(JsonCodec<E>::encode(e));
        return a;
    }
    static std::optional<QList<E>> decode(const QJsonValue& j)
    {
        if (!j.isArray())
            return std::nullopt;
        QList<E> out;
        const QJsonArray a = j.toArray();
        out.reserve(a.size());
        for (const QJsonValue& e : a) {
            auto v = JsonCodec<E>::decode(e);
            if (!v)
                return std::nullopt;
            out.append(std::move(*v));
        }
        return out;
    }
};

// QStringList is QList<QString>, so the list codec above covers it.

/// Field helpers for record decoders.
namespace JsonField {
/// A required field; nullopt when missing or mistyped.
template <class T>
std::optional<T> required(const QJsonObject& o, const QString& key)
{
    if (!o.contains(key))
        return std::nullopt;
    return JsonCodec<T>::decode(o.value(key));
}
/// An optional field: absent or null gives the fallback, mistyped gives nullopt.
template <class T>
std::optional<T> optional(const QJsonObject& o, const QString& key, T fallback)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return fallback;
    return JsonCodec<T>::decode(v);
}
} // namespace JsonField

/// The bytes of a data file: pretty printed, keys sorted, "/" written as "\/",
/// the same bytes for the same value every time.
QByteArray jsonFileBytes(const QJsonValue& value);

QUELLIX_EXPORT_END
