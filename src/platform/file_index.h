#pragma once

#include "kit/export.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The desktop's live file index: Tracker 3's file miner, which GNOME runs
/// and keeps current as files come and go. Any thread; calls block (run
/// them on a worker).
namespace FileIndex {

struct File {
    QString path;
    QDateTime modified;
    friend bool operator==(const File&, const File&) = default;
};

/// Whether the index runs in this session. Never starts it: a miner that
/// is not running would first index the whole home folder.
bool running();

/// Files below `folder` whose name contains `term`, capitals and accents
/// ignored, the newest first, at most `limit`. Nothing when the index does
/// not answer; then `why` says so in German.
std::optional<QList<File>> find(const QString& term, const QString& folder, int limit, QString* why);

} // namespace FileIndex

QUELLIX_EXPORT_END
