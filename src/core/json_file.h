#pragma once

#include "kit/export.h"

#include "core/safe_file.h"
#include "kit/json_codec.h"

#include <QByteArray>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

namespace JsonFileIO {
/// The largest data file read unless its owner sets another limit: far
/// above what the program writes, so that only a foreign or runaway file is
/// refused (reading 200 MB would hold up the start for seconds and take
/// twice that in memory).
inline constexpr qint64 defaultMaxBytes = 16 * 1024 * 1024;
/// Reads the whole file; nullopt when it cannot be read or holds more than
/// `maxBytes`. What a write cut short left beside it goes first
/// (SafeFile::removeLeftovers).
std::optional<QByteArray> read(const QString& path, qint64 maxBytes = defaultMaxBytes);
/// True when a file at the path holds more than `maxBytes`.
bool tooLarge(const QString& path, qint64 maxBytes = defaultMaxBytes);
/// Parses a JSON document (object or array); nullopt when it does not parse.
std::optional<QJsonValue> parse(const QByteArray& bytes);
/// A file there that could not be read or decoded: moved aside when
/// possible, otherwise protected from being saved over; with `tell` the
/// user hears of it once (a file over `maxBytes` is named too large). A
/// missing or empty file is left as it is, silently. The name the file was
/// moved to, if it was.
std::optional<QString> setAside(const QString& path, bool tell = true, qint64 maxBytes = defaultMaxBytes);
} // namespace JsonFileIO

/// One JSON data file holding one value of T (a record or a list of records).
/// Called on the owner's thread; holds no state beyond its path.
template <class T>
class JSONFile final {
public:
    /// A file larger than `maxBytes` is not read: it counts as unreadable.
    explicit JSONFile(QString url, qint64 maxBytes = JsonFileIO::defaultMaxBytes)
        : m_url(std::move(url)), m_maxBytes(maxBytes)
    {
    }

    QString url() const { return m_url; }

    /// The decoded value, or nothing when the file is missing or does not
    /// decode. A file that exists but cannot be read or decoded is moved
    /// aside first; when that fails, save() refuses to replace it. Either way
    /// the user hears of it once (Notices), unless the caller asks for
    /// `asideAs`: it then receives the name the file was moved to and tells
    /// the user itself.
    std::optional<T> load(std::optional<QString>* asideAs = nullptr) const
    {
        auto bytes = JsonFileIO::read(m_url, m_maxBytes);
        if (bytes) {
            if (auto json = JsonFileIO::parse(*bytes)) {
                if (auto value = JsonCodec<T>::decode(*json))
                    return value;
            }
        }
        // There but unreadable is never "empty": keep it from being saved over.
        const auto aside = JsonFileIO::setAside(m_url, asideAs == nullptr, m_maxBytes);
        if (asideAs)
            *asideAs = aside;
        return std::nullopt;
    }

    /// Writes the value as the whole file, atomically. False with a reason on
    /// failure; the previous file is then intact.
    bool save(const T& value, QString* error = nullptr) const
    {
        return SafeFile::write(m_url, jsonFileBytes(JsonCodec<T>::encode(value)), error);
    }

    /// save() that tells a file not written from one written whose folder
    /// could not be synced (SafeFile::put).
    SafeFile::Written put(const T& value, QString* error = nullptr) const
    {
        return SafeFile::put(m_url, jsonFileBytes(JsonCodec<T>::encode(value)), error);
    }

private:
    QString m_url;
    qint64 m_maxBytes;
};

QUELLIX_EXPORT_END
