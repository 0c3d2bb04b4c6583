#include "features/usage/rules/usage_merge.h"

#include <QHash>

#include <algorithm>

MergedUsage accumulate(const QList<ListedFile>& files,
                       const std::function<FileScan(const QString&, const QDateTime&)>& scan)
{
    MergedUsage merged;
    QHash<QString, qsizetype> index; // model name → place in merged.models
    QDateTime quotaStamp = FileScan::distantPast();
    // Each message identity once, with the figures of the file listed first;
    // its day is the earliest any file gives those figures, so a copy of a
    // message's last line in a newer session's file does not move it to the
    // copy's day, whichever file is listed first.
    struct Booked {
        TokenCounts counts;
        QDate day;
    };
    QHash<QString, Booked> booked;

    for (const ListedFile& file : files) {
        const FileScan s = scan(file.path, file.modified);
        const QDateTime time = s.newest.value_or(file.modified);
        QHash<QString, qint64> tokens = s.models;
        QMap<QDate, TokenCounts> days = s.days;
        for (auto it = s.messages.constBegin(); it != s.messages.constEnd(); ++it) {
            auto at = booked.find(it.key());
            if (at == booked.end()) {
                booked.insert(it.key(), Booked{it->counts, it->day});
                continue;
            }
            qint64& t = tokens[it->model];
            t = saturatingAdd(t, -it->tokens);
            days[it->day] -= it->counts;
            Booked& b = at.value();
            if (it->counts == b.counts && it->day.isValid() && (!b.day.isValid() || it->day < b.day)) {
                merged.days[b.day] -= b.counts;
                merged.days[it->day] += b.counts;
                b.day = it->day;
            }
        }
        for (auto it = days.constBegin(); it != days.constEnd(); ++it)
            merged.days[it.key()] += it.value();
        for (auto it = tokens.constBegin(); it != tokens.constEnd(); ++it) {
            // A model seen only in repeated messages was already counted with
            // its first file; it still exists in this one.
            auto at = index.constFind(it.key());
            if (at == index.constEnd()) {
                at = index.insert(it.key(), merged.models.size());
                merged.models.append({it.key(), 0, FileScan::distantPast()});
            }
            MergedUsage::Model& e = merged.models[*at];
            e.tokens = saturatingAdd(e.tokens, it.value());
            e.last = std::max(e.last, time);
        }
        if (s.newest && (!merged.activity || *s.newest > merged.activity->when))
            merged.activity = MergedUsage::Activity{*s.newest, s.detail, s.activityLive};
        if (s.quotaStamp > quotaStamp) {
            quotaStamp = s.quotaStamp;
            merged.quotas = s.quotas;
        }
    }
    return merged;
}

UsageReport reportOf(AIProvider provider, const MergedUsage& merged, const QDateTime& now)
{
    UsageReport report;
    for (const MergedUsage::Model& e : merged.models) {
        if (e.tokens <= 0)
            continue;
        report.models.append({provider, provider == AIProvider::claude ? shortName(e.name) : e.name, e.tokens, e.last});
    }
    if (const auto& activity = merged.activity) {
        const bool live = activity->live.value_or(activity->when.msecsTo(now) < liveSeconds * 1000);
        report.activity.append({provider, activity->detail, activity->when, live});
    }
    report.quotas = merged.quotas;
    for (auto it = merged.days.constBegin(); it != merged.days.constEnd(); ++it) {
        if (it.key().isValid() && it.value() != TokenCounts())
            report.days.append({provider, it.key(), it.value()});
    }
    return report;
}

UsageReport merge(AIProvider provider, const QList<ListedFile>& files,
                  const std::function<FileScan(const QString&, const QDateTime&)>& scan, const QDateTime& now)
{
    return reportOf(provider, accumulate(files, scan), now);
}

void sortNewestFirst(QList<ListedFile>& files)
{
    std::stable_sort(files.begin(), files.end(),
                     [](const ListedFile& a, const ListedFile& b) { return a.modified > b.modified; });
}
