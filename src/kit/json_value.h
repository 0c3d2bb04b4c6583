#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// One arbitrary JSON value: the free-form parts of the coding agent's hook
/// input (tool input, tool response, permission suggestions) are kept as
/// these, so they can be inspected by key, compared and written back exactly
/// as they came. A plain value; safe to copy between threads.
class JSONValue final {
public:
    /// The cases, in this order.
    enum class Kind { Bool, Number, String, Array, Object, Null };
    using Array = QList<JSONValue>;
    using Object = QMap<QString, JSONValue>;

    /// JSON null.
    JSONValue() = default;
    static JSONValue boolean(bool value);
    static JSONValue number(double value);
    static JSONValue string(const QString& value);
    static JSONValue array(const Array& value);
    static JSONValue object(const Object& value);
    static JSONValue null() { return {}; }

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }

    /// Views: nullopt unless the value has the matching case. A number is
    /// never a flag, and numbers have no view of their own (use kind() and
    /// numberValue()).
    std::optional<QString> stringValue() const;
    std::optional<Array> arrayValue() const;
    std::optional<Object> objectValue() const;
    std::optional<bool> boolValue() const;
    /// The payload of a number; 0 for every other case.
    double numberValue() const { return m_kind == Kind::Number ? m_number : 0.0; }

    /// The value under the key of an object (an explicit null gives null);
    /// nullopt for a missing key or any value that is not an object.
    std::optional<JSONValue> operator[](const QString& key) const;

    /// Same case and equal payloads; objects ignore key order, arrays do not.
    friend QUELLIX_EXPORT bool operator==(const JSONValue& a, const JSONValue& b);
    friend bool operator!=(const JSONValue& a, const JSONValue& b) { return !(a == b); }

    /// Qt's JSON form, for building documents; lossless apart from how
    /// numbers are written.
    QJsonValue toJson() const;
    /// Every QJsonValue converts; undefined becomes null.
    static JSONValue fromJson(const QJsonValue& json);

    /// The untyped form: a QVariant holding bool, double, QString,
    /// QVariantList, QVariantMap or std::nullptr_t.
    QVariant foundation() const;
    /// The inverse of foundation(). Numbers of bool type become flags, other
    /// numbers doubles; lists and string-keyed maps convert element by
    /// element; anything else (dates, raw bytes, other maps) becomes null.
    static JSONValue from(const QVariant& any);

    /// One JSON text of any kind (a bare scalar included); nullopt when it is
    /// not exactly one valid JSON value.
    static std::optional<JSONValue> decode(const QByteArray& text);
    /// Compact JSON text, keys sorted, "/" not escaped.
    QByteArray encode() const;

private:
    Kind m_kind = Kind::Null;
    bool m_bool = false;
    double m_number = 0.0;
    QString m_string;
    Array m_array;
    Object m_object;
};

/// Lookups in an optional object, as the agent's tool inputs arrive.
namespace JSONLookup {
/// The value under the key; nothing when there is no input or no such key.
std::optional<JSONValue> valueAt(const std::optional<JSONValue>& input, const QString& key);
/// The string under the key, when the input is an object holding a string there.
std::optional<QString> stringAt(const std::optional<JSONValue>& input, const QString& key);
/// stringAt(), or empty.
QString textAt(const std::optional<JSONValue>& input, const QString& key);
} // namespace JSONLookup

QUELLIX_EXPORT_END
