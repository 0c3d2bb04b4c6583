#pragma once

#include "kit/export.h"

#include "core/defaults.h"
#include "core/prefs_keys.h"
#include "kit/json_codec.h"
#include "kit/module.h"
#include "kit/raw_enum.h"
#include "kit/tile_kind.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QSet>
#include <QVariant>

#include <algorithm>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// How each kind of setting is read from and written to the settings store.
/// read() never fails: an absent or mistyped key gives the fallback. write()
/// gives the stored form; an invalid QVariant removes the key.
namespace PrefsCodec {

inline bool isOfType(const QVariant& v, QMetaType::Type type) { return v.metaType().id() == type; }
inline bool isNumber(const QVariant& v)
{
    const int id = v.metaType().id();
    return id == QMetaType::Double || id == QMetaType::LongLong || id == QMetaType::Int;
}

/// A flag whose default is off: the store's plain boolean read.
struct FlagOff {
    static constexpr StoredType stored = StoredType::flag;
    static bool read(const Defaults& d, const QString& key, bool) { return d.boolValue(key); }
    static QVariant write(bool v) { return v; }
};

/// A flag with its own default, used unless the stored object is a boolean.
struct Flag {
    static constexpr StoredType stored = StoredType::flag;
    static bool read(const Defaults& d, const QString& key, bool fallback)
    {
        const QVariant v = d.object(key);
        return isOfType(v, QMetaType::Bool) ? v.toBool() : fallback;
    }
    static QVariant write(bool v) { return v; }
};

/// A number whose default is 0: the store's plain floating-point read.
struct NumberZero {
    static constexpr StoredType stored = StoredType::number;
    static double read(const Defaults& d, const QString& key, double) { return d.doubleValue(key); }
    static QVariant write(double v) { return v; }
};

/// A number with its own default, used unless the stored object is a number.
struct Number {
    static constexpr StoredType stored = StoredType::number;
    static double read(const Defaults& d, const QString& key, double fallback)
    {
        const QVariant v = d.object(key);
        return isNumber(v) ? v.toDouble() : fallback;
    }
    static QVariant write(double v) { return v; }
};

/// The welcome flow's page: clamped to 0…3 at load, stored as assigned.
struct Step {
    static constexpr StoredType stored = StoredType::integer;
    static int read(const Defaults& d, const QString& key, int)
    {
        return static_cast<int>(std::clamp<qint64>(d.integer(key), 0, 3));
    }
    static QVariant write(int v) { return static_cast<qint64>(v); }
};

struct Text {
    static constexpr StoredType stored = StoredType::text;
    static QString read(const Defaults& d, const QString& key, const QString& fallback)
    {
        return d.string(key).value_or(fallback);
    }
    static QVariant write(const QString& v) { return v; }
};

struct OptText {
    static constexpr StoredType stored = StoredType::text;
    static std::optional<QString> read(const Defaults& d, const QString& key, const std::optional<QString>&)
    {
        return d.string(key);
    }
    static QVariant write(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
};

/// An enumeration by raw value; an unknown raw value gives the fallback.
template <class E>
struct Choice {
    static constexpr StoredType stored = StoredType::text;
    static E read(const Defaults& d, const QString& key, E fallback)
    {
        const auto raw = d.string(key);
        if (!raw)
            return fallback;
        return RawEnum::fromRawValue<E>(*raw).value_or(fallback);
    }
    static QVariant write(E v) { return RawEnum::rawValue(v); }
};

/// Whether the key holds a list of strings (a list holding anything else is
/// unreadable and counts as absent).
inline std::optional<QStringList> storedStrings(const Defaults& d, const QString& key)
{
    const QVariant v = d.object(key);
    if (isOfType(v, QMetaType::QStringList))
        return v.toStringList();
    if (isOfType(v, QMetaType::QVariantList)) {
        QStringList out;
        for (const QVariant& e : v.toList()) {
            if (!isOfType(e, QMetaType::QString))
                return std::nullopt;
            out << e.toString();
        }
        return out;
    }
    return std::nullopt;
}

struct ModuleSetCodec {
    static constexpr StoredType stored = StoredType::strings;
    static ModuleSet read(const Defaults& d, const QString& key, const ModuleSet& fallback)
    {
        const auto raw = storedStrings(d, key);
        return raw ? Modules::fromRawValues(*raw) : fallback;
    }
    static QVariant write(const ModuleSet& v) { return Modules::rawValues(v); }
};

struct TileSetCodec {
    static constexpr StoredType stored = StoredType::strings;
    static TileSet read(const Defaults& d, const QString& key, const TileSet& fallback)
    {
        const auto raw = storedStrings(d, key);
        return raw ? Tiles::setFromRawValues(*raw) : fallback;
    }
    static QVariant write(const TileSet& v) { return Tiles::rawValues(v); }
};

/// The saved order completed by every missing kind (the fallback is unused:
/// an absent key completes to the default order).
struct TileOrderCodec {
    static constexpr StoredType stored = StoredType::strings;
    static TileList read(const Defaults& d, const QString& key, const TileList&)
    {
        return Tiles::repairedOrder(d.stringList(key));
    }
    static QVariant write(const TileList& v) { return Tiles::rawValues(v); }
};

struct StringSetCodec {
    static constexpr StoredType stored = StoredType::strings;
    static QSet<QString> read(const Defaults& d, const QString& key, const QSet<QString>&)
    {
        const QStringList l = d.stringList(key);
        return QSet<QString>(l.begin(), l.end());
    }
    static QVariant write(const QSet<QString>& v)
    {
        QStringList l(v.begin(), v.end());
        std::sort(l.begin(), l.end());
        return l;
    }
};

struct StringListCodec {
    static constexpr StoredType stored = StoredType::strings;
    static QStringList read(const Defaults& d, const QString& key, const QStringList& fallback)
    {
        return storedStrings(d, key).value_or(fallback);
    }
    static QVariant write(const QStringList& v) { return v; }
};

/// A list of strings whose default reads the desktop's files: it is worked
/// out when the value is first asked for, not while the settings load.
struct LateStringListCodec : StringListCodec {
    static constexpr bool lateFallback = true;
    static std::optional<QStringList> readIfStored(const Defaults& d, const QString& key)
    {
        return storedStrings(d, key);
    }
};

/// Whether a codec's fallback waits for the first read (LateStringListCodec).
template <class C>
constexpr bool lateFallback = requires { C::lateFallback; };

/// A record or list of records owned by another area, stored as compact
/// JSON data; data that does not decode gives the fallback.
template <class T>
struct Structured {
    static constexpr StoredType stored = StoredType::data;
    static T read(const Defaults& d, const QString& key, const T& fallback)
    {
        const auto data = d.data(key);
        if (!data)
            return fallback;
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(*data, &error);
        if (error.error != QJsonParseError::NoError)
            return fallback;
        const QJsonValue json = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
        return JsonCodec<T>::decode(json).value_or(fallback);
    }
    static QVariant write(const T& v)
    {
        const QJsonValue json = JsonCodec<T>::encode(v);
        if (json.isArray())
            return QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact);
        if (json.isObject())
            return QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact);
        return {}; // not encodable: the key goes, the next start reads the default
    }
};

/// A point in time as seconds since 1970 (floating point); none removes the key.
struct Date {
    static constexpr StoredType stored = StoredType::number;
    static std::optional<QDateTime> read(const Defaults& d, const QString& key, const std::optional<QDateTime>&)
    {
        if (!d.contains(key))
            return std::nullopt;
        const qint64 ms = static_cast<qint64>(d.doubleValue(key) * 1000.0);
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    }
    static QVariant write(const std::optional<QDateTime>& v)
    {
        if (!v)
            return {};
        return static_cast<double>(v->toMSecsSinceEpoch()) / 1000.0;
    }
};

} // namespace PrefsCodec

QUELLIX_EXPORT_END
