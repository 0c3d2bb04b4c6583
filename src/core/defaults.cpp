#include "core/defaults.h"

#include "core/safe_file.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSettings>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcDefaults, "ch.tarnwick.quellix.defaults")

namespace {

// Every value is stored as {"t": type, "v": value}, so that a double 2.0 stays
// a double and a string "1" never becomes a number.
std::optional<QJsonValue> encodeValue(const QVariant& value)
{
    auto tagged = [](const char* type, const QJsonValue& v) {
        return QJsonValue(QJsonObject{{QStringLiteral("t"), QString::fromLatin1(type)}, {QStringLiteral("v"), v}});
    };
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return tagged("bool", value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
        // As text: a JSON number is a double and loses precision past 2^53.
        return tagged("int", QString::number(value.toLongLong()));
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return tagged("int", QString::number(static_cast<qint64>(value.toULongLong())));
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!qIsFinite(d))
            return std::nullopt;
        return tagged("double", d);
    }
    case QMetaType::QString:
        return tagged("string", value.toString());
    case QMetaType::QStringList: {
        QJsonArray a;
        for (const QString& s : value.toStringList())
            a.append(s);
        return tagged("strings", a);
    }
    case QMetaType::QByteArray:
        return tagged("data", QString::fromLatin1(value.toByteArray().toBase64()));
    case QMetaType::QDateTime:
        return tagged("date", value.toDateTime().toUTC().toString(Qt::ISODateWithMs));
    case QMetaType::QVariantList: {
        QJsonArray a;
        for (const QVariant& v : value.toList()) {
            auto e = encodeValue(v);
            if (!e)
                return std::nullopt;
            a.append(*e);
        }
        return tagged("list", a);
    }
    case QMetaType::QVariantMap: {
        QJsonObject o;
        const QVariantMap m = value.toMap();
        for (auto it = m.begin(); it != m.end(); ++it) {
            auto e = encodeValue(it.value());
            if (!e)
                return std::nullopt;
            o.insert(it.key(), *e);
        }
        return tagged("dict", o);
    }
    default:
        return std::nullopt;
    }
}

std::optional<QVariant> decodeValue(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    const QString t = o.value(QStringLiteral("t")).toString();
    const QJsonValue v = o.value(QStringLiteral("v"));
    if (t == QLatin1String("bool") && v.isBool())
        return QVariant(v.toBool());
    if (t == QLatin1String("int") && v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().toLongLong(&ok);
        if (ok)
            return QVariant(n);
        return std::nullopt;
    }
    if (t == QLatin1String("double") && v.isDouble())
        return QVariant(v.toDouble());
    if (t == QLatin1String("string") && v.isString())
        return QVariant(v.toString());
    if (t == QLatin1String("strings") && v.isArray()) {
        QStringList list;
        for (const QJsonValue& e : v.toArray()) {
            if (!e.isString())
                return std::nullopt;
            list << e.toString();
        }
        return QVariant(list);
    }
    if (t == QLatin1String("data") && v.isString())
        return QVariant(QByteArray::fromBase64(v.toString().toLatin1()));
    if (t == QLatin1String("date") && v.isString()) {
        QDateTime d = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
        if (!d.isValid())
            return std::nullopt;
        return QVariant(d.toUTC());
    }
    if (t == QLatin1String("list") && v.isArray()) {
        QVariantList list;
        for (const QJsonValue& e : v.toArray()) {
            auto d = decodeValue(e);
            if (!d)
                return std::nullopt;
            list << *d;
        }
        return QVariant(list);
    }
    if (t == QLatin1String("dict") && v.isObject()) {
        QVariantMap map;
        const QJsonObject inner = v.toObject();
        for (auto it = inner.begin(); it != inner.end(); ++it) {
            auto d = decodeValue(it.value());
            if (!d)
                return std::nullopt;
            map.insert(it.key(), *d);
        }
        return QVariant(map);
    }
    return std::nullopt;
}

bool readTypedJson(QIODevice& device, QSettings::SettingsMap& map)
{
    const QByteArray bytes = device.readAll();
    if (bytes.trimmed().isEmpty())
        return true;
    auto decoded = TypedJson::decodeMap(bytes);
    if (!decoded) {
        qCWarning(lcDefaults) << "settings file does not decode; it is left unread";
        return false;
    }
    for (auto it = decoded->begin(); it != decoded->end(); ++it)
        map.insert(it.key(), it.value());
    return true;
}

bool writeTypedJson(QIODevice& device, const QSettings::SettingsMap& map)
{
    auto bytes = TypedJson::encodeMap(map);
    if (!bytes)
        return false;
    return device.write(*bytes) == bytes->size();
}

QSettings::Format typedJsonFormat()
{
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("json"), readTypedJson, writeTypedJson, Qt::CaseSensitive);
    return format;
}

