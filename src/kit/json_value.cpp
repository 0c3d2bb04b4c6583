#include "kit/json_value.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

JSONValue JSONValue::boolean(bool value)
{
    JSONValue v;
    v.m_kind = Kind::Bool;
    v.m_bool = value;
    return v;
}

JSONValue JSONValue::number(double value)
{
    JSONValue v;
    v.m_kind = Kind::Number;
    v.m_number = value;
    return v;
}

JSONValue JSONValue::string(const QString& value)
{
    JSONValue v;
    v.m_kind = Kind::String;
    v.m_string = value;
    return v;
}

JSONValue JSONValue::array(const Array& value)
{
    JSONValue v;
    v.m_kind = Kind::Array;
    v.m_array = value;
    return v;
}

JSONValue JSONValue::object(const Object& value)
{
    JSONValue v;
    v.m_kind = Kind::Object;
    v.m_object = value;
    return v;
}

std::optional<QString> JSONValue::stringValue() const
{
    if (m_kind != Kind::String)
        return std::nullopt;
    return m_string;
}

std::optional<JSONValue::Array> JSONValue::arrayValue() const
{
    if (m_kind != Kind::Array)
        return std::nullopt;
    return m_array;
}

std::optional<JSONValue::Object> JSONValue::objectValue() const
{
    if (m_kind != Kind::Object)
        return std::nullopt;
    return m_object;
}

std::optional<bool> JSONValue::boolValue() const
{
    if (m_kind != Kind::Bool)
        return std::nullopt;
    return m_bool;
}

std::optional<JSONValue> JSONValue::operator[](const QString& key) const
{
    if (m_kind != Kind::Object)
        return std::nullopt;
    const auto it = m_object.constFind(key);
    if (it == m_object.constEnd())
        return std::nullopt;
    return *it;
}

bool operator==(const JSONValue& a, const JSONValue& b)
{
    if (a.m_kind != b.m_kind)
        return false;
    switch (a.m_kind) {
    case JSONValue::Kind::Bool:
        return a.m_bool == b.m_bool;
    case JSONValue::Kind::Number:
        return a.m_number == b.m_number;
    case JSONValue::Kind::String:
        return a.m_string == b.m_string;
    case JSONValue::Kind::Array:
        return a.m_array == b.m_array;
    case JSONValue::Kind::Object:
        // QMap keeps its keys ordered, so equal dictionaries compare equal
        // whatever order their keys arrived in.
        return a.m_object == b.m_object;
    case JSONValue::Kind::Null:
        return true;
    }
    return false;
}

QJsonValue JSONValue::toJson() const
{
    switch (m_kind) {
    case Kind::Bool:
        return m_bool;
    case Kind::Number:
        return m_number;
    case Kind::String:
        return m_string;
    case Kind::Array: {
        QJsonArray out;
        for (const JSONValue& element : m_array)
            out.append(element.toJson());
        return out;
    }
    case Kind::Object: {
        QJsonObject out;
        for (auto it = m_object.constBegin(); it != m_object.constEnd(); ++it)
            out.insert(it.key(), it.value().toJson());
        return out;
    }
    case Kind::Null:
        break;
    }
    return QJsonValue(QJsonValue::Null);
}

JSONValue JSONValue::fromJson(const QJsonValue& json)
{
    switch (json.type()) {
    case QJsonValue::Bool:
        return boolean(json.toBool());
    case QJsonValue::Double:
        return number(json.toDouble());
    case QJsonValue::String:
        return string(json.toString());
    case QJsonValue::Array: {
        const QJsonArray source = json.toArray();
        Array out;
        out.reserve(source.size());
        for (const QJsonValue& element : source)
            out.append(fromJson(element));
        return array(out);
    }
    case QJsonValue::Object: {
        const QJsonObject source = json.toObject();
        Object out;
        for (auto it = source.constBegin(); it != source.constEnd(); ++it)
            out.insert(it.key(), fromJson(it.value()));
        return object(out);
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

QVariant JSONValue::foundation() const
{
    switch (m_kind) {
    case Kind::Bool:
        return QVariant(m_bool);
    case Kind::Number:
        return QVariant(m_number);
    case Kind::String:
        return QVariant(m_string);
    case Kind::Array: {
        QVariantList out;
        out.reserve(m_array.size());
        for (const JSONValue& element : m_array)
            out.append(element.foundation());
        return out;
    }
    case Kind::Object: {
        QVariantMap out;
        for (auto it = m_object.constBegin(); it != m_object.constEnd(); ++it)
            out.insert(it.key(), it.value().foundation());
        return out;
    }
    case Kind::Null:
        break;
    }
    return QVariant::fromValue(nullptr);
}

JSONValue JSONValue::from(const QVariant& any)
{
    switch (any.metaType().id()) {
    case QMetaType::Nullptr:
        return {};
    case QMetaType::Bool:
        return boolean(any.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Float:
    case QMetaType::Double:
        return number(any.toDouble());
    case QMetaType::QString:
        return string(any.toString());
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        Array out;
        const QVariantList source = any.toList();
        out.reserve(source.size());
        for (const QVariant& element : source)
            out.append(from(element));
        return array(out);
    }
    case QMetaType::QVariantMap: {
        Object out;
        const QVariantMap source = any.toMap();
        for (auto it = source.constBegin(); it != source.constEnd(); ++it)
            out.insert(it.key(), from(it.value()));
        return object(out);
    }
    case QMetaType::QVariantHash: {
        Object out;
        const QVariantHash source = any.toHash();
        for (auto it = source.constBegin(); it != source.constEnd(); ++it)
            out.insert(it.key(), from(it.value()));
        return object(out);
    }
    default:
        break;
    }
    return {};
}

std::optional<JSONValue> JSONValue::decode(const QByteArray& text)
{
    // Qt's parser only takes an object or an array at the top; a bare scalar
    // is read as the single element of a list around it.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson('[' + text + ']', &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray wrapped = document.array();
    if (wrapped.size() != 1)
        return std::nullopt;
    return fromJson(wrapped.first());
}

QByteArray JSONValue::encode() const
{
    QByteArray wrapped = QJsonDocument(QJsonArray{toJson()}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

namespace JSONLookup {

std::optional<JSONValue> valueAt(const std::optional<JSONValue>& input, const QString& key)
{
    if (!input)
        return std::nullopt;
    return (*input)[key];
}

std::optional<QString> stringAt(const std::optional<JSONValue>& input, const QString& key)
{
    const auto v = valueAt(input, key);
    return v ? v->stringValue() : std::nullopt;
}

QString textAt(const std::optional<JSONValue>& input, const QString& key)
{
    return stringAt(input, key).value_or(QString());
}

} // namespace JSONLookup
