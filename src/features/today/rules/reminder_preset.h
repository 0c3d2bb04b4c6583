#pragma once

#include "kit/export.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The quick choices for a task's reminder, relative to the moment of
/// choosing. Pure; any thread.
class ReminderPreset {
public:
    enum Value : quint8 { in15Minutes, inOneHour, thisEvening, tomorrowMorning };

    constexpr ReminderPreset(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    /// Catalogue order, as the menus list them.
    static const QList<ReminderPreset>& allCases();
    /// The exact raw value (case-sensitive), or nothing.
    static std::optional<ReminderPreset> fromRawValue(const QString& raw);
    QString rawValue() const;
    QString id() const { return rawValue(); }
    /// "In 15 Minuten", "In einer Stunde", "Heute Abend (18 Uhr)",
    /// "Morgen früh (9 Uhr)".
    QString title() const;

    /// The reminder for a preset chosen at `from` in the zone: 900 or 3,600
    /// seconds later; 18:00 of the same day while that is still ahead, else one
    /// hour later; 09:00 of the next calendar day. A wall time the zone skips
    /// becomes the end of the gap.
    QDateTime date(const QDateTime& from, const QTimeZone& zone) const;
    /// Whether a menu offers the preset at `from`: "Heute Abend (18 Uhr)"
    /// only while 18:00 is still ahead (later it would mean an hour later,
    /// which "In einer Stunde" says); the others always.
    bool offeredAt(const QDateTime& from, const QTimeZone& zone) const;

private:
    Value m_value;
};

namespace WallClock {
/// The moment the zone shows `time` on `date`: the earlier one when the time
/// comes twice, the end of the gap when the zone skips it.
QDateTime at(const QDate& date, const QTime& time, const QTimeZone& zone);
} // namespace WallClock

QUELLIX_EXPORT_END
