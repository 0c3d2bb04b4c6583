#include "features/today/rules/reminder_preset.h"

namespace {
const char* const kNames[] = {"in15Minutes", "inOneHour", "thisEvening", "tomorrowMorning"};
const char* const kTitles[] = {"In 15 Minuten", "In einer Stunde", "Heute Abend (18 Uhr)", "Morgen früh (9 Uhr)"};
} // namespace

const QList<ReminderPreset>& ReminderPreset::allCases()
{
    static const QList<ReminderPreset> cases{in15Minutes, inOneHour, thisEvening, tomorrowMorning};
    return cases;
}

std::optional<ReminderPreset> ReminderPreset::fromRawValue(const QString& raw)
{
    for (ReminderPreset preset : allCases()) {
        if (raw == QLatin1String(kNames[preset]))
            return preset;
    }
    return std::nullopt;
}

QString ReminderPreset::rawValue() const { return QString::fromLatin1(kNames[m_value]); }

QString ReminderPreset::title() const { return QString::fromUtf8(kTitles[m_value]); }

QDateTime ReminderPreset::date(const QDateTime& from, const QTimeZone& zone) const
{
    switch (m_value) {
    case in15Minutes:
        return from.addSecs(900);
    case inOneHour:
        return from.addSecs(3600);
    case thisEvening: {
        const QDateTime evening = WallClock::at(from.toTimeZone(zone).date(), QTime(18, 0), zone);
        return evening > from ? evening : from.addSecs(3600);
    }
    case tomorrowMorning:
        return WallClock::at(from.toTimeZone(zone).date().addDays(1), QTime(9, 0), zone);
    }
    return from;
}

bool ReminderPreset::offeredAt(const QDateTime& from, const QTimeZone& zone) const
{
    return m_value != thisEvening || WallClock::at(from.toTimeZone(zone).date(), QTime(18, 0), zone) > from;
}

namespace WallClock {

QDateTime at(const QDate& date, const QTime& time, const QTimeZone& zone)
{
    // The wall time read as UTC, less each offset the zone uses around it,
    // gives the candidate moments; a candidate counts when the zone really has
    // that offset then.
    const QDateTime naive(date, time, Qt::UTC);
    const int before = zone.offsetFromUtc(naive.addDays(-1));
    const int after = zone.offsetFromUtc(naive.addDays(1));
    std::optional<QDateTime> best;
    for (int offset : {before, after}) {
        const QDateTime candidate = naive.addSecs(-offset);
        if (zone.offsetFromUtc(candidate) == offset && (!best || candidate < *best))
            best = candidate;
    }
    if (best)
        return best->toTimeZone(zone);
    // Skipped: the gap ends at the transition that lies between the two
    // readings.
    const QDateTime earliest = naive.addSecs(-std::max(before, after));
    const QTimeZone::OffsetData next = zone.nextTransition(earliest);
    if (next.atUtc.isValid())
        return next.atUtc.toTimeZone(zone);
    return QDateTime(date, time, zone);
}

} // namespace WallClock
