#pragma once

#include "kit/export.h"

#include <QDateTime>
#include <QString>

#include <functional>

QUELLIX_EXPORT_BEGIN

class NotionService;

/// A new appointment from a title, a start and a duration, saved as a page of
/// the chosen Notion events database, or else in the desktop's default
/// calendar. Main thread only.
namespace Appointments {

struct Result {
    enum class Kind { notion, calendar, failed };
    Kind kind = Kind::failed;
    /// Why it failed, in German (failed only).
    QString text;
};

/// The end of a timed appointment: at least 5 minutes after the start;
/// none for an all-day one.
std::optional<QDateTime> end(const QDateTime& start, qint64 minutes, bool allDay);

/// Saves an event in the default calendar and answers once with the
/// calendar's result (`calendar` or `failed` with the German reason).
using SaveInCalendar = std::function<void(const QString& title, const QDateTime& start, const QDateTime& end,
                                          bool allDay, std::function<void(const Result&)> done)>;

/// Saves the appointment in Notion when an events database is chosen and
/// the service is connected, else through `calendar` (an all-day one there
/// lasts one day); `done` runs once, on the main thread. A Notion failure
/// never falls back to the calendar.
void add(NotionService& notion, const SaveInCalendar& calendar, const QString& title, const QDateTime& start,
         qint64 minutes, bool allDay, std::function<void(const Result&)> done);

} // namespace Appointments

QUELLIX_EXPORT_END
