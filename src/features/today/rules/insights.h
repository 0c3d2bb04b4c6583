#pragma once

#include "kit/export.h"

#include "features/today/rules/today_data.h"

#include <QDateTime>
#include <QList>
#include <QTimeZone>

QUELLIX_EXPORT_BEGIN

/// One day of the seven-day insights.
struct DayInsight {
    /// The start of the day; also its identity.
    QDateTime day;
    /// Tasks created that day.
    qint64 added = 0;
    /// Tasks completed that day.
    qint64 done = 0;
    qint64 focusMinutes = 0;

    friend bool operator==(const DayInsight&, const DayInsight&) = default;
};

/// Pure; any thread.
namespace Insights {
/// Exactly seven days, oldest first, today last: calendar days of the zone
/// (not multiples of 24 hours), each with what happened on it.
QList<DayInsight> lastSevenDays(const TodayData& data, const QDateTime& now, const QTimeZone& zone);
} // namespace Insights

QUELLIX_EXPORT_END
