#include "features/today/appointments.h"

#include "features/calendar/calendar_service.h"

namespace TodayAppointments {

Result add(const QString& title, const QDateTime& start, qint64 minutes, bool allDay)
{
    Q_UNUSED(title)
    Q_UNUSED(start)
    Q_UNUSED(minutes)
    Q_UNUSED(allDay)
    if (!CalendarService::shared().hasFullAccess())
        return {Result::Kind::failed, CalendarService::noCalendarText()};
    return {Result::Kind::failed,
            QStringLiteral("Der Termin liess sich nicht speichern: Der Kalender nimmt keine neuen Termine an.")};
}

} // namespace TodayAppointments
