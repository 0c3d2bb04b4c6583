#include "features/calendar/calendar_island.h"

#include "features/calendar/calendar_service.h"

CalendarIsland::CalendarIsland(IslandReach<CalendarService> calendars) : m_calendars(calendars) {}

void CalendarIsland::watch(QObject* context, std::function<void()> changed)
{
    QObject::connect(&m_calendars(), &CalendarService::nextChanged, context, changed);
}

std::optional<QDateTime> CalendarIsland::nextStart() const
{
    const std::optional<CalendarService::Event>& next = m_calendars().next();
    return next ? std::optional<QDateTime>(next->start) : std::nullopt;
}
