#include "features/usage/rules/usage_merge.h"

#include <QSet>

#include <algorithm>

UsageReport merge(AIProvider provider, const QList<ListedFile>& files,
                  const std::function<FileScan(const QString&, const QDateTime&)>& scan, const QDateTime& now)
{
    struct Entry {
        qint64 tokens = 0;
        QDateTime last = FileScan::distantPast();
    };
    QHash<QString, Entry> models;
    QStringList order;
    struct Activity {
        QDateTime when;
        QString detail;
        std::optional<bool> live;
    };
    std::optional<Activity> activity;
    QDateTime quotaStamp = FileScan::distantPast();
    QList<UsageQuota> quotas;
    QSet<QString> counted;

    for (const ListedFile& file : files) {
        const FileScan s = scan(file.path, file.modified);
        const QDateTime time = s.newest.value_or(file.modified);
        QHash<QString, qint64> tokens = s.models;
        for (auto it = s.messages.constBegin(); it != s.messages.constEnd(); ++it) {
            if (counted.contains(it.key())) {
                qint64& t = tokens[it->model];
                t = saturatingAdd(t, -it->tokens);
            } else {
                counted.insert(it.key());
            }
        }
        for (auto it = tokens.constBegin(); it != tokens.constEnd(); ++it) {
            // A model seen only in repeated messages was already counted with
            // its first file; it still exists in this one.
            if (!models.contains(it.key()))
                order.append(it.key());
            Entry& e = models[it.key()];
            e.tokens = saturatingAdd(e.tokens, it.value());
            e.last = std::max(e.last, time);
        }
        if (s.newest && (!activity || *s.newest > activity->when))
            activity = Activity{*s.newest, s.detail, s.activityLive};
        if (s.quotaStamp > quotaStamp) {
            quotaStamp = s.quotaStamp;
            quotas = s.quotas;
        }
    }

    UsageReport report;
    for (const QString& name : std::as_const(order)) {
        const Entry& e = models[name];
        if (e.tokens <= 0)
            continue;
        report.models.append({provider, provider == AIProvider::claude ? shortName(name) : name, e.tokens, e.last});
    }
    if (activity) {
        const bool live = activity->live.value_or(activity->when.msecsTo(now) < liveSeconds * 1000);
        report.activity.append({provider, activity->detail, activity->when, live});
    }
    report.quotas = quotas;
    return report;
}

void sortNewestFirst(QList<ListedFile>& files)
{
    std::stable_sort(files.begin(), files.end(),
                     [](const ListedFile& a, const ListedFile& b) { return a.modified > b.modified; });
}
