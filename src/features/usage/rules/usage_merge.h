#pragma once

#include "kit/export.h"

#include "features/usage/rules/usage_report.h"

#include <compare>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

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

/// The scans of one folder's files as the program keeps them between scans,
/// so that a rescan reads only what changed: per file a fixed record and one
/// block of exactly its size, with its path as a key, its totals per day and
/// model and, per message with an identity, that identity and the message's
/// figures, packed. A message repeated in a file read later (a resumed
/// session) is then counted once without reading the earlier file again,
/// whichever file is listed first. About 100 bytes a file and 20 a message;
/// no strings but the few model names and folders, each held once.
class ScanStore final {
public:
    /// A path as two independent 64-bit hashes of its text.
    struct PathKey {
        quint64 a = 0;
        quint64 b = 0;
        friend auto operator<=>(const PathKey&, const PathKey&) = default;
    };
    static PathKey pathKey(QStringView path);

    ScanStore();
    /// An empty store that holds the texts of this one, for taking its
    /// records over.
    ScanStore successor() const;
    void reserve(qsizetype records) { m_records.reserve(size_t(records)); }
    /// Adds the scan of `file` as the next record; its place.
    quint32 add(const ListedFile& file, const FileScan& scan);
    /// The same for the file of that path key, size and modification time.
    quint32 add(const PathKey& path, qint64 size, const QDateTime& modified, const FileScan& scan);
    /// Moves record `record` of `from`, a store this one succeeds, over as
    /// the next record; its place here. It is left empty in `from`.
    quint32 take(ScanStore& from, quint32 record);

    qsizetype size() const { return qsizetype(m_records.size()); }
    PathKey path(quint32 record) const { return m_records[record].path; }
    /// Whether the record is of a file of that size and modification time.
    bool holds(quint32 record, qint64 size, const QDateTime& modified) const;

    /// The records folded together, order[i] being the record of the i-th
    /// listed file (newest first); see merge().
    MergedUsage merged(const std::vector<quint32>& order) const;

private:
    struct Day {
        qint64 day; // Julian day, QDate's for an invalid date
        TokenCounts counts;
    };
    struct Model {
        quint32 name; // in m_texts
        qint64 tokens;
    };
    struct Record {
        PathKey path;
        qint64 size = 0;
        qint64 modified = 0;   // msecs
        qint64 newest = 0;     // msecs; noTime without one
        qint64 quotaStamp = 0; // msecs
        /// Its days, models and ids, then for each id, packed: its check
        /// (four bytes), its day and model as places in the record's days
        /// and models, its counts.
        std::unique_ptr<std::byte[]> data;
        quint32 ids = 0;
        quint32 days = 0;
        quint32 models = 0;
        quint32 detail = 0; // in m_texts
        qint8 live = -1;    // activityLive: -1 none, else 0 or 1
        std::unique_ptr<QList<UsageQuota>> quotas; // when it has any

        const Day* dayData() const { return reinterpret_cast<const Day*>(data.get()); }
        const Model* modelData() const { return reinterpret_cast<const Model*>(data.get() + days * sizeof(Day)); }
        const quint64* idData() const
        {
            return reinterpret_cast<const quint64*>(data.get() + days * sizeof(Day) + models * sizeof(Model));
        }
        const uchar* figureData() const { return reinterpret_cast<const uchar*>(idData() + ids); }
    };
    quint32 text(const QString& value);
    /// The ids of more than one record, sorted.
    std::vector<quint64> sharedIds(const std::vector<quint32>& order) const;

    std::vector<Record> m_records;
    QStringList m_texts; // model names and details, each once
    QHash<QString, quint32> m_textPlaces;
};

/// The provider's report of the folded files at `now`.
UsageReport reportOf(AIProvider provider, const MergedUsage& merged, const QDateTime& now);

/// Folds the scans of the listed files (newest first) into one provider's
/// report. scan is called once per file, in order. A message identity that
/// an earlier file already counted adds nothing again: each counts once,
/// with the figures of the file listed first, on the earliest day any file
/// gives those figures (a copy of a message's last line in a newer session's
/// file does not move it to the copy's day). now decides whether activity
/// without a live flag of its own is live.
UsageReport merge(AIProvider provider, const QList<ListedFile>& files,
                  const std::function<FileScan(const QString& path, const QDateTime& modified)>& scan,
                  const QDateTime& now);

/// Sorts a listing newest first, keeping the order of equal dates.
void sortNewestFirst(QList<ListedFile>& files);

QUELLIX_EXPORT_END
