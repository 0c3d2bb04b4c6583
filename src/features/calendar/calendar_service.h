#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

/// Today's appointments of the user's calendars. The Evolution Data Server
/// backend publishes into it; until one answers, access stays undecided and
/// the list empty, which the views show as "no calendar found".
/// Main thread only.
class CalendarService final : public QObject {
    Q_OBJECT
public:
    /// The calendar permission as the views know it; only fullAccess (3)
    /// loads events. Here it means a calendar answered.
    enum class Access { notDetermined = 0, restricted = 1, denied = 2, fullAccess = 3, writeOnly = 4 };

    /// An online meeting found in an event.
    struct Meeting {
        QString service;
        QUrl url;
        friend bool operator==(const Meeting&, const Meeting&) = default;
    };

    struct Event {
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

    static CalendarService& shared()
    {
        static auto* instance = new CalendarService;
        return *instance;
    }

    void start() {}
    void stop() {}
    /// Re-reads access and today's events.
    void reload() {}
    /// Nothing on this desktop can grant access; the backend only reports
    /// whether a calendar answers.
    void requestAccess() { reload(); }

    Access access() const { return m_access; }
    bool hasFullAccess() const { return m_access == Access::fullAccess; }
    /// Today's events in start order.
    const QList<Event>& today() const { return m_today; }
    /// The user's event calendars; filled only with full access.
    const QList<Calendar>& calendars() const { return m_calendars; }

    /// What the backend publishes (and tests, in place of a calendar).
    void setAccess(Access access)
    {
        if (m_access == access)
            return;
        m_access = access;
        Q_EMIT accessChanged();
    }
    void setCalendars(const QList<Calendar>& calendars)
    {
        if (m_calendars == calendars)
            return;
        m_calendars = calendars;
        Q_EMIT calendarsChanged();
    }
    void setToday(const QList<Event>& events)
    {
        if (m_today == events)
            return;
        m_today = events;
        Q_EMIT todayChanged();
    }

    /// The hint shown wherever the calendar would be, while none answers.
    static QString noCalendarText()
    {
        return QStringLiteral("Kein Kalender gefunden. Richte Evolution oder Online-Konten ein.");
    }

Q_SIGNALS:
    void accessChanged();
    void todayChanged();
    void calendarsChanged();

private:
    CalendarService() = default;
    Access m_access = Access::notDetermined;
    QList<Event> m_today;
    QList<Calendar> m_calendars;
};
