#pragma once

#include "kit/export.h"

#include "platform/calendar_store.h"

QUELLIX_EXPORT_BEGIN

// The table the Evolution Data Server module hands to the platform library.
// Every call returns at once; its answer runs later on the module's own
// thread. Both sides are built together, so the layout only has to agree
// within one build.
struct EdsModuleApi {
    int version;
    void (*calendars)(CalendarStore::Reply<QList<CalendarSource>> reply);
    void (*events)(std::optional<QStringList> calendarIds, QDateTime from, QDateTime to,
                   CalendarStore::Reply<QList<CalendarItem>> reply);
    void (*addEvent)(QString title, QDateTime start, QDateTime end, bool allDay, CalendarStore::Done done);
    void (*tasks)(CalendarStore::Reply<QList<CalendarTask>> reply);
    void (*completeTask)(QString list, QString uid, CalendarStore::Done done);
    /// Sets the one function told of changes (on the module's thread).
    void (*watch)(std::function<void()> changed);
    /// Ends the module's thread: cancels what it waits for, drops what is
    /// queued, runs no further call. True once the thread has ended, false
    /// when it did not within `waitMs`. Needed before the program's globals
    /// go at exit, which the thread would otherwise still use.
    bool (*stop)(int waitMs);
};

inline constexpr int edsModuleVersion = 2;
inline constexpr const char* edsModuleEntry = "quellix_eds_module";

QUELLIX_EXPORT_END
