#pragma once

#include "kit/export.h"

#include "features/calendar/calendar_service.h"
#include "features/today/views/today_card.h"

#include <functional>

QUELLIX_EXPORT_BEGIN

class QVBoxLayout;

/// Today's appointments: a row per event with its calendar's colour, title
/// and time ("Ganztägig" for all-day ones) and, for an online meeting, a
/// button that opens the link. While no calendar answers it says how to set
/// one up; nothing here can grant access. Main thread only.
class EventsCard final : public TodayCard {
    Q_OBJECT
public:
    /// Opens a meeting link (the desktop's handler in the program).
    using OpenUrl = std::function<void(const QUrl&)>;

    EventsCard(CalendarService& calendar, OpenUrl openUrl, QWidget* parent = nullptr);

    /// "Ganztägig", or the start time in the locale.
    static QString timeLine(const CalendarService::Event& event);
    /// Only http and https links are opened.
    static bool opensLink(const QUrl& url);

    void rebuild();

private:
    QWidget* row(const CalendarService::Event& event);

    CalendarService& m_calendar;
    OpenUrl m_openUrl;
    QWidget* m_body = nullptr;
};

QUELLIX_EXPORT_END
