#pragma once

#include <QObject>

/// The appointments of the calendar.
/// The service's work comes with its feature; the shell already starts and
/// stops it. Main thread only.
class CalendarService final : public QObject {
    Q_OBJECT
public:
    static CalendarService& shared()
    {
        static auto* instance = new CalendarService;
        return *instance;
    }

    void start() {}
    void stop() {}

private:
    CalendarService() = default;
};
