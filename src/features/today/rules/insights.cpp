#include "features/today/rules/insights.h"

namespace Insights {

QList<DayInsight> lastSevenDays(const TodayData& data, const QDateTime& now, const QTimeZone& zone)
{
    const QDate today = now.toTimeZone(zone).date();
    QList<DayInsight> out;
    for (int k = 6; k >= 0; --k) {
        const QDate date = today.addDays(-k);
        DayInsight insight;
        insight.day = date.startOfDay(zone);
        const auto on = [&](const QDateTime& moment) { return moment.toTimeZone(zone).date() == date; };
        for (const TaskItem& task : data.tasks) {
            insight.added += on(task.created);
            insight.done += task.done && on(*task.done);
        }
        for (const FocusEntry& entry : data.focus) {
            if (on(entry.day))
                insight.focusMinutes += entry.minutes;
        }
        out << insight;
    }
    return out;
}

} // namespace Insights
