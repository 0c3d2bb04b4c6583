#pragma once

// The files the backup tests lay out and read back.

#include "features/today/rules/today_data.h"
#include "kit/json_codec.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace BackupFixture {

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// A today.json its store reads, with this note.
inline QByteArray today(const QString& note)
{
    TodayData data;
    data.note = note;
    return jsonFileBytes(JsonCodec<TodayData>::encode(data));
}

} // namespace BackupFixture
