#include "features/notion/calendar_appointments.h"

#include "features/calendar/calendar_service.h"
#include "platform/calendar_store.h"

#include <QPointer>

namespace CalendarAppointments {

Appointments::SaveInCalendar saver(CalendarStore& store, CalendarService& calendar)
{
    QPointer<CalendarService> service(&calendar);
    CalendarStore* target = &store;
    return [target, service](const QString& title, const QDateTime& start, const QDateTime& end, bool allDay,
                             std::function<void(const Appointments::Result&)> done) {
        target->addEvent(title, start, end, allDay, [service, done](const QString& error) {
            using Kind = Appointments::Result::Kind;
            if (error.isEmpty()) {
                if (service)
                    service->reload();
                done({Kind::calendar, {}});
            } else if (error == CalendarStore::noCalendarText()) {
                done({Kind::failed, error});
            } else {
                done({Kind::failed, QStringLiteral("Der Termin liess sich nicht speichern: ") + error});
            }
        });
    };
}

Appointments::SaveInCalendar saver()
{
    return saver(CalendarStore::system(), CalendarService::shared());
}

} // namespace CalendarAppointments
