#pragma once

#include "kit/export.h"

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// One task of the day. Value record; equality compares every field.
/// Pure; any thread.
struct TaskItem {
    QUuid id;
    QString title;
    QDateTime created;
    /// When the task was ticked off; unset while it is open.
    std::optional<QDateTime> done;
    std::optional<QDateTime> remindAt;
    /// The Notion page that mirrors the task.
    std::optional<QString> notionPageID;

    TaskItem() = default;
    /// A new open task with a fresh random id.
    TaskItem(QString title, QDateTime created);

    bool isDone() const { return done.has_value(); }

    /// "id" in upper case; optional fields only when set.
    QJsonValue toJson() const;
    /// Needs "id" (36-character UUID, either case), "title" and "created";
    /// the optional fields may be absent or null.
    static std::optional<TaskItem> fromJson(const QJsonValue& json);

    friend bool operator==(const TaskItem&, const TaskItem&) = default;
};

/// The focus minutes of one calendar day.
struct FocusEntry {
    /// The start of the day in the zone that recorded it.
    QDateTime day;
    qint64 minutes = 0;

    QJsonValue toJson() const;
    static std::optional<FocusEntry> fromJson(const QJsonValue& json);

    friend bool operator==(const FocusEntry&, const FocusEntry&) = default;
};

/// The Today document, stored as "today.json": tasks, the day note, the focus
/// minutes per day, the card layout and the length of a focus session.
/// Every rule takes the time (and, where days matter, the time zone) as a
/// parameter. Pure; any thread.
struct TodayData {
    /// One card of the Today page, stored by its raw value (the case name).
    class Card {
    public:
        enum Value : quint8 { tasks, focus, note, events };

        constexpr Card(Value value) : m_value(value) {}
        constexpr operator Value() const { return m_value; }

        /// Declaration order, also the order of a fresh layout.
        static const QList<Card>& allCases();
        /// Exact raw values only.
        static std::optional<Card> fromRawValue(const QString& raw);
        QString rawValue() const;
        QString id() const { return rawValue(); }
        /// "Aufgaben", "Fokus", "Notiz", "Termine".
        QString title() const;

    private:
        Value m_value;
    };
    using CardSet = QSet<Card>;

    QList<TaskItem> tasks;
    QString note;
    QList<FocusEntry> focus;
    QList<Card> cards = Card::allCases();
    CardSet hiddenCards;
    qint64 focusMinutes = 25;

    /// Runs of white space (line breaks, tabs, no-break spaces included)
    /// become one space; none is left at either end.
    static QString cleanTitle(const QString& text);

    /// Appends a task with the cleaned title; nothing when it is empty.
    std::optional<TaskItem> addTask(const QString& title, const QDateTime& now);
    /// The first task with the id: done now when open (its reminder goes),
    /// open again when done.
    void toggle(const QUuid& id, const QDateTime& now);
    /// Sets or clears the reminder of the first task with the id.
    void remind(const QUuid& id, const std::optional<QDateTime>& at);
    /// Open tasks whose reminder is at or before now, in list order.
    QList<TaskItem> due(const QDateTime& now) const;
    /// Adds positive minutes to the entry of that calendar day in the zone,
    /// or appends one for the start of that day.
    void addFocus(qint64 minutes, const QDateTime& on, const QTimeZone& zone);
    /// Drops tasks done more than 604,800 seconds before now.
    void pruneOldDone(const QDateTime& now);

    /// The six keys; "hiddenCards" in declaration order.
    QJsonValue toJson() const;
    /// All six keys are required and every card name must be one of the
    /// four; anything else makes the whole document unreadable.
    static std::optional<TodayData> fromJson(const QJsonValue& json);

    friend bool operator==(const TodayData&, const TodayData&) = default;
};

inline size_t qHash(TodayData::Card card, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(static_cast<TodayData::Card::Value>(card)), seed);
}

namespace TodayDays {
/// The start of the calendar day of `at` in the zone (the first moment of the
/// day where midnight does not exist).
QDateTime startOfDay(const QDateTime& at, const QTimeZone& zone);
/// Both moments lie on the same calendar day in the zone.
bool sameDay(const QDateTime& a, const QDateTime& b, const QTimeZone& zone);
} // namespace TodayDays

QUELLIX_EXPORT_END
