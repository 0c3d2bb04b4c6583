#pragma once

#include "features/usage/rules/usage_report.h"

#include <functional>

/// One listed log file: its path, content modification date and, when the
/// listing read it, its size.
struct ListedFile {
    QString path;
    QDateTime modified;
    qint64 size = 0;
    friend bool operator==(const ListedFile&, const ListedFile&) = default;
};

/// Activity less than this many seconds old counts as live.
inline constexpr qint64 liveSeconds = 120;

/// Folds the scans of the listed files (newest first) into one provider's
/// report. scan is called once per file, in order. A message identity that
/// an earlier file already counted adds nothing again. now decides whether
/// activity without a live flag of its own is live.
UsageReport merge(AIProvider provider, const QList<ListedFile>& files,
                  const std::function<FileScan(const QString& path, const QDateTime& modified)>& scan,
                  const QDateTime& now);

/// Sorts a listing newest first, keeping the order of equal dates.
void sortNewestFirst(QList<ListedFile>& files);
