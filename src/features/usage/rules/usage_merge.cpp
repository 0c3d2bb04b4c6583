#include "features/usage/rules/usage_merge.h"

#include <QHash>

#include <algorithm>
#include <compare>
#include <limits>

namespace {

constexpr qint64 noTime = std::numeric_limits<qint64>::min();

void putVarint(std::vector<uchar>& out, quint64 v)
{
    while (v >= 0x80) {
        out.push_back(uchar(v | 0x80));
        v >>= 7;
    }
    out.push_back(uchar(v));
}

quint64 getVarint(const uchar*& p)
{
    quint64 v = 0;
    for (int shift = 0;; shift += 7) {
        const uchar b = *p++;
        v |= quint64(b & 0x7f) << shift;
        if (!(b & 0x80))
            return v;
    }
}

// Counts are signed (a log may say anything); small ones of either sign
// take a byte or two.
void putSigned(std::vector<uchar>& out, qint64 v)
{
    putVarint(out, (quint64(v) << 1) ^ quint64(v >> 63));
}

qint64 getSigned(const uchar*& p)
{
    const quint64 v = getVarint(p);
    return qint64(v >> 1) ^ -qint64(v & 1);
}

/// One message's figures as the store packs them.
struct Figures {
    quint32 check = 0;
    quint32 day = 0;   // place in the record's days
    quint32 model = 0; // place in the record's models
    TokenCounts counts;
};

Figures unpack(const uchar*& p)
{
    Figures f;
    f.check = quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
    p += 4;
    f.day = quint32(getVarint(p));
    f.model = quint32(getVarint(p));
    f.counts.input = getSigned(p);
    f.counts.output = getSigned(p);
    f.counts.cacheRead = getSigned(p);
    f.counts.cacheCreation = getSigned(p);
    return f;
}

qint64 msecs(const QDateTime& time)
{
    return time.isValid() ? time.toMSecsSinceEpoch() : noTime;
}

QDateTime timeOf(qint64 msecs)
{
    return msecs == noTime ? QDateTime() : QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

} // namespace

ScanStore::PathKey ScanStore::pathKey(QStringView path)
{
    return {FileScan::messageId(path), quint64(qHash(path, size_t(0x5bd1e9955bd1e995ull)))};
}

ScanStore::ScanStore()
{
    text(QString());
}

ScanStore ScanStore::successor() const
{
    ScanStore next;
    next.m_texts = m_texts;
    next.m_textPlaces = m_textPlaces;
    return next;
}

quint32 ScanStore::text(const QString& value)
{
    const auto at = m_textPlaces.constFind(value);
    if (at != m_textPlaces.constEnd())
        return *at;
    const auto place = quint32(m_texts.size());
    m_texts.append(value);
    m_textPlaces.insert(value, place);
    return place;
}

quint32 ScanStore::add(const ListedFile& file, const FileScan& scan)
{
    return add(pathKey(file.path), file.size, file.modified, scan);
}

quint32 ScanStore::add(const PathKey& path, qint64 size, const QDateTime& modified, const FileScan& scan)
{
    Record r;
    r.path = path;
    r.size = size;
    r.modified = msecs(modified);
    r.newest = scan.newest && scan.newest->isValid() ? scan.newest->toMSecsSinceEpoch() : noTime;
    r.quotaStamp = msecs(scan.quotaStamp);
    r.detail = text(scan.detail);
    r.live = scan.activityLive ? qint8(*scan.activityLive) : qint8(-1);
    if (!scan.quotas.isEmpty())
        r.quotas = std::make_unique<QList<UsageQuota>>(scan.quotas);

    // The days in date order; a message's day is among them.
    std::vector<Day> days;
    for (auto it = scan.days.constBegin(); it != scan.days.constEnd(); ++it)
        days.push_back({it.key().toJulianDay(), it.value()});
    const auto dayPlace = [&days](const QDate& date) {
        const qint64 jd = date.toJulianDay();
        return std::lower_bound(days.begin(), days.end(), jd, [](const Day& d, qint64 v) { return d.day < v; });
    };
    for (const FileScan::Message& m : scan.messages) {
        const auto at = dayPlace(m.day);
        if (at == days.end() || at->day != m.day.toJulianDay())
            days.insert(at, {m.day.toJulianDay(), TokenCounts()});
    }
    // The models in the scan's order; a message's model is among them.
    std::vector<Model> models;
    for (const ModelTokens::Entry& e : scan.models)
        models.push_back({text(e.model), e.tokens});
    std::vector<quint32> messageModels;
    for (const QString& name : scan.messageModels) {
        const quint32 t = text(name);
        auto at = std::find_if(models.begin(), models.end(), [t](const Model& m) { return m.name == t; });
        if (at == models.end())
            at = models.insert(models.end(), {t, 0});
        messageModels.push_back(quint32(at - models.begin()));
    }
    std::vector<qsizetype> byId(size_t(scan.messages.size()));
    for (size_t i = 0; i < byId.size(); ++i)
        byId[i] = qsizetype(i);
    std::stable_sort(byId.begin(), byId.end(), [&](qsizetype a, qsizetype b) {
        const FileScan::Message& x = scan.messages.at(a);
        const FileScan::Message& y = scan.messages.at(b);
        return x.id < y.id || (x.id == y.id && x.check < y.check);
    });
    std::vector<quint64> ids;
    ids.reserve(byId.size());
    std::vector<uchar> figures;
    for (const qsizetype i : byId) {
        const FileScan::Message& m = scan.messages.at(i);
        ids.push_back(m.id);
        for (int shift = 0; shift < 32; shift += 8)
            figures.push_back(uchar(m.check >> shift));
        putVarint(figures, quint64(dayPlace(m.day) - days.begin()));
        putVarint(figures, m.model >= 0 && size_t(m.model) < messageModels.size() ? messageModels[size_t(m.model)] : 0);
        putSigned(figures, m.counts.input);
        putSigned(figures, m.counts.output);
        putSigned(figures, m.counts.cacheRead);
        putSigned(figures, m.counts.cacheCreation);
    }

    r.days = quint32(days.size());
    r.models = quint32(models.size());
    r.ids = quint32(ids.size());
    const size_t bytes = days.size() * sizeof(Day) + models.size() * sizeof(Model) + ids.size() * sizeof(quint64)
        + figures.size();
    if (bytes > 0) {
        // Days, models and ids are 8-byte aligned in a block from new[].
        r.data.reset(new std::byte[bytes]);
        std::byte* at = r.data.get();
        at = reinterpret_cast<std::byte*>(std::uninitialized_copy(days.begin(), days.end(), reinterpret_cast<Day*>(at)));
        at = reinterpret_cast<std::byte*>(
            std::uninitialized_copy(models.begin(), models.end(), reinterpret_cast<Model*>(at)));
        at = reinterpret_cast<std::byte*>(std::uninitialized_copy(ids.begin(), ids.end(), reinterpret_cast<quint64*>(at)));
        std::uninitialized_copy(figures.begin(), figures.end(), reinterpret_cast<uchar*>(at));
    }
    m_records.push_back(std::move(r));
    return quint32(m_records.size() - 1);
}

quint32 ScanStore::take(ScanStore& from, quint32 record)
{
    Record r = std::move(from.m_records[record]);
    // A successor holds its predecessor's texts in the same places.
    Q_ASSERT(r.detail < quint32(m_texts.size()));
    m_records.push_back(std::move(r));
    return quint32(m_records.size() - 1);
}

bool ScanStore::holds(quint32 record, qint64 size, const QDateTime& modified) const
{
    const Record& r = m_records[record];
    return r.size == size && r.modified == msecs(modified);
}

std::vector<quint64> ScanStore::sharedIds(const std::vector<quint32>& order) const
{
    // Each record's ids are sorted: walking all of them side by side finds
    // the ids of more than one record without a set of every id.
    struct Run {
        const quint64* at;
        const quint64* end;
        quint32 record;
    };
    std::vector<Run> runs;
    for (const quint32 record : order) {
        const Record& r = m_records[record];
        if (r.ids > 0)
            runs.push_back({r.idData(), r.idData() + r.ids, record});
    }
    const auto later = [](const Run& a, const Run& b) { return *a.at > *b.at; };
    std::make_heap(runs.begin(), runs.end(), later);
    std::vector<quint64> shared;
    quint64 last = 0;
    qint64 lastRecord = -1;
    while (!runs.empty()) {
        std::pop_heap(runs.begin(), runs.end(), later);
        Run& run = runs.back();
        const quint64 id = *run.at;
        if (lastRecord >= 0 && id == last && run.record != quint32(lastRecord) && (shared.empty() || shared.back() != id))
            shared.push_back(id);
        if (lastRecord < 0 || id != last)
            lastRecord = run.record;
        last = id;
        if (++run.at == run.end)
            runs.pop_back();
        else
            std::push_heap(runs.begin(), runs.end(), later);
    }
    return shared;
}

MergedUsage ScanStore::merged(const std::vector<quint32>& order) const
{
    MergedUsage merged;
    std::vector<qsizetype> modelPlaces(size_t(m_texts.size()), -1); // text → place in merged.models
    qint64 quotaStamp = FileScan::distantPast().toMSecsSinceEpoch();
    // Each identity once, with the figures of the file listed first; its day
    // is the earliest any file gives those figures. Only the ids of more
    // than one file need booking: the others count as their file has them.
    const std::vector<quint64> shared = sharedIds(order);
    struct Booked {
        TokenCounts counts;
        QDate day;
    };
    QHash<std::pair<quint64, quint32>, Booked> booked;
    booked.reserve(qsizetype(shared.size()));
    std::vector<qint64> tokens;
    std::vector<TokenCounts> days;

    for (const quint32 record : order) {
        const Record& r = m_records[record];
        const Day* const fileDays = r.dayData();
        const Model* const fileModels = r.modelData();
        const quint64* const ids = r.idData();
        tokens.clear();
        for (quint32 i = 0; i < r.models; ++i)
            tokens.push_back(fileModels[i].tokens);
        days.clear();
        for (quint32 i = 0; i < r.days; ++i)
            days.push_back(fileDays[i].counts);
        // Both sorted: one walk, the figures unpacked on the way.
        auto next = std::lower_bound(shared.cbegin(), shared.cend(), r.ids > 0 ? ids[0] : 0);
        const uchar* packed = r.figureData();
        for (quint32 i = 0; i < r.ids && next != shared.cend(); ++i) {
            const Figures f = unpack(packed);
            while (next != shared.cend() && *next < ids[i])
                ++next;
            if (next == shared.cend() || *next != ids[i])
                continue;
            const QDate day = QDate::fromJulianDay(fileDays[f.day].day);
            const auto at = booked.find({ids[i], f.check});
            if (at == booked.end()) {
                booked.insert({ids[i], f.check}, Booked{f.counts, day});
                continue;
            }
            tokens[f.model] = saturatingAdd(tokens[f.model], -f.counts.total());
            days[f.day] -= f.counts;
            Booked& b = at.value();
            if (f.counts == b.counts && day.isValid() && (!b.day.isValid() || day < b.day)) {
                merged.days[b.day] -= b.counts;
                merged.days[day] += b.counts;
                b.day = day;
            }
        }
        for (quint32 i = 0; i < r.days; ++i)
            merged.days[QDate::fromJulianDay(fileDays[i].day)] += days[i];
        const QDateTime time = timeOf(r.newest != noTime ? r.newest : r.modified);
        for (quint32 i = 0; i < r.models; ++i) {
            // A model seen only in repeated messages was already counted
            // with its first file; it still exists in this one.
            qsizetype& place = modelPlaces[fileModels[i].name];
            if (place < 0) {
                place = merged.models.size();
                merged.models.append({m_texts.at(fileModels[i].name), 0, FileScan::distantPast()});
            }
            MergedUsage::Model& e = merged.models[place];
            e.tokens = saturatingAdd(e.tokens, tokens[i]);
            e.last = std::max(e.last, time);
        }
        if (r.newest != noTime && (!merged.activity || timeOf(r.newest) > merged.activity->when)) {
            merged.activity = MergedUsage::Activity{timeOf(r.newest), m_texts.at(r.detail),
                                                    r.live < 0 ? std::nullopt : std::optional<bool>(r.live > 0)};
        }
        if (r.quotaStamp != noTime && r.quotaStamp > quotaStamp) {
            quotaStamp = r.quotaStamp;
            merged.quotas = r.quotas ? *r.quotas : QList<UsageQuota>();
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
    ScanStore store;
    std::vector<quint32> order;
    order.reserve(size_t(files.size()));
    for (const ListedFile& file : files)
        order.push_back(store.add(file, scan(file.path, file.modified)));
    return reportOf(provider, store.merged(order), now);
}

void sortNewestFirst(QList<ListedFile>& files)
{
    std::stable_sort(files.begin(), files.end(),
                     [](const ListedFile& a, const ListedFile& b) { return a.modified > b.modified; });
}
