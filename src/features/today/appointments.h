#pragma once

#include <QDateTime>
#include <QString>

/// New appointments from the assistant and the intents. This build has no
/// calendar that takes new events and no Notion connection, so every
/// appointment fails with the reason. Main thread only.
namespace TodayAppointments {

struct Result {
    enum class Kind { notion, calendar, failed };
    Kind kind = Kind::failed;
    /// The German reason of a failure.
    QString message;
};

/// Saves an appointment of `minutes` (at least 5) from `start`, or all day.
Result add(const QString& title, const QDateTime& start, qint64 minutes, bool allDay);

} // namespace TodayAppointments
