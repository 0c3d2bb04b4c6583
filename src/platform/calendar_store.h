#pragma once

#include "kit/export.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// One calendar or task list of the desktop's calendar store.
struct CalendarSource {
    QString id;
    QString title;
    /// "#rrggbb", or empty when the source has no colour.
    QString color;
};

/// One occurrence of an event: recurring events give one item per
/// occurrence, told apart by `recurrenceId`.
struct CalendarItem {
    QString calendar;
    QString uid;
    /// Empty for an event that does not repeat.
    QString recurrenceId;
    /// Absent when the event has no SUMMARY at all.
    std::optional<QString> title;
    QDateTime start;
    QDateTime end;
    bool allDay = false;
    QString url;
    QString location;
    QString notes;
};

/// An incomplete task of a task list.
struct CalendarTask {
    QString list;
    QString uid;
    QString title;
    std::optional<QDateTime> due;
};

/// The desktop's calendar store (events and task lists). Every call answers
/// once, later, on the thread that made it; `error` is empty on success and
/// German otherwise. Main thread only.
class CalendarStore : public QObject {
    Q_OBJECT
public:
    template <class T>
    using Reply = std::function<void(const T& value, const QString& error)>;
    using Done = std::function<void(const QString& error)>;

    /// The error of every call while no calendar can be reached (no store
    /// on the bus, no default calendar).
    static QString noCalendarText()
    {
        return QStringLiteral("Kein Kalender gefunden. Richte Evolution oder Online-Konten ein.");
    }

    /// The Evolution Data Server store, opened on first use.
    static CalendarStore& system();

    /// The enabled event calendars, in the store's order.
    virtual void calendars(Reply<QList<CalendarSource>> reply) = 0;
    /// Occurrences overlapping [from, to) of the given calendars, or of all
    /// of them when `calendarIds` is none.
    virtual void events(const std::optional<QStringList>& calendarIds, const QDateTime& from, const QDateTime& to,
                        Reply<QList<CalendarItem>> reply) = 0;
    /// Saves a new event in the default calendar; all-day events are stored
    /// as dates from `start`'s day to the next.
    virtual void addEvent(const QString& title, const QDateTime& start, const QDateTime& end, bool allDay,
                          Done done) = 0;
    /// The incomplete tasks of every enabled task list.
    virtual void tasks(Reply<QList<CalendarTask>> reply) = 0;
    /// Marks a task completed (status, completion time, 100 percent).
    virtual void completeTask(const QString& list, const QString& uid, Done done) = 0;

Q_SIGNALS:
    /// Something in the store changed: sources or objects.
    void changed();

protected:
    using QObject::QObject;
};

QUELLIX_EXPORT_END
