#pragma once

#include "kit/export.h"

#include "features/island/island_parts.h"

QUELLIX_EXPORT_BEGIN

class CalendarService;

/// The next meeting for the island's countdown wing: the start of the first
/// timed event that has not ended. The service outlives the part. Main
/// thread only.
class CalendarIsland final : public IslandMeetings {
public:
    explicit CalendarIsland(IslandReach<CalendarService> calendars);

    void watch(QObject* context, std::function<void()> changed) override;
    std::optional<QDateTime> nextStart() const override;

private:
    IslandReach<CalendarService> m_calendars;
};

QUELLIX_EXPORT_END
