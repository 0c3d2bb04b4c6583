#pragma once

#include "kit/json_codec.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace JsonFileIO {
/// Reads the whole file; nullopt when it cannot be read.
std::optional<QByteArray> read(const QString& path);
/// Parses a JSON document (object or array); nullopt when it does not parse.
std::optional<QJsonValue> parse(const QByteArray& bytes);
/// Moves a file that exists but did not load aside as
/// "<name>.unreadable-<UTC time>" and logs it, so that the next save cannot
/// overwrite the user's data. Empty files are left alone.
void setAside(const QString& path);
/// Creates the parent folder and writes the bytes atomically. On failure the
/// old file stays and error holds the reason.
bool write(const QString& path, const QByteArray& bytes, QString* error);
} // namespace JsonFileIO

/// One JSON data file holding one value of T (a record or a list of records).
/// Called on the owner's thread; holds no state beyond its path.
template <class T>
class JSONFile final {
public:
    explicit JSONFile(QString url) : m_url(std::move(url)) {}

    QString url() const { return m_url; }

    /// The decoded value, or nothing when the file is missing or does not
    /// decode. A file that exists but does not decode is moved aside first.
    std::optional<T> load() const
    {
        auto bytes = JsonFileIO::read(m_url);
        if (!bytes)
            return std::nullopt;
        if (auto json = JsonFileIO::parse(*bytes)) {
            if (auto value = JsonCodec<T>::decode(*json))
                return value;
        }
        JsonFileIO::setAside(m_url);
        return std::nullopt;
    }

    /// Writes the value as the whole file, atomically. False with a reason on
    /// failure; the previous file is then intact.
    bool save(const T& value, QString* error = nullptr) const
    {
        return JsonFileIO::write(m_url, jsonFileBytes(JsonCodec<T>::encode(value)), error);
    }

private:
    QString m_url;
};
