#pragma once

#include "kit/export.h"

#include "features/usage/rules/usage_report.h"

#include <functional>

QUELLIX_EXPORT_BEGIN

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

/// The listed files folded together, before the moment of the report
/// decides what is live.
struct MergedUsage {
    struct Model {
        QString name;
        qint64 tokens = 0;
        QDateTime last;
    };
    /// In the order the models were first seen.
    QList<Model> models;
    struct Activity {
        QDateTime when;
        QString detail;
        std::optional<bool> live;
    };
    std::optional<Activity> activity;
    QList<UsageQuota> quotas;
    /// Tokens per day (an invalid date: without a time).
    QMap<QDate, TokenCounts> days;
};

/// The message ids that more than one of the scans holds, sorted.
QList<quint64> sharedMessages(const QList<FileScan>& scans);
/// Whether the scan holds one of the shared ids bare, without its figures.
bool lacksFigures(const FileScan& scan, const QList<quint64>& shared);
/// The first step of merge(): the files folded together. scans[i] is the
/// scan of files[i] and holds the figures of every message of `shared`
/// (sharedMessages of the scans) it has.
MergedUsage accumulate(const QList<ListedFile>& files, const QList<FileScan>& scans, const QList<quint64>& shared);
/// The second step of merge(): the provider's report at `now`.
UsageReport reportOf(AIProvider provider, const MergedUsage& merged, const QDateTime& now);

/// Folds the scans of the listed files (newest first) into one provider's
/// report. scan is called once per file, in order. A message identity that
/// an earlier file already counted adds nothing again. now decides whether
/// activity without a live flag of its own is live.
UsageReport merge(AIProvider provider, const QList<ListedFile>& files,
                  const std::function<FileScan(const QString& path, const QDateTime& modified)>& scan,
                  const QDateTime& now);

/// Sorts a listing newest first, keeping the order of equal dates.
void sortNewestFirst(QList<ListedFile>& files);

QUELLIX_EXPORT_END
