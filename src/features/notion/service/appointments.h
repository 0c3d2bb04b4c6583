#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

class NotionService;

/// A new appointment from a title, a start and a duration, saved as a page of
/// the chosen Notion events database. Main thread only.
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

/// Saves the appointment; `done` runs once, on the main thread.
void add(NotionService& notion, const QString& title, const QDateTime& start, qint64 minutes, bool allDay,
         std::function<void(const Result&)> done);

} // namespace Appointments
