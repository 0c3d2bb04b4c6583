#pragma once

#include <QList>
#include <QObject>
#include <QString>

/// The appointments of the calendar.
/// The service's work comes with its feature; the shell already starts and
/// stops it, and the island pane shows its calendars once it has any. Main
/// thread only.
class CalendarService final : public QObject {
    Q_OBJECT
public:
    /// The status meaning that the user's calendars can be read.
    static constexpr int fullAccess = 3;

    /// One of the user's event calendars.
    struct Calendar {
        QString id;
        QString title;
    };

    static CalendarService& shared()
    {
        static auto* instance = new CalendarService;
        return *instance;
    }

    void start() {}
    void stop() {}

    /// The access status; nothing can be read yet.
    int access() const { return 0; }
    /// The user's event calendars; filled only with full access.
    QList<Calendar> calendars() const { return {}; }
    /// Reads access and calendars again.
    void reload() {}

Q_SIGNALS:
    void accessChanged();
    void calendarsChanged();

private:
    CalendarService() = default;
};
