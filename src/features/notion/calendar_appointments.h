#pragma once

#include "kit/export.h"

#include "features/notion/service/appointments.h"

QUELLIX_EXPORT_BEGIN

class CalendarService;
class CalendarStore;

namespace CalendarAppointments {

/// New appointments into the store's default calendar; after a save the
/// calendar service reloads so that every calendar view shows it.
Appointments::SaveInCalendar saver(CalendarStore& store, CalendarService& calendar);
/// The same for the desktop's store and the shared service.
Appointments::SaveInCalendar saver();

} // namespace CalendarAppointments

QUELLIX_EXPORT_END
