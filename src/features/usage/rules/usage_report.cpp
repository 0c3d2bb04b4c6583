#include "features/usage/rules/usage_report.h"

#include <algorithm>
#include <iterator>
#include <limits>

QString UsageQuota::id() const
{
    QString out = AIProviders::rawValue(provider) + u'/';
    if (account)
        out += *account + u'/';
    return out + window;
}

qint64 UsageReport::total() const
{
    qint64 sum = 0;
    for (const ModelUsage& m : models)
        sum = saturatingAdd(sum, m.tokens);
    return sum;
}

double UsageReport::share(const ModelUsage& model) const
{
    const qint64 sum = total();
    if (models.isEmpty() || sum <= 0)
        return 0;
    return double(model.tokens) / double(sum);
}

QDateTime FileScan::distantPast()
{
    static const QDateTime past(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    return past;
}

quint64 FileScan::messageId(QStringView id)
{
    // FNV-1a over the UTF-16 units, then a full avalanche, so that near ids
    // spread over all bits.
    quint64 h = 14695981039346656037ull;
    for (const QChar c : id) {
        h ^= quint64(c.unicode());
        h *= 1099511628211ull;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

quint32 FileScan::messageCheck(QStringView id)
{
    // A multiply-rotate hash with constants of its own: nothing in common
    // with messageId's, so that its collisions are not this one's.
    quint64 h = 0x9e3779b97f4a7c15ull ^ quint64(id.size());
    for (const QChar c : id) {
        h = (h ^ quint64(c.unicode())) * 0xbf58476d1ce4e5b9ull;
        h = (h << 27) | (h >> 37);
    }
    h ^= h >> 31;
    h *= 0x94d049bb133111ebull;
    h ^= h >> 29;
    return quint32(h >> 32);
}

ModelTokens::ModelTokens(std::initializer_list<Entry> entries)
{
    for (const Entry& e : entries)
        (*this)[e.model] += e.tokens;
}

qint64 ModelTokens::value(const QString& model, qint64 fallback) const
{
    for (const Entry& e : m_entries) {
        if (e.model == model)
            return e.tokens;
    }
    return fallback;
}

bool ModelTokens::contains(const QString& model) const
{
    return std::any_of(m_entries.cbegin(), m_entries.cend(), [&model](const Entry& e) { return e.model == model; });
}

qint64& ModelTokens::operator[](const QString& model)
{
    for (Entry& e : m_entries) {
        if (e.model == model)
            return e.tokens;
    }
    m_entries.append({model, 0});
    return m_entries.last().tokens;
}

bool ModelTokens::sameAs(const ModelTokens& other) const
{
    if (size() != other.size())
        return false;
    return std::all_of(begin(), end(), [&other](const Entry& e) {
        return other.contains(e.model) && other.value(e.model) == e.tokens;
    });
}

std::optional<FileScan::Message> FileScan::message(QStringView id) const
{
    const quint64 key = messageId(id);
    const quint32 check = messageCheck(id);
    auto at = std::lower_bound(messages.cbegin(), messages.cend(), key,
                               [](const Message& m, quint64 k) { return m.id < k; });
    for (; at != messages.cend() && at->id == key; ++at) {
        if (at->check == check)
            return *at;
    }
    return std::nullopt;
}

namespace {

bool digitsAt(std::string_view text, size_t at, size_t count, int& out)
{
    if (at + count > text.size())
        return false;
    out = 0;
    for (size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

/// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

} // namespace

std::optional<qint64> ModelUsageTime::isoMSecs(std::string_view text)
{
    // YYYY-MM-DDTHH:MM:SS[.f{1,9}](Z|±HH[:]MM), optionally followed by one
    // line feed (what the pattern's "$" let through before).
    if (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    int year, month, day, hour, minute, second;
    if (!digitsAt(text, 0, 4, year) || text.size() < 19 || text[4] != '-' || !digitsAt(text, 5, 2, month)
        || text[7] != '-' || !digitsAt(text, 8, 2, day) || text[10] != 'T' || !digitsAt(text, 11, 2, hour)
        || text[13] != ':' || !digitsAt(text, 14, 2, minute) || text[16] != ':' || !digitsAt(text, 17, 2, second))
        return std::nullopt;
    size_t at = 19;
    int ms = 0;
    if (at < text.size() && text[at] == '.') {
        size_t n = 0;
        while (at + 1 + n < text.size() && text[at + 1 + n] >= '0' && text[at + 1 + n] <= '9')
            ++n;
        if (n < 1 || n > 9)
            return std::nullopt;
        for (size_t i = 0; i < 3; ++i)
            ms = ms * 10 + (i < n ? text[at + 1 + i] - '0' : 0);
        at += 1 + n;
    }
    int offset = 0;
    if (at < text.size() && text[at] == 'Z') {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const bool minus = text[at] == '-';
        int hours, minutes;
        if (!digitsAt(text, at + 1, 2, hours))
            return std::nullopt;
        size_t next = at + 3;
        if (next < text.size() && text[next] == ':')
            ++next;
        if (!digitsAt(text, next, 2, minutes))
            return std::nullopt;
        at = next + 2;
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offset = (hours * 3600 + minutes * 60) * (minus ? -1 : 1);
    } else {
        return std::nullopt;
    }
    if (at != text.size())
        return std::nullopt;
    static constexpr int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // QDate has no year 0.
    if (year < 1 || month < 1 || month > 12 || day < 1
        || day > monthDays[month - 1] + (month == 2 && leap(year) ? 1 : 0) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const qint64 seconds = daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 + minute * 60
        + second - offset;
    return seconds * 1000 + ms;
}

std::optional<QDateTime> ModelUsageTime::iso(QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    const auto ms = isoMSecs(std::string_view(utf8.constData(), size_t(utf8.size())));
    if (!ms)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
}

LocalDays::LocalDays(QTimeZone zone)
    : m_zone(std::move(zone))
    , m_utc(!m_zone.isValid() || m_zone == QTimeZone::utc())
{
}

QDate LocalDays::of(qint64 msecsSinceEpoch)
{
    constexpr qint64 quarter = 15 * 60 * 1000;
    const qint64 q = msecsSinceEpoch >= 0 ? msecsSinceEpoch / quarter : -((-msecsSinceEpoch + quarter - 1) / quarter);
    if (q == m_lastQuarter)
        return m_lastDay;
    QDate day;
    if (m_utc) {
        const qint64 days = q >= 0 ? q / 96 : -((-q + 95) / 96);
        day = QDate(1970, 1, 1).addDays(days);
    } else if (const auto hit = m_quarters.constFind(q); hit != m_quarters.constEnd()) {
        day = *hit;
    } else {
        day = QDateTime::fromMSecsSinceEpoch(q * quarter, m_zone).date();
        m_quarters.insert(q, day);
    }
    m_lastQuarter = q;
    m_lastDay = day;
    return day;
}

qint64 TokenCounts::total() const
{
    return saturatingAdd(saturatingAdd(saturatingAdd(input, output), cacheRead), cacheCreation);
}

TokenCounts& TokenCounts::operator+=(const TokenCounts& other)
{
    input = saturatingAdd(input, other.input);
    output = saturatingAdd(output, other.output);
    cacheRead = saturatingAdd(cacheRead, other.cacheRead);
    cacheCreation = saturatingAdd(cacheCreation, other.cacheCreation);
    return *this;
}

TokenCounts& TokenCounts::operator-=(const TokenCounts& other)
{
    const auto minus = [](qint64 a, qint64 b) {
        qint64 out = 0;
        if (__builtin_sub_overflow(a, b, &out))
            return b < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
        return out;
    };
    input = minus(input, other.input);
    output = minus(output, other.output);
    cacheRead = minus(cacheRead, other.cacheRead);
    cacheCreation = minus(cacheCreation, other.cacheCreation);
    return *this;
}

QString shortName(const QString& model)
{
    QStringList parts = model.split(u'-', Qt::SkipEmptyParts);
    if (!parts.isEmpty()) {
        const QString& last = parts.last();
        bool dated = last.size() == 8;
        for (QChar c : last)
            dated = dated && c.isNumber();
        if (dated)
            parts.removeLast();
    }
    return parts.join(u'-');
}

qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 out = 0;
    if (__builtin_add_overflow(a, b, &out))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return out;
}
