#pragma once

#include "kit/export.h"

#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The meeting applications the meeting tile offers to write down: Zoom,
/// Teams and Webex as they run on Linux. Any thread; reads /proc.
namespace MeetingApps {

struct Known {
    /// The name shown when its desktop entry cannot be read.
    QString name;
    /// Its desktop-file id (native package or Flatpak).
    QString desktopId;
};

/// The first meeting application among the processes below `procRoot`
/// ("/proc"), in process order: by the file name of the executable or by
/// the Flatpak application its control group names.
std::optional<Known> running(const QString& procRoot = QStringLiteral("/proc"));

/// The application of one process: its executable's path and the text of
/// its cgroup file.
std::optional<Known> match(const QString& executable, const QString& cgroup);

} // namespace MeetingApps

QUELLIX_EXPORT_END