// For a suite whose damaged file could not be moved aside: values live in
// memory only, and every write to the file is refused.
bool refuseWrite(QIODevice&, const QSettings::SettingsMap&) { return false; }

QSettings::Format memoryOnlyFormat()
{
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("json"), readTypedJson, refuseWrite, Qt::CaseSensitive);
    return format;
}

} // namespace

namespace TypedJson {

std::optional<QByteArray> encodeMap(const QVariantMap& map)
{
    QJsonObject root;
    for (auto it = map.begin(); it != map.end(); ++it) {
        auto e = encodeValue(it.value());
        if (!e) {
            qCWarning(lcDefaults) << "unsupported settings value under" << it.key();
            continue;
        }
        root.insert(it.key(), *e);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<QVariantMap> decodeMap(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    QVariantMap map;
    const QJsonObject root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        // A single unreadable value costs that key only, never the whole suite.
        if (auto v = decodeValue(it.value()))
            map.insert(it.key(), *v);
    }
    return map;
}

} // namespace TypedJson

QString Defaults::directory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/quellix");
}

Defaults& Defaults::standard()
{
    static Defaults store(QString::fromLatin1(standardSuite));
    return store;
}

Defaults::Defaults(const QString& suiteName)
    : m_suite(suiteName)
{
    QDir().mkpath(directory());
    // A suite file that exists but does not decode is moved aside before
    // anything could be saved over it; when it cannot be moved, it is never
    // written.
    bool writable = true;
    QFile existing(filePath());
    if (existing.exists() && existing.size() > 0 && existing.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = existing.readAll();
        existing.close();
        if (!TypedJson::decodeMap(bytes))
            writable = SafeFile::setAside(filePath()).has_value();
    }
    if (SafeFile::isProtected(filePath()))
        writable = false;
    m_settings = std::make_unique<QSettings>(filePath(), writable ? typedJsonFormat() : memoryOnlyFormat());
    m_settings->setFallbacksEnabled(false);
}

Defaults::~Defaults()
{
    if (m_settings)
        m_settings->sync();
}

QString Defaults::filePath() const
{
    return directory() + QLatin1Char('/') + m_suite + QStringLiteral(".json");
}

bool Defaults::contains(const QString& key) const { return m_settings->contains(key); }

QVariant Defaults::object(const QString& key) const { return m_settings->value(key); }

bool Defaults::boolValue(const QString& key) const
{
    const QVariant v = object(key);
    return v.metaType().id() == QMetaType::Bool && v.toBool();
}

qint64 Defaults::integer(const QString& key) const
{
    const QVariant v = object(key);
    switch (v.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return v.toLongLong();
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (!qIsFinite(d) || d > 9.2e18 || d < -9.2e18)
            return 0;
        return static_cast<qint64>(d);
    }
    default:
        return 0;
    }
}

double Defaults::doubleValue(const QString& key) const
{
    const QVariant v = object(key);
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::Int:
        return v.toDouble();
    default:
        return 0.0;
    }
}

std::optional<QString> Defaults::string(const QString& key) const
{
    const QVariant v = object(key);
    if (v.metaType().id() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

QStringList Defaults::stringList(const QString& key) const
{
    const QVariant v = object(key);
    if (v.metaType().id() == QMetaType::QStringList)
        return v.toStringList();
    if (v.metaType().id() == QMetaType::QVariantList) {
        QStringList out;
        for (const QVariant& e : v.toList()) {
            if (e.metaType().id() != QMetaType::QString)
                return {};
            out << e.toString();
        }
        return out;
    }
    return {};
}

std::optional<QByteArray> Defaults::data(const QString& key) const
{
    const QVariant v = object(key);
    if (v.metaType().id() != QMetaType::QByteArray)
        return std::nullopt;
    return v.toByteArray();
}

std::optional<QDateTime> Defaults::date(const QString& key) const
{
    const QVariant v = object(key);
    if (v.metaType().id() != QMetaType::QDateTime)
        return std::nullopt;
    return v.toDateTime();
}

void Defaults::set(const QString& key, const QVariant& value)
{
    if (!value.isValid()) {
        remove(key);
        return;
    }
    m_settings->setValue(key, value);
}

void Defaults::remove(const QString& key) { m_settings->remove(key); }

QVariantMap Defaults::dictionaryRepresentation() const
{
    QVariantMap out;
    const QStringList keys = m_settings->allKeys();
    for (const QString& k : keys)
        out.insert(k, m_settings->value(k));
    return out;
}

void Defaults::setPersistentDomain(const QVariantMap& values)
{
    m_settings->clear();
    for (auto it = values.begin(); it != values.end(); ++it)
        set(it.key(), it.value());
    m_settings->sync();
}

void Defaults::removePersistentDomain()
{
    m_settings->clear();
    m_settings->sync();
    QFile::remove(filePath());
}

void Defaults::sync() { m_settings->sync(); }
