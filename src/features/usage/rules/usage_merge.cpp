#include "features/usage/rules/usage_merge.h"

#include <QHash>

#include <algorithm>
#include <vector>

QList<quint64> sharedMessages(const QList<FileScan>& scans)
{
    // Each scan's ids come in two sorted runs; walking all runs side by side
    // finds the ids of more than one file without a set of every id.
    struct Run {
        const quint64* at;
        const quint64* end;
        qsizetype file;
    };
    std::vector<std::vector<quint64>> figured(size_t(scans.size()));
    std::vector<Run> runs;
    for (qsizetype i = 0; i < scans.size(); ++i) {
        const FileScan& s = scans.at(i);
        if (!s.messages.isEmpty()) {
            auto& ids = figured[size_t(i)];
            ids.reserve(size_t(s.messages.size()));
            for (const FileScan::Message& m : s.messages)
                ids.push_back(m.id);
            runs.push_back({ids.data(), ids.data() + ids.size(), i});
        }
        if (!s.bare.isEmpty())
            runs.push_back({s.bare.constData(), s.bare.constData() + s.bare.size(), i});
    }
    const auto later = [](const Run& a, const Run& b) { return *a.at > *b.at; };
    std::make_heap(runs.begin(), runs.end(), later);
    QList<quint64> shared;
    quint64 last = 0;
    qsizetype lastFile = -1;
    while (!runs.empty()) {
        std::pop_heap(runs.begin(), runs.end(), later);
        Run& run = runs.back();
        const quint64 id = *run.at;
        if (lastFile >= 0 && id == last && run.file != lastFile && (shared.isEmpty() || shared.last() != id))
            shared.append(id);
        if (lastFile < 0 || id != last)
            lastFile = run.file;
        last = id;
        if (++run.at == run.end)
            runs.pop_back();
        else
            std::push_heap(runs.begin(), runs.end(), later);
    }
    return shared;
}

bool lacksFigures(const FileScan& scan, const QList<quint64>& shared)
{
    // Both sorted: one walk.
    auto a = scan.bare.cbegin();
    auto b = shared.cbegin();
    while (a != scan.bare.cend() && b != shared.cend()) {
        if (*a == *b)
            return true;
        if (*a < *b)
            ++a;
        else
            ++b;
    }
    return false;
}

MergedUsage accumulate(const QList<ListedFile>& files, const QList<FileScan>& scans, const QList<quint64>& shared)
{
    MergedUsage merged;
    QHash<QString, qsizetype> index; // model name → place in merged.models
    QDateTime quotaStamp = FileScan::distantPast();
    // Each message identity once, with the figures of the file listed first;
    // its day is the earliest any file gives those figures, so a copy of a
    // message's last line in a newer session's file does not move it to the
    // copy's day, whichever file is listed first. Only the identities of
    // more than one file need booking: the others count as their file has
    // them.
    struct Booked {
        TokenCounts counts;
        QDate day;
    };
    QHash<quint64, Booked> booked;
    booked.reserve(shared.size());

    for (qsizetype f = 0; f < files.size(); ++f) {
        const ListedFile& file = files.at(f);
        const FileScan& s = scans.at(f);
        const QDateTime time = s.newest.value_or(file.modified);
        ModelTokens tokens = s.models;
        QMap<QDate, TokenCounts> days = s.days;
        for (const FileScan::Message& m : s.messages) {
            if (!std::binary_search(shared.cbegin(), shared.cend(), m.id))
                continue;
            auto at = booked.find(m.id);
            if (at == booked.end()) {
                booked.insert(m.id, Booked{m.counts, m.day});
                continue;
            }
            qint64& t = tokens[s.messageModels.at(m.model)];
            t = saturatingAdd(t, -m.counts.total());
            days[m.day] -= m.counts;
            Booked& b = at.value();
            if (m.counts == b.counts && m.day.isValid() && (!b.day.isValid() || m.day < b.day)) {
                merged.days[b.day] -= b.counts;
                merged.days[m.day] += b.counts;
                b.day = m.day;
            }
        }
        for (auto it = days.constBegin(); it != days.constEnd(); ++it)
            merged.days[it.key()] += it.value();
        for (const ModelTokens::Entry& entry : tokens) {
            // A model seen only in repeated messages was already counted with
            // its first file; it still exists in this one.
            auto at = index.constFind(entry.model);
            if (at == index.constEnd()) {
                at = index.insert(entry.model, merged.models.size());
                merged.models.append({entry.model, 0, FileScan::distantPast()});
            }
            MergedUsage::Model& e = merged.models[*at];
            e.tokens = saturatingAdd(e.tokens, entry.tokens);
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
    QList<FileScan> scans;
    scans.reserve(files.size());
    for (const ListedFile& file : files)
        scans.append(scan(file.path, file.modified));
    return reportOf(provider, accumulate(files, scans, sharedMessages(scans)), now);
}

void sortNewestFirst(QList<ListedFile>& files)
{
    std::stable_sort(files.begin(), files.end(),
                     [](const ListedFile& a, const ListedFile& b) { return a.modified > b.modified; });
}
