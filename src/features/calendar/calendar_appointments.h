#pragma once

#include "features/notion/service/appointments.h"

class CalendarService;
class CalendarStore;

namespace CalendarAppointments {

/// New appointments into the store's default calendar; after a save the
/// calendar service reloads so that every calendar view shows it.
Appointments::SaveInCalendar saver(CalendarStore& store, CalendarService& calendar);
/// The same for the desktop's store and the shared service.
Appointments::SaveInCalendar saver();

} // namespace CalendarAppointments
