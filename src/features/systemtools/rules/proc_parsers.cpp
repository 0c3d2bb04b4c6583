#include "features/systemtools/rules/proc_parsers.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

/// The blank-separated words of one line.
QList<QByteArrayView> words(QByteArrayView line)
{
    QList<QByteArrayView> out;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line.at(i)))
            ++i;
        const qsizetype start = i;
        while (i < line.size() && !isBlank(line.at(i)))
            ++i;
        if (i > start)
            out << line.sliced(start, i - start);
    }
    return out;
}

QList<QByteArrayView> lines(QByteArrayView text)
{
    QList<QByteArrayView> out;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text.at(i) == '\n') {
            if (i > start)
                out << text.sliced(start, i - start);
            start = i + 1;
        }
    }
    return out;
}

std::optional<quint64> unsignedWord(QByteArrayView word)
{
    if (word.isEmpty() || word.size() > 20)
        return std::nullopt;
    quint64 value = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const quint64 digit = quint64(c - '0');
        if (value > (std::numeric_limits<quint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<double> decimalWord(QByteArrayView word)
{
    bool ok = false;
    const double value = word.toByteArray().toDouble(&ok);
    if (!ok || !(value >= 0) || value > 100)
        return std::nullopt;
    return value;
}

/// Adds without wrapping; counters near the top stay at the top.
quint64 saturatingAdd(quint64 a, quint64 b)
{
    return a > std::numeric_limits<quint64>::max() - b ? std::numeric_limits<quint64>::max() : a + b;
}

quint64 saturatingMul(quint64 a, quint64 b)
{
    return b != 0 && a > std::numeric_limits<quint64>::max() / b ? std::numeric_limits<quint64>::max() : a * b;
}

} // namespace

namespace ProcParse {

std::optional<CpuTicks> cpuTicks(QByteArrayView stat)
{
    for (QByteArrayView line : lines(stat)) {
        const QList<QByteArrayView> w = words(line);
        if (w.isEmpty() || w.at(0) != "cpu")
            continue;
        // user nice system idle iowait irq softirq steal (guest is inside user)
        quint64 f[8] = {};
        if (w.size() < 5)
            return std::nullopt;
        for (int i = 0; i < 8 && i + 1 < w.size(); ++i) {
            const auto v = unsignedWord(w.at(i + 1));
            if (!v)
                return std::nullopt;
            f[i] = *v;
        }
        quint64 busy = 0;
        for (int i : {0, 1, 2, 5, 6, 7})
            busy = saturatingAdd(busy, f[i]);
        const quint64 total = saturatingAdd(busy, saturatingAdd(f[3], f[4]));
        return CpuTicks{busy, total};
    }
    return std::nullopt;
}

std::optional<quint64> MemInfo::usedBytes() const
{
    if (!total)
        return std::nullopt;
    quint64 spare = 0;
    if (available) {
        spare = *available;
    } else {
        if (!free)
            return std::nullopt;
        for (const auto& part : {free, buffers, cached, reclaimable})
            spare = saturatingAdd(spare, part.value_or(0));
    }
    return spare >= *total ? 0 : *total - spare;
}

MemInfo memInfo(QByteArrayView text)
{
    MemInfo info;
    static const QHash<QByteArray, std::optional<quint64> MemInfo::*> fields{
        {"MemTotal:", &MemInfo::total},     {"MemAvailable:", &MemInfo::available},
        {"MemFree:", &MemInfo::free},       {"Buffers:", &MemInfo::buffers},
        {"Cached:", &MemInfo::cached},      {"SReclaimable:", &MemInfo::reclaimable},
        {"Zswap:", &MemInfo::zswap},        {"Zswapped:", &MemInfo::zswapped},
    };
    for (QByteArrayView line : lines(text)) {
        const QList<QByteArrayView> w = words(line);
        if (w.size() < 2)
            continue;
        const auto field = fields.constFind(w.at(0).toByteArray());
        if (field == fields.constEnd())
            continue;
        const auto value = unsignedWord(w.at(1));
        if (!value)
            continue;
        // The kernel writes kB and means KiB.
        const bool kilo = w.size() >= 3 && w.at(2) == "kB";
        info.*(*field) = kilo ? saturatingMul(*value, 1024) : *value;
    }
    return info;
}

std::optional<quint64> residentPages(QByteArrayView statm)
{
    const QList<QByteArrayView> w = words(lines(statm).value(0));
    if (w.size() < 2)
        return std::nullopt;
    return unsignedWord(w.at(1));
}

NetworkTotals diskTotals(QByteArrayView diskstats, const QSet<QString>& disks)
{
    NetworkTotals totals;
    for (QByteArrayView line : lines(diskstats)) {
        // major minor name reads merged sectors-read ms writes merged sectors-written …
        const QList<QByteArrayView> w = words(line);
        if (w.size() < 10 || !disks.contains(QString::fromUtf8(w.at(2))))
            continue;
        const auto read = unsignedWord(w.at(5));
        const auto written = unsignedWord(w.at(9));
        if (read)
            totals.received = saturatingAdd(totals.received, saturatingMul(*read, 512));
        if (written)
            totals.sent = saturatingAdd(totals.sent, saturatingMul(*written, 512));
    }
    return totals;
}

std::optional<quint64> number(QByteArrayView text)
{
    const QList<QByteArrayView> w = words(lines(text).value(0));
    if (w.size() != 1)
        return std::nullopt;
    return unsignedWord(w.at(0));
}

std::optional<qint64> signedNumber(QByteArrayView text)
{
    const QList<QByteArrayView> w = words(lines(text).value(0));
    if (w.size() != 1)
        return std::nullopt;
    QByteArrayView word = w.at(0);
    const bool negative = word.startsWith('-');
    if (negative)
        word = word.sliced(1);
    const auto magnitude = unsignedWord(word);
    if (!magnitude || *magnitude > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return negative ? -qint64(*magnitude) : qint64(*magnitude);
}

std::optional<Pressure> pressure(QByteArrayView text)
{
    std::optional<double> some;
    std::optional<double> full;
    for (QByteArrayView line : lines(text)) {
        const QList<QByteArrayView> w = words(line);
        if (w.size() < 2 || !w.at(1).startsWith("avg10="))
            continue;
        const auto value = decimalWord(w.at(1).sliced(6));
        if (w.at(0) == "some")
            some = value;
        else if (w.at(0) == "full")
            full = value;
    }
    if (!some)
        return std::nullopt;
    return Pressure{*some, full.value_or(0)};
}

MemoryLevel memoryLevel(const Pressure& p)
{
    if (p.fullAvg10 >= 10)
        return MemoryLevel::critical;
    if (p.someAvg10 >= 10)
        return MemoryLevel::warning;
    return MemoryLevel::normal;
}

} // namespace ProcParse

int ThermalRules::state(const QList<Zone>& zones)
{
    int level = 0;
    for (const Zone& zone : zones) {
        if (!zone.milliCelsius)
            continue;
        for (const Trip& trip : zone.trips) {
            if (trip.milliCelsius <= 0 || *zone.milliCelsius < trip.milliCelsius)
                continue;
            if (trip.type == u"critical" || trip.type == u"hot")
                level = std::max(level, 3);
            else if (trip.type == u"passive")
                level = std::max(level, 2);
            else if (trip.type == u"active")
                level = std::max(level, 1);
        }
    }
    return level;
}
