#pragma once

#include "kit/export.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class CalendarStore;
class QTimer;
class WallClockTimer;

/// Today's appointments and the next one, from the desktop's calendar store
/// (Evolution Data Server). Reloads on every change of the store while
/// started. As the clock runs, the lists change only at known moments (an
/// event begins or ends, comes within 24 hours, the day changes): one timer
/// waits for the next of them and answers from what was loaded while the
/// store reported no change and the loaded span still covers the query, so
/// a resting calendar wakes nothing. The timer is set anew after each load,
/// after the system woke from sleep and when the clock or the time zone
/// changed. Main thread only.
class CalendarService final : public QObject {
    Q_OBJECT
public:
    /// The calendar permission as the views know it; only fullAccess (3)
    /// loads events. Here it means a calendar answered; restricted that
    /// none did.
    enum class Access { notDetermined = 0, restricted = 1, denied = 2, fullAccess = 3, writeOnly = 4 };

    /// An online meeting found in an event.
    struct Meeting {
        /// The service's display name ("Zoom", "Google Meet" …).
        QString service;
        QUrl url;
        friend bool operator==(const Meeting&, const Meeting&) = default;
    };

    struct Event {
        /// Calendar, UID and recurrence id: one per occurrence.
        QString id;
        /// "Ohne Titel" when the event has none.
        QString title;
        QDateTime start;
        QDateTime end;
        bool allDay = false;
        /// The colour of its calendar, when it has one.
        std::optional<QColor> color;
        std::optional<Meeting> meeting;
        friend bool operator==(const Event&, const Event&) = default;
    };

    /// One of the user's event calendars.
    struct Calendar {
        QString id;
        QString title;
        friend bool operator==(const Calendar&, const Calendar&) = default;
    };

    static CalendarService& shared();

    /// Uses `store` from now on (tests); the desktop's store by default.
    void setStore(CalendarStore* store);
    /// The clock the lists are computed against (tests).
    void setClock(std::function<QDateTime()> now);

    void start();
    void stop();
    bool started() const { return m_started; }
    /// Re-reads access, the calendars and today's events; the answer comes
    /// later (`reloaded`).
    void reload();
    /// A load is under way: its answer replaces the lists when it comes.
    bool loading() const { return m_loading; }
    /// What the timer does when its moment came: today's lists recomputed
    /// against the clock from the last load while that load still holds
    /// (same day, same selection, no change since, its span reaches far
    /// enough), else `reload()`; then the timer waits for the next moment.
    void tick();
    /// The moment the timer waits for; invalid while none is set (stopped,
    /// loading, or no calendar answered: then a change of the store or a
    /// view being shown loads again).
    QDateTime dueAt() const { return m_dueAt; }
    /// A load that failed with calendars present is tried again after this.
    static constexpr int retrySeconds = 60;
    /// Reloads when nothing was loaded yet or the last load is older than a
    /// minute: views call it when they are shown.
    void refreshIfStale();
    /// How long after start() the first load comes unless a view asked
    /// sooner: the program's own start is not held up by the calendar
    /// library, and today's events are there well before the minute's tick.
    static constexpr int firstLoadDelayMs = 8000;
    /// Another wait for the first load (tests).
    void setFirstLoadDelay(int ms) { m_firstLoadDelayMs = ms; }
    /// Nothing on this desktop can grant access; the store only reports
    /// whether a calendar answers.
    void requestAccess() { reload(); }

    Access access() const { return m_access; }
    bool hasFullAccess() const { return m_access == Access::fullAccess; }
    /// Today's events in start order.
    const QList<Event>& today() const { return m_today; }
    /// The first timed event that has not ended yet (it may lie tomorrow).
    const std::optional<Event>& next() const { return m_next; }
    /// The user's event calendars sorted by title; filled only with full
    /// access.
    const QList<Calendar>& calendars() const { return m_calendars; }
    /// The meeting the event of `id` carries now, read at the moment of
    /// asking: a re-linked meeting opens its new link.
    std::optional<Meeting> meetingOf(const QString& id) const;

    /// What the store publishes (and tests, in place of a calendar). Lists
    /// are always stored; views hear of them only when an event's id, title
    /// or start differ.
    void setAccess(Access access);
    void setCalendars(const QList<Calendar>& calendars);
    void setToday(const QList<Event>& events);
    void setNext(const std::optional<Event>& event);

    /// The hint shown wherever the calendar would be, while none answers.
    static QString noCalendarText();

Q_SIGNALS:
    void accessChanged();
    void todayChanged();
    void nextChanged();
    void calendarsChanged();
    /// A reload finished (whatever it found).
    void reloaded();

private:
    CalendarService() = default;
    CalendarStore& store();
    void load();
    QDateTime now() const;
    /// Today's events and the next one from `m_loadedEvents` against `now`.
    void publish(const QDateTime& now);
    /// The next moment after `now` at which the lists change or the load
    /// stops holding; invalid when none is known.
    QDateTime nextDue(const QDateTime& now) const;
    void arm(const QDateTime& now);

    CalendarStore* m_store = nullptr;
    std::function<QDateTime()> m_now;
    bool m_started = false;
    /// Made at the first start.
    WallClockTimer* m_due = nullptr;
    QDateTime m_dueAt;
    QTimer* m_firstLoad = nullptr;
    int m_firstLoadDelayMs = firstLoadDelayMs;
    QMetaObject::Connection m_changes;
    QDateTime m_loaded;
    /// The last load's occurrences and its query, kept for the minute's tick;
    /// `m_holds` is false once the store changed or the load failed.
    QList<Event> m_loadedEvents;
    QDateTime m_loadedFrom;
    QDateTime m_loadedUntil;
    QSet<QString> m_loadedSelection;
    bool m_holds = false;
    bool m_loading = false;
    bool m_again = false;
    Access m_access = Access::notDetermined;
    QList<Event> m_today;
    std::optional<Event> m_next;
    QList<Calendar> m_calendars;
};

QUELLIX_EXPORT_END
